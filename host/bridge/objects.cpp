// UI object handles and events: the bridge side of the emulated host's object tree.
#include <cstdio>

#include "host/emu/access.h"
#include "host/emu/designer.h"
#include "host/emu/host.h"
#include "host/event.h"

namespace host {

using emu::Access;
namespace effect = emu::effect;
using emu::Host;
using emu::Node;
using emu::Window;

namespace {
// Holds plain references, so it is meant to last for one call only and must not be stored.
struct Bound {
  Host& host;
  Window& window;
  Node& node;
};

// Nearly every method starts here: the ids are resolved afresh, and a closed window or deleted
// node throws before anything is changed.
Bound bound(const UIObject& o) {
  Host& h = Host::current();
  Window* w = h.desktop().window(Access::windowOf(o));
  Node* n = w ? w->node(Access::nodeOf(o)) : nullptr;
  if (!n) throw HostError("the object is no longer on the desktop");
  return {h, *w, *n};
}

// Returns null as soon as a segment is missing, and the starting node itself for an empty path. It
// follows a single match per segment and knows no "*", unlike Form::on.
Node* walk(Node* from, std::string_view dotted) {
  Node* n = from;
  while (n && !dotted.empty()) {
    auto dot = dotted.find('.');
    std::string_view seg = dotted.substr(0, dot);
    dotted = dot == std::string_view::npos ? std::string_view{} : dotted.substr(dot + 1);
    Node* next = n->child(seg);
    // A form's objects lie on its page: "tabBox2" from the form means the page's tabBox2.
    if (!next && !n->children.empty() && n->children.front()->kind == ObjectKind::Page)
      next = n->children.front()->child(seg);
    n = next;
  }
  return n;
}

// The label of a button: its first contained text object.
Node* buttonOfLabel(Node& n) {
  Node* p = n.parent;
  if (p && p->kind == ObjectKind::Button && !p->children.empty() && p->children.front().get() == &n) return p;
  return nullptr;
}

bool isDesignObject(const Window& w) { return w.isDesign(); }
}  // namespace

HostError::~HostError() = default;

// A color without a name is written as six hex digits of its low 24 bits, so 0x0A0B0C becomes
// "#0A0B0C".
std::string colorName(Color c) {
  struct Named {
    Color c;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {Black, "Black"}, {White, "White"}, {LightGray, "LightGray"},    {DarkGray, "DarkGray"}, {DarkBlue, "DarkBlue"},
      {Blue, "Blue"},   {Red, "Red"},     {Transparent, "Transparent"}};
  for (const auto& n : kNames)
    if (n.c == c) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

// The enum value is the index, so the names must stay in the order of EventKind, and a new kind
// needs its name at the same position.
std::string_view eventKindName(EventKind kind) {
  static constexpr std::string_view kNames[] = {"open",           "close",      "timer",     "menuAction",
                                                "mouseEnter",     "mouseExit",  "mouseDown", "mouseUp",
                                                "mouseRightDown", "mouseClick", "pushButton"};
  return kNames[static_cast<std::size_t>(kind)];
}

// The one query that never throws for a stale handle; it answers false even when there is no
// current host.
bool UIObject::isAssigned() const {
  Host* h = Host::currentOrNull();
  if (!h || !window_) return false;
  Window* w = h->desktop().window(window_);
  return w && w->node(node_);
}

// The handle changes only on success, so after a failed search it still points to its former
// object. That differs from Form::attach, which unbinds. A stale starting object throws.
bool UIObject::attach(const UIObject& from, std::string_view dottedName) {
  Bound b = bound(from);
  Node* n = walk(&b.node, dottedName);
  if (!n) return false;
  window_ = b.window.id;
  node_ = n->id;
  return true;
}

UIObject UIObject::object(std::string_view dottedName) const {
  UIObject o;
  if (!o.attach(*this, dottedName)) throw HostError("no object " + std::string(dottedName));
  return o;
}

// An object lying directly on the page gets the page; only a node without a parent, the form,
// throws.
UIObject UIObject::container() const {
  Bound b = bound(*this);
  if (!b.node.parent) throw HostError("the form has no container");
  return Access::object(b.window.id, b.node.parent->id);
}

// A childless object gives an unassigned handle and no error, so callers test isAssigned first.
UIObject UIObject::first() const {
  Bound b = bound(*this);
  if (b.node.children.empty()) return {};
  return Access::object(b.window.id, b.node.children.front()->id);
}

std::string UIObject::name() const {
  Bound b = bound(*this);
  // The object's own name: the copies in the records of a multi-record object share it (the
  // transcript's label, objectName, says which record).
  if (&b.node == b.window.form.get()) return emu::objectName(b.window, b.node);
  return b.node.callName();
}

// A name must be unique among siblings, though giving an object the name it already has is
// allowed. The old name is saved before the change because noteRenamed needs both.
void UIObject::setName(std::string_view name) {
  Bound b = bound(*this);
  if (b.node.parent)
    if (Node* other = b.node.parent->child(name); other && other != &b.node)
      throw HostError("another object is named " + std::string(name));
  std::string was = b.node.callName();
  b.node.name = std::string(name);
  emu::noteRenamed(b.window, b.node, was);
}

bool UIObject::visible() const { return bound(*this).node.visible; }

void UIObject::setVisible(bool visible) {
  Bound b = bound(*this);
  // Setting the state it already has leaves no record, so the transcript shows real changes only.
  if (b.node.visible == visible) return;
  b.node.visible = visible;
  effect::Shown seen{.object = emu::objectName(b.window, b.node)};
  if (visible)
    b.host.recorder().record(seen);
  else
    b.host.recorder().record(effect::Hidden{seen});
}

void UIObject::getPosition(Twips& x, Twips& y, Twips& w, Twips& h) const {
  Bound b = bound(*this);
  x = b.node.r.x;
  y = b.node.r.y;
  w = b.node.r.w;
  h = b.node.r.h;
}

void UIObject::setPosition(Twips x, Twips y, Twips w, Twips h) {
  Bound b = bound(*this);
  b.node.r = {x, y, w, h};
  // Moves are recorded only in design windows; in a running form they change the rectangle and
  // leave no trace.
  if (isDesignObject(b.window))
    b.host.recorder().record(
        effect::Moved{.window = b.window.name(), .object = b.node.callName(), .x = x, .y = y, .w = w, .h = h});
}

void UIObject::bringToFront() {
  Bound b = bound(*this);
  Node* p = b.node.parent;
  if (!p) return;
  auto& kids = p->children;
  for (auto it = kids.begin(); it != kids.end(); ++it)
    if (it->get() == &b.node) {
      // The last child is the front one. The pointer is moved out before its slot is erased, so
      // the node survives, and the return leaves the loop before the invalid iterator is used
      // again.
      auto keep = std::move(*it);
      kids.erase(it);
      kids.push_back(std::move(keep));
      return;
    }
}

std::string UIObject::value() const { return bound(*this).node.text; }

// The text may produce up to two records: a status record for the status line, and a caption
// record under the button's name when this object is the first child of a button.
void UIObject::setValue(std::string_view text) {
  Bound b = bound(*this);
  b.node.text = std::string(text);
  if (b.node.look.role == Role::StatusLine) b.host.recorder().record(effect::Status{.text = std::string(text)});
  if (Node* button = buttonOfLabel(b.node))
    b.host.recorder().record(effect::Caption{.object = emu::objectName(b.window, *button), .text = std::string(text)});
}

std::string UIObject::labelText() const {
  Bound b = bound(*this);
  if (b.node.kind == ObjectKind::Button && !b.node.children.empty() &&
      b.node.children.front()->kind == ObjectKind::Text)
    return b.node.children.front()->text;
  return b.node.text;
}

void UIObject::setLabelText(std::string_view text) {
  Bound b = bound(*this);
  if (b.node.kind == ObjectKind::Button && !b.node.children.empty() &&
      b.node.children.front()->kind == ObjectKind::Text) {
    // Going through setValue stores the text on the label and records the caption under the
    // button's name; the return keeps it from being recorded a second time.
    Access::object(b.window.id, b.node.children.front()->id).setValue(text);
    return;
  }
  b.node.text = std::string(text);
  b.host.recorder().record(effect::Caption{.object = emu::objectName(b.window, b.node), .text = std::string(text)});
}

Color UIObject::fontColor() const { return bound(*this).node.look.color; }

// For a button's label the color is stored on the label, but the record names the button.
void UIObject::setFontColor(Color c) {
  Bound b = bound(*this);
  b.node.look.color = c;
  Node* button = buttonOfLabel(b.node);
  b.host.recorder().record(effect::Label{
      .object = emu::objectName(b.window, button ? *button : b.node), .text = b.node.text, .color = colorName(c)});
}

// The search starts at the object itself and climbs, so the innermost record number wins. Zero
// means that it lies in no record.
int UIObject::recno() const {
  Bound b = bound(*this);
  for (Node* n = &b.node; n; n = n->parent)
    if (n->recno) return n->recno;
  return 0;
}

int UIObject::rowNo() const {
  Bound b = bound(*this);
  for (Node* n = &b.node; n; n = n->parent)
    if (n->kind == ObjectKind::MultiRecord) return n->rowNo;
  return 0;
}

void UIObject::setTimer(int milliseconds) {
  Bound b = bound(*this);
  b.host.setTimer(b.window, b.node, milliseconds);
}

void UIObject::killTimer() {
  Bound b = bound(*this);
  b.host.killTimer(b.window, b.node);
}

void UIObject::mouseClick() {
  Bound b = bound(*this);
  b.host.send(b.window, b.node, EventKind::MouseClick);
}

// Groups or ungroups the window's selection; this object only tells which window. An empty reason
// means success. The attempt is recorded before the throw, so a refusal appears in the transcript
// too.
void UIObject::setGroupObjects(bool group) {
  Bound b = bound(*this);
  Window& w = b.window;
  std::string why =
      w.isDesign() ? (group ? emu::groupSelection(b.host.recorder(), w) : emu::ungroupSelection(b.host.recorder(), w))
                   : std::string("not a design window");
  b.host.recorder().record(effect::Group{.window = w.name(), .value = group, .ok = why.empty()});
  if (!why.empty()) throw HostError(why);
}

void Event::doDefault() {
  if (defaultDone_ || !defaultAction_) return;
  // The flag is set before the call, so a default action that comes back here does not run twice.
  defaultDone_ = true;
  defaultAction_();
}

void Event::disableDefault() { defaultDisabled_ = true; }

void Event::passEvent() { passed_ = true; }

}  // namespace host
