/*
 * Carries out the edits of a design window: arranging, copying, grouping, selecting and dragging
 * its objects. designerCommand() finds a menu action in a table, runs it on w.selection, records
 * the effect and keeps the returned DesignChange in w.lastDesignChange, which Undo uses up.
 * Dragging, grouping and ungrouping clear that change instead, so Undo cannot reach past them.
 * Objects are found by name through an index kept on the form node, so code that adds, removes or
 * renames nodes has to report it through the note functions. The zoom functions turn screen points
 * into form units.
 */
#include "host/emu/designer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/emu/recorder.h"
#include "host/menus.h"
#include "host/types.h"

namespace host::emu {

namespace {

enum class Kind { Undo, Duplicate, Front, Back, Align, Size, Space };
enum class Axis { X, Y };
enum class Edge { Start, Middle, End };
enum class Extreme { Min, Max };

// One menu command. The name goes into the recorded effect; axis, edge and extreme count only for
// the kinds that read them, so the other rows leave the defaults.
struct Command {
  int action;
  std::string_view name;
  Kind kind;
  Axis axis = Axis::X;
  Edge edge = Edge::Start;
  Extreme extreme = Extreme::Min;
};

// clang-format off
constexpr Command kCommands[] = {
    {MenuEditUndo,          "Undo",               Kind::Undo},
    {MenuDesignDuplicate,   "Duplicate",          Kind::Duplicate},
    {MenuDesignBringFront,  "Bring to Front",     Kind::Front},
    {MenuDesignSendBack,    "Send to Back",       Kind::Back},
    {MenuAlignLeft,         "Align Left",         Kind::Align, Axis::X, Edge::Start},
    {MenuAlignRight,        "Align Right",        Kind::Align, Axis::X, Edge::End},
    {MenuAlignCenter,       "Align Center",       Kind::Align, Axis::X, Edge::Middle},
    {MenuAlignTop,          "Align Top",          Kind::Align, Axis::Y, Edge::Start},
    {MenuAlignBottom,       "Align Bottom",       Kind::Align, Axis::Y, Edge::End},
    {MenuAlignMiddle,       "Align Middle",       Kind::Align, Axis::Y, Edge::Middle},
    {MenuSizeMinWidth,      "Minimum Width",      Kind::Size,  Axis::X, Edge::Start, Extreme::Min},
    {MenuSizeMinHeight,     "Minimum Height",     Kind::Size,  Axis::Y, Edge::Start, Extreme::Min},
    {MenuSizeMaxWidth,      "Maximum Width",      Kind::Size,  Axis::X, Edge::Start, Extreme::Max},
    {MenuSizeMaxHeight,     "Maximum Height",     Kind::Size,  Axis::Y, Edge::Start, Extreme::Max},
    {MenuSpaceHorz,         "Space Horizontally", Kind::Space, Axis::X},
    {MenuSpaceVert,         "Space Vertically",   Kind::Space, Axis::Y},
};
// clang-format on

constexpr Twips kDuplicateOffset = 120;

}  // namespace

// What one command changed, before and after, so that Undo can put it back. The after state
// tells whether something else has changed those objects since. Each design window keeps its last.
struct DesignChange {
  std::vector<std::string> objects;  // as the command's effect listed them
  // Objects are kept by id and not by pointer, so one that is gone by the time of Undo is simply
  // not found. rectsAfter also holds the added objects, which have no rectangle before.
  std::vector<std::pair<std::uint32_t, Rect>> rectsBefore, rectsAfter;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> ordersBefore, ordersAfter;
  std::vector<std::uint32_t> added;
  // Set only by duplicate(), since the other commands that make a DesignChange leave the selection
  // alone.
  std::optional<std::vector<std::uint32_t>> selectionBefore;
};

namespace {
using Change = DesignChange;

Twips& at(Rect& r, Axis a) { return a == Axis::X ? r.x : r.y; }
Twips& extent(Rect& r, Axis a) { return a == Axis::X ? r.w : r.h; }

// Division in C++ cuts towards zero; this rounds down, so -3 by 2 gives -2 and not -1. Negative
// amounts come up when objects overlap.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::vector<std::uint32_t> childIds(const Node& n) {
  std::vector<std::uint32_t> ids;
  for (const auto& c : n.children) ids.push_back(c->id);
  return ids;
}

// The selection's design objects, in order, each once; the form and its page are not among them.
std::vector<Node*> selected(const Window& w) {
  std::vector<Node*> out;
  std::unordered_set<const Node*> seen;
  for (auto id : w.selection) {
    Node* n = w.node(id);
    if (!n || !n->parent || n == w.page || !seen.insert(n).second) continue;
    out.push_back(n);
  }
  return out;
}

// An object's rectangle is relative to its parent, so positions compare only between siblings. The
// first selected object decides the container, and selected objects elsewhere are left as they
// are.
std::vector<Node*> inFirstContainer(const std::vector<Node*>& nodes) {
  std::vector<Node*> out;
  if (nodes.empty()) return out;
  for (Node* n : nodes)
    if (n->parent == nodes.front()->parent) out.push_back(n);
  return out;
}

// Collects a DesignChange around an edit. before() and beforeOrder() must run ahead of the change
// they guard, and finish() once at the end, since it reads the after state from the window and
// moves the record out.
class Recording {
 public:
  explicit Recording(Window& w) : w_(w) {}
  void before(Node& n) { c_.rectsBefore.emplace_back(n.id, n.r); }
  // False when the container's order is already recorded.
  bool beforeOrder(Node& container) {
    for (const auto& [id, ids] : c_.ordersBefore)
      if (id == container.id) return false;
    c_.ordersBefore.emplace_back(container.id, childIds(container));
    return true;
  }
  void made(Node& n) { c_.added.push_back(n.id); }
  Change finish(std::vector<std::string> objects) {
    for (const auto& [id, r] : c_.rectsBefore)
      if (Node* n = w_.node(id)) c_.rectsAfter.emplace_back(id, n->r);
    for (auto id : c_.added)
      if (Node* n = w_.node(id)) c_.rectsAfter.emplace_back(id, n->r);
    for (const auto& [id, ids] : c_.ordersBefore)
      if (Node* n = w_.node(id)) c_.ordersAfter.emplace_back(id, childIds(*n));
    c_.objects = std::move(objects);
    return std::move(c_);
  }
  Change& change() { return c_; }

 private:
  Window& w_;
  Change c_;
};

std::vector<std::string> names(const Window& w, const std::vector<Node*>& nodes) {
  std::vector<std::string> out;
  for (const Node* n : nodes) out.push_back(objectName(w, *n));
  return out;
}

std::optional<Change> align(Window& w, const Command& c) {
  auto group = inFirstContainer(selected(w));
  if (group.size() < 2) return std::nullopt;
  // lo and hi become the outer edges of the whole group, summed in 64 bits so that a position plus
  // a length has room.
  std::int64_t lo = at(group.front()->r, c.axis), hi = lo + extent(group.front()->r, c.axis);
  for (Node* n : group) {
    lo = std::min<std::int64_t>(lo, at(n->r, c.axis));
    hi = std::max<std::int64_t>(hi, std::int64_t{at(n->r, c.axis)} + extent(n->r, c.axis));
  }
  Recording rec(w);
  for (Node* n : group) {
    rec.before(*n);
    // Objects at 100 and 300, 50 and 200 long, span 100 to 500. End puts them at 450 and 300,
    // Middle at 275 and 200, which centres both on 300.
    std::int64_t len = extent(n->r, c.axis), to = lo;
    if (c.edge == Edge::End) to = hi - len;
    // A half twip goes right or down, as the toolbar's own centring rounds it.
    if (c.edge == Edge::Middle) to = lo + floorDiv(hi - lo - len + 1, 2);
    at(n->r, c.axis) = static_cast<Twips>(to);
  }
  return rec.finish(names(w, group));
}

std::optional<Change> size(Window& w, const Command& c) {
  auto group = inFirstContainer(selected(w));
  if (group.size() < 2) return std::nullopt;
  Twips target = extent(group.front()->r, c.axis);
  for (Node* n : group)
    target =
        c.extreme == Extreme::Min ? std::min(target, extent(n->r, c.axis)) : std::max(target, extent(n->r, c.axis));
  Recording rec(w);
  for (Node* n : group) {
    rec.before(*n);
    extent(n->r, c.axis) = target;
  }
  return rec.finish(names(w, group));
}

// The first and the last object along the axis stay; the ones between are placed so that every
// gap between neighbours is the same, to the twip where the room divides evenly.
std::optional<Change> space(Window& w, const Command& c) {
  auto group = inFirstContainer(selected(w));
  if (group.size() < 3) return std::nullopt;
  std::stable_sort(group.begin(), group.end(), [&](Node* a, Node* b) { return at(a->r, c.axis) < at(b->r, c.axis); });
  Node& first = *group.front();
  Node& last = *group.back();
  std::int64_t start = at(first.r, c.axis);
  std::int64_t end = std::int64_t{at(last.r, c.axis)} + extent(last.r, c.axis);
  std::int64_t lengths = 0;
  for (Node* n : group) lengths += extent(n->r, c.axis);
  std::int64_t room = end - start - lengths;  // negative when the objects overlap
  std::int64_t gaps = static_cast<std::int64_t>(group.size()) - 1;
  Recording rec(w);
  std::int64_t before = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    Node& n = *group[i];
    rec.before(n);
    // Multiplying before dividing spreads the remainder: room of 100 over 3 gaps puts 33 and 66
    // ahead of the inner objects, so the gaps are 33, 33 and 34.
    if (i > 0 && i + 1 < group.size())
      at(n.r, c.axis) = static_cast<Twips>(start + before + floorDiv(room * static_cast<std::int64_t>(i), gaps));
    before += extent(n.r, c.axis);
  }
  return rec.finish(names(w, group));
}

// Within each container the selected objects move to the top (or bottom) of the stacking order
// and keep their order among themselves.
std::optional<Change> restack(Window& w, const Command& c) {
  auto chosen = selected(w);
  if (chosen.empty()) return std::nullopt;
  std::set<const Node*> picked(chosen.begin(), chosen.end());
  Recording rec(w);
  for (Node* n : chosen) {
    Node& box = *n->parent;
    // One partition moves every selected child of the container, so later objects from the same
    // one have nothing left to do.
    if (!rec.beforeOrder(box)) continue;
    auto moved = [&](const std::unique_ptr<Node>& k) { return picked.count(k.get()) > 0; };
    // The end of the child list is the top. With A and C picked from A B C D, Front gives B D A C
    // and Back gives A C B D.
    if (c.kind == Kind::Front)
      std::stable_partition(box.children.begin(), box.children.end(), [&](const auto& k) { return !moved(k); });
    else
      std::stable_partition(box.children.begin(), box.children.end(), moved);
  }
  return rec.finish(names(w, chosen));
}

// A name that no object of the window bears: the stem with the next free number ("Field3" gives
// "Field4", "Total" gives "Total1").
std::string freshName(std::string_view base, std::set<std::string>& taken) {
  std::size_t cut = base.size();
  while (cut > 0 && base[cut - 1] >= '0' && base[cut - 1] <= '9') --cut;
  std::string stem(base.substr(0, cut));
  std::string digits(base.substr(cut));
  // Starting at 1 for more than nine digits keeps stoull() in range. Leading zeros are lost:
  // "Field007" gives "Field8".
  unsigned long long next = digits.empty() || digits.size() > 9 ? 1 : std::stoull(digits) + 1;
  for (;; ++next) {
    std::string name = stem + std::to_string(next);
    // The insert tests the name and reserves it in one step, in upper case, so names that differ
    // only in case clash.
    if (taken.insert(upper(name)).second) return name;
  }
}

// Copies a node with its whole subtree. taken is shared by every copy of one command, so no two of
// them get the same name.
struct Copier {
  Window& w;
  std::set<std::string>& taken;

  Node& copy(const Node& from, Node& into) {
    auto n = std::make_unique<Node>();
    n->id = w.nextNode++;
    n->parent = &into;
    n->kind = from.kind;
    n->name = from.name.empty() ? std::string() : freshName(from.name, taken);
    n->label = from.label;
    n->r = from.r;
    n->look = from.look;
    n->text = from.text;
    n->visible = from.visible;
    n->handlers = from.handlers;
    n->recno = from.recno;
    n->rowNo = from.rowNo;
    n->field = from.field;
    Node& ref = *n;
    // The id map, the parent's child list and the name index must all learn of the node. It lives
    // on the heap, so ref stays good when the unique_ptr moves and the list grows.
    w.nodes[ref.id] = &ref;
    into.children.push_back(std::move(n));
    noteAdded(w, ref);
    for (const auto& c : from.children) copy(*c, ref);
    return ref;
  }
};

bool hasSelectedAncestor(const Node& n, const std::set<const Node*>& picked) {
  for (const Node* p = n.parent; p; p = p->parent)
    if (picked.count(p)) return true;
  return false;
}

// Each selected object is copied, with what it contains, into its own container, offset down and
// to the right; the copies become the selection. An object inside another selected one comes
// along with that one's copy.
std::optional<Change> duplicate(Window& w) {
  auto chosen = selected(w);
  if (chosen.empty()) return std::nullopt;
  std::set<const Node*> picked(chosen.begin(), chosen.end());
  std::set<std::string> taken;
  for (const auto& [id, n] : w.nodes)
    if (!n->name.empty()) taken.insert(upper(n->name));
  Copier copier{w, taken};
  Recording rec(w);
  std::vector<Node*> copies;
  for (Node* n : chosen) {
    if (hasSelectedAncestor(*n, picked)) continue;
    // Noted before the copy joins the container; for a second copy in the same one the first
    // record stands, which is the order before any copy.
    rec.beforeOrder(*n->parent);
    Node& copy = copier.copy(*n, *n->parent);
    // Only the top of the copy shifts; its children are placed relative to it and move along.
    copy.r.x += kDuplicateOffset;
    copy.r.y += kDuplicateOffset;
    copies.push_back(&copy);
  }
  rec.change().selectionBefore = w.selection;
  w.selection.clear();
  for (Node* copy : copies) {
    w.selection.push_back(copy->id);
    rec.made(*copy);
  }
  return rec.finish(names(w, copies));
}

// Drops a subtree from the name index, the id map and the selection, but frees nothing: the caller
// still has to erase the owning pointer from the parent.
void forget(Window& w, Node& n) {
  for (auto& c : n.children) forget(w, *c);
  noteRemoved(w, n);
  w.nodes.erase(n.id);
  std::erase(w.selection, n.id);
}

bool unchangedSince(const Window& w, const Change& c) {
  for (const auto& [id, r] : c.rectsAfter) {
    Node* n = w.node(id);
    if (!n || !(n->r == r)) return false;
  }
  for (const auto& [id, ids] : c.ordersAfter) {
    Node* n = w.node(id);
    if (!n || childIds(*n) != ids) return false;
  }
  return true;
}

// Puts back what the window's last command changed. A change that something else has overtaken
// since (an object it moved, sized, restacked or made was changed again) is dropped: undoing it
// would throw the later change away.
std::optional<std::vector<std::string>> undo(Window& w) {
  if (!w.lastDesignChange) return std::nullopt;
  // Taken out before the check, so a refused change is gone too and a second Undo finds nothing.
  Change c = std::move(*w.lastDesignChange);
  w.lastDesignChange.reset();
  if (!unchangedSince(w, c)) return std::nullopt;
  for (auto id : c.added) {
    Node* n = w.node(id);
    if (!n || !n->parent) continue;
    Node& box = *n->parent;
    forget(w, *n);
    // The copy is freed here, after forget() has read it. This comes ahead of the orders below,
    // which list only the children from before.
    std::erase_if(box.children, [&](const auto& k) { return k.get() == n; });
  }
  for (const auto& [id, ids] : c.ordersBefore) {
    Node* box = w.node(id);
    if (!box) continue;
    // Each object's place first: a restack of many objects is undone in one pass, not a search
    // of the children per object.
    std::unordered_map<std::uint32_t, std::size_t> place;
    place.reserve(box->children.size());
    for (std::size_t i = 0; i < box->children.size(); ++i) place.emplace(box->children[i]->id, i);
    std::vector<std::unique_ptr<Node>> ordered;
    ordered.reserve(box->children.size());
    for (auto childId : ids)
      if (auto at = place.find(childId); at != place.end() && box->children[at->second])
        ordered.push_back(std::move(box->children[at->second]));
    for (auto& k : box->children)
      if (k) ordered.push_back(std::move(k));  // never reached while the after state held
    box->children = std::move(ordered);
  }
  for (const auto& [id, r] : c.rectsBefore)
    if (Node* n = w.node(id)) n->r = r;
  if (c.selectionBefore) {
    w.selection.clear();
    for (auto id : *c.selectionBefore)
      if (w.node(id)) w.selection.push_back(id);
  }
  return c.objects;
}

const Command* commandFor(int action) {
  for (const auto& c : kCommands)
    if (c.action == action) return &c;
  return nullptr;
}
}  // namespace

// True means the action belongs to the designer, even if it had nothing to do, as with a single
// object to align, where nothing is recorded and the earlier change stays ready for Undo.
bool designerCommand(Recorder& recorder, Window& w, int action) {
  const Command* c = commandFor(action);
  if (!c) return false;
  auto record = [&](const std::vector<std::string>& objects) {
    recorder.record(effect::Design{.window = w.title, .command = std::string(c->name), .objects = objects});
  };
  // Undo makes no DesignChange of its own, so it cannot be undone. It is recorded with the objects
  // of the command it took back.
  if (c->kind == Kind::Undo) {
    if (auto objects = undo(w)) record(*objects);
    return true;
  }
  std::optional<Change> change;
  switch (c->kind) {
    case Kind::Align:
      change = align(w, *c);
      break;
    case Kind::Size:
      change = size(w, *c);
      break;
    case Kind::Space:
      change = space(w, *c);
      break;
    case Kind::Front:
    case Kind::Back:
      change = restack(w, *c);
      break;
    case Kind::Duplicate:
      change = duplicate(w);
      break;
    case Kind::Undo:
      break;
  }
  if (!change) return true;
  // Recorded first, since the next line moves the objects out of change.
  record(change->objects);
  w.lastDesignChange = std::make_shared<DesignChange>(std::move(*change));
  return true;
}

}  // namespace host::emu

namespace host::emu {

namespace {
// The index has one entry per node, so a count that differs from w.nodes shows it is stale. A
// rename, or as many nodes gone as came, leaves the count alone; those are caught only through the
// note functions.
NameIndex& namesOf(const Window& w) {
  Node& root = *w.form;
  // Made on first use, and again if nodes came or went without it (a dialog's buttons).
  if (!root.names || root.names->size() != w.nodes.size()) {
    root.names = std::make_unique<NameIndex>();
    std::vector<Node*> stack{&root};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      root.names->add(*n);
      for (auto& c : n->children) stack.push_back(c.get());
    }
  }
  return *root.names;
}
}  // namespace

void noteAdded(const Window& w, Node& n) {
  if (w.form->names) w.form->names->add(n);
}

void noteRemoved(const Window& w, Node& n) {
  if (w.form->names) w.form->names->remove(n);
}

void noteRenamed(const Window& w, Node& n, std::string_view oldCallName) {
  if (w.form->names) w.form->names->rename(n, oldCallName);
}

const std::vector<Node*>& objectsCalled(const Window& w, std::string_view name) { return namesOf(w).called(name); }

Node* findDesignObject(const Window& w, std::string_view name) {
  Node* found = nullptr;
  // One name may occur in several containers; the object that walksBefore() puts ahead of the
  // others wins, and the form never does.
  for (Node* n : objectsCalled(w, name))
    if (n != w.form.get() && (!found || walksBefore(*n, *found))) found = n;
  return found;
}

Node& addDesignObject(Window& w, std::string_view name, ObjectKind kind, std::string_view container, Rect r) {
  Node* parent = w.page;
  if (!container.empty()) {
    parent = findDesignObject(w, container);
    if (!parent) throw HostError("no object " + std::string(container) + " in " + w.name());
  }
  // A name has to be free only within its container. This and the container check throw before
  // anything is made, so a refused call adds no object.
  for (const Node* other : namesOf(w).called(name))
    if (other->parent == parent) throw HostError("an object " + std::string(name) + " is already in its container");
  auto n = std::make_unique<Node>();
  n->id = w.nextNode++;
  n->parent = parent;
  n->kind = kind;
  n->name = std::string(name);
  n->r = r;
  n->look.fill = kind == ObjectKind::Line ? Transparent : White;
  n->look.frame = kind == ObjectKind::Line || kind == ObjectKind::Text ? Frame::None : Frame::Single;
  Node& ref = *n;
  w.nodes[ref.id] = &ref;
  parent->children.push_back(std::move(n));
  noteAdded(w, ref);
  return ref;
}

void selectObjects(Window& w, const std::vector<std::string>& names) {
  // Collected aside, so an unknown name throws with the old selection intact. The given order is
  // kept, and its first object sets the container that align(), size() and space() work in.
  std::vector<std::uint32_t> chosen;
  for (const auto& name : names) {
    Node* n = findDesignObject(w, name);
    if (!n) throw HostError("no object " + name + " in " + w.name());
    chosen.push_back(n->id);
  }
  w.selection = std::move(chosen);
}

void clickObject(Window& w, std::string_view name, bool add) {
  Node* n = findDesignObject(w, name);
  if (!n || n == w.page) throw HostError("no object " + std::string(name) + " in " + w.name());
  if (!add) w.selection.clear();
  if (std::find(w.selection.begin(), w.selection.end(), n->id) == w.selection.end()) w.selection.push_back(n->id);
}

void dragSelect(Window& w, Rect r) {
  // The objects on the page (and inside boxes on it) that lie wholly inside the rectangle.
  std::vector<std::uint32_t> chosen;
  std::vector<Node*> stack;
  for (auto it = w.page->children.rbegin(); it != w.page->children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    Rect a = absoluteRect(*n, w.page);
    // Touching edges count as inside: with r from 0 to 100, an object at 40 that is 60 wide is
    // taken, one 61 wide is not.
    if (a.x >= r.x && a.y >= r.y && a.x + a.w <= r.x + r.w && a.y + a.h <= r.y + r.h) {
      chosen.push_back(n->id);
      continue;  // what a chosen object holds comes with it
    }
    // A group that is not wholly inside is not searched, so its members cannot be chosen without
    // it.
    if (n->kind != ObjectKind::Group)
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  w.selection = std::move(chosen);
}

void dragObject(Recorder& recorder, Window& w, std::string_view name, Twips dx, Twips dy) {
  Node* grabbed = findDesignObject(w, name);
  if (!grabbed) throw HostError("no object " + std::string(name) + " in " + w.name());
  // Grabbing one selected object drags the whole selection, so the grabbed one has to be part of
  // it.
  if (std::find(w.selection.begin(), w.selection.end(), grabbed->id) == w.selection.end())
    throw HostError(std::string(name) + " is not selected");
  auto moving = selected(w);
  // Refused whole, before anything moves, where a place would leave the host's range.
  constexpr std::int64_t kLo = std::numeric_limits<Twips>::min(), kHi = std::numeric_limits<Twips>::max();
  for (Node* n : moving)
    if (std::int64_t x = std::int64_t{n->r.x} + dx, y = std::int64_t{n->r.y} + dy;
        x < kLo || x > kHi || y < kLo || y > kHi)
      throw HostError("the drag takes " + n->name + " beyond the host's range of twips");
  for (Node* n : moving) {
    n->r.x += dx;
    n->r.y += dy;
  }
  // A drag keeps no DesignChange, and clearing the last one stops Undo from skipping back over it.
  w.lastDesignChange.reset();
  recorder.record(effect::Design{.window = w.name(), .command = "Drag", .objects = names(w, moving)});
}

Node* designObjectAt(const Window& w, Twips x, Twips y) {
  Node* hit = hitTest(*w.page, x + w.page->r.x, y + w.page->r.y);
  if (!hit || hit == w.page) return nullptr;
  // A click inside a group takes the group.
  for (Node* p = hit->parent; p && p != w.page; p = p->parent)
    if (p->kind == ObjectKind::Group) hit = p;
  // The walk goes on up to the page, so of nested groups the outermost is returned.
  return hit;
}

namespace {
struct ZoomChoice {
  std::string_view label;
  int percent;
};
constexpr ZoomChoice kZooms[] = {{"25 %", 25}, {"50 %", 50}, {"100 %", 100}, {"200 %", 200}, {"400 %", 400}};

// Whole twips, rounded towards minus infinity, so that a point just left of the form stays off it.
Twips unzoomed(Twips t, int percent) {
  std::int64_t v = std::int64_t{t} * 100;
  // At 200 percent, 300 gives 150 and -1 gives -1, where plain division would give 0.
  return static_cast<Twips>(v >= 0 ? v / percent : -((-v + percent - 1) / percent));
}
}  // namespace

int designZoom(const Window& w) {
  if (!w.isDesign() || !w.bar.designer()) return 100;
  for (const auto& z : kZooms)
    if (w.bar.checked(z.label)) return z.percent;
  return 100;
}

Point formPoint(const Window& w, Point screen) {
  int z = designZoom(w);
  // The window's position is not zoomed, so it comes off first; formDistance() has no origin to
  // take off.
  return {unzoomed(screen.x - w.pos.x, z), unzoomed(screen.y - w.pos.y, z)};
}

Twips formDistance(const Window& w, Twips screen) { return unzoomed(screen, designZoom(w)); }

namespace {
// The lowest free number is taken, without regard to case: beside Group1 and GROUP3 the next is
// Group2.
std::string freeGroupName(const Window& w) {
  std::set<std::string> taken;
  for (const auto& [id, n] : w.nodes)
    if (!n->name.empty()) taken.insert(upper(n->name));
  for (unsigned long n = 1;; ++n)
    if (!taken.count("GROUP" + std::to_string(n))) return "Group" + std::to_string(n);
}

std::size_t indexIn(const Node& parent, const Node& child) {
  for (std::size_t i = 0; i < parent.children.size(); ++i)
    if (parent.children[i].get() == &child) return i;
  return parent.children.size();
}
}  // namespace

// Returns an empty string on success and else the reason. All refusals come before the first
// change, so a refused call leaves the window alone.
std::string groupSelection(Recorder& recorder, Window& w) {
  auto chosen = selected(w);
  if (chosen.size() < 2) return "select two or more objects to group";
  Node& box = *chosen.front()->parent;
  for (Node* n : chosen)
    if (n->parent != &box) return "the objects to group lie in different containers";
  // The group's rectangle is the smallest that holds all members, such as x 100 and width 400 for
  // members at 100 and 300 that are 50 and 200 wide.
  std::int64_t x0 = chosen.front()->r.x, y0 = chosen.front()->r.y, x1 = x0, y1 = y0;
  for (Node* n : chosen) {
    x0 = std::min<std::int64_t>(x0, n->r.x);
    y0 = std::min<std::int64_t>(y0, n->r.y);
    x1 = std::max<std::int64_t>(x1, std::int64_t{n->r.x} + n->r.w);
    y1 = std::max<std::int64_t>(y1, std::int64_t{n->r.y} + n->r.h);
  }
  if (x1 - x0 > std::numeric_limits<Twips>::max() || y1 - y0 > std::numeric_limits<Twips>::max())
    return "the group would reach beyond the host's range of twips";
  auto g = std::make_unique<Node>();
  g->id = w.nextNode++;
  g->parent = &box;
  g->kind = ObjectKind::Group;
  g->name = freeGroupName(w);
  g->r = {static_cast<Twips>(x0), static_cast<Twips>(y0), static_cast<Twips>(x1 - x0), static_cast<Twips>(y1 - y0)};
  g->look.fill = Transparent;
  // The group takes the place of its topmost member in the stacking order; the members keep
  // their order among themselves.
  std::size_t at = 0;
  std::set<const Node*> picked(chosen.begin(), chosen.end());
  for (std::size_t i = 0; i < box.children.size(); ++i)
    if (picked.count(box.children[i].get())) at = i;
  std::vector<std::unique_ptr<Node>> kept;
  // Counts the unpicked children below the topmost member, which is the group's index in kept.
  // With B and D picked from A B C D E it is 2, giving A, C, the group, E.
  std::size_t before = 0;
  for (std::size_t i = 0; i < box.children.size(); ++i) {
    auto& k = box.children[i];
    if (picked.count(k.get())) {
      // Places become relative to the group, so nothing moves on the page. The members keep their
      // ids and need no new entry in the map or index.
      k->r.x -= g->r.x;
      k->r.y -= g->r.y;
      k->parent = g.get();
      g->children.push_back(std::move(k));
    } else {
      if (i < at) ++before;
      kept.push_back(std::move(k));
    }
  }
  Node& ref = *g;
  w.nodes[ref.id] = &ref;
  noteAdded(w, ref);
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(before), std::move(g));
  box.children = std::move(kept);
  w.selection = {ref.id};
  w.lastDesignChange.reset();
  recorder.record(effect::Design{.window = w.name(), .command = "Group", .objects = {objectName(w, ref)}});
  return {};
}

std::string ungroupSelection(Recorder& recorder, Window& w) {
  // Only the first selected group is taken apart; other selected objects just leave the selection.
  Node* g = nullptr;
  for (Node* n : selected(w))
    if (n->kind == ObjectKind::Group) {
      g = n;
      break;
    }
  if (!g) return "no group is selected";
  Node& box = *g->parent;
  std::size_t at = indexIn(box, *g);
  std::vector<std::uint32_t> members;
  std::vector<std::unique_ptr<Node>> moved;
  for (auto& k : g->children) {
    k->r.x += g->r.x;
    k->r.y += g->r.y;
    k->parent = &box;
    members.push_back(k->id);
    // Moved out before the group is erased, since erasing it frees whatever it still owns.
    moved.push_back(std::move(k));
  }
  // Name and index entry are dealt with while the group still exists; the erase from box.children
  // below frees it.
  std::string name = objectName(w, *g);
  noteRemoved(w, *g);
  w.nodes.erase(g->id);
  box.children.erase(box.children.begin() + static_cast<std::ptrdiff_t>(at));
  // The members fill the group's old slot in their own order: A, G, C with members X and Y becomes
  // A, X, Y, C.
  box.children.insert(box.children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(moved.begin()),
                      std::make_move_iterator(moved.end()));
  w.selection = std::move(members);
  w.lastDesignChange.reset();
  recorder.record(effect::Design{.window = w.name(), .command = "Ungroup", .objects = {name}});
  return {};
}

}  // namespace host::emu
