#pragma once
// The designer of a design window: its objects, the selection, groups, and its own menu
// commands on the selection (align, size, space, stacking order, duplicate, one level of undo).
//
// Align, size and space work on the selected objects that share the first selected object's
// container (positions are relative to it); selected objects elsewhere stay as they are. Align
// lines the objects up on the bounding box of that part of the selection, so the first selected
// object is no anchor. Bring to Front, Send to Back and Duplicate act on every selected object
// within its own container. Undo puts back the window's last of these commands, unless an object
// it changed has been changed again since.
//
// A group is an object of its own ("Group1", "Group2", ..., unique in the design) that holds its
// members, their positions relative to it, and takes their bounding box.
#include <string>
#include <string_view>
#include <vector>

#include "host/emu/desktop.h"
#include "host/emu/tree.h"

namespace host::emu {

class Recorder;
struct Window;

// The designer knows no host: it is given the recorder its "design" effects go to, and names
// objects as objectName() does.
//
// Carries out ACTION in the design window W when it is one of the designer's commands on the
// selection and records one "design" effect {window, command, objects} when it acted. False for
// any other action.
bool designerCommand(Recorder& recorder, Window& w, int action);

// A design object of KIND named NAME in CONTAINER ("" for the page); raises HostError when the
// container is unknown or the name taken there.
Node& addDesignObject(Window& w, std::string_view name, ObjectKind kind, std::string_view container, Rect r);
// The selection, in that order; raises HostError for a name that no object bears.
void selectObjects(Window& w, const std::vector<std::string>& names);
// An object anywhere in the window, by name or, for an unnamed one, its label; of several, the
// first in a walk of the tree (containers before their objects, bottom first).
Node* findDesignObject(const Window& w, std::string_view name);
// Every object of the window called NAME, in no particular order.
const std::vector<Node*>& objectsCalled(const Window& w, std::string_view name);

// The window's index of names follows every node that is added, renamed or removed after it was
// made; the first lookup makes it from the tree.
void noteAdded(const Window& w, Node& n);
void noteRemoved(const Window& w, Node& n);
void noteRenamed(const Window& w, Node& n, std::string_view oldCallName);

// A person's hand in the design window. A click on an object selects it, or with ADD joins it to
// the selection; a rectangle dragged on the page selects the objects that lie wholly inside it;
// dragging a selected object moves the whole selection. Each raises HostError for an unknown name.
void clickObject(Window& w, std::string_view name, bool add);
void dragSelect(Window& w, Rect onPage);
void dragObject(Recorder& recorder, Window& w, std::string_view name, Twips dx, Twips dy);
// The topmost design object at a point of the page (page coordinates), or null for the page.
Node* designObjectAt(const Window& w, Twips x, Twips y);

// The zoom in per cent that a design window's menu bar has checked, the first of "25 %" to
// "400 %"; 100 when none is, and for every other window. The window shows its form at that zoom,
// while positions and moves stay in the form's own twips.
int designZoom(const Window& w);
// A screen point in twips of W's form, its zoom undone; a distance on the screen likewise.
Point formPoint(const Window& w, Point screen);
Twips formDistance(const Window& w, Twips screen);

// Groups the selected objects (two or more, in one container) and selects the group; ungroups
// the selected group and selects its members. Empty, or why it cannot be done.
std::string groupSelection(Recorder& recorder, Window& w);
std::string ungroupSelection(Recorder& recorder, Window& w);

}  // namespace host::emu
