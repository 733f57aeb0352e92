#pragma once
// The design window's own menu commands on its selection: align, size, space, stacking order,
// duplicate, and one level of undo of these.
//
// Align, size and space work on the selected objects that share the first selected object's
// container (positions are relative to it); selected objects elsewhere stay as they are. Align
// lines the objects up on the bounding box of that part of the selection, so the first selected
// object is no anchor. Bring to Front, Send to Back and Duplicate act on every selected object
// within its own container. Undo puts back the window's last of these commands, unless an object
// it changed has been changed again since.
namespace host::emu {

class Host;
struct Window;

// Carries out ACTION in the design window W when it is one of the designer's commands and records
// one "design" effect {window, command, objects} when it acted. False for any other action.
bool designerCommand(Host& host, Window& w, int action);

}  // namespace host::emu
