/*
 * Works on the tree of a form's objects: finding them by name or by point, ordering them, and
 * placing them in their containers. Each object's rectangle is relative to its parent, so the
 * geometry adds up offsets along the parent chain. Drawing order is child order, and a hit test
 * therefore walks the children backwards. The name index holds bare pointers beside the tree and
 * must be told of each object added, removed or renamed.
 */
#include "host/emu/tree.h"

#include <algorithm>
#include <cctype>

namespace host::emu {

Handler& Handlers::operator[](std::size_t kind) {
  for (auto& [k, h] : bound_)
    if (k == kind) return h;
  return bound_.emplace_back(kind, Handler{}).second;
}

// Unlike the subscript, this binds nothing: an unbound kind gives one shared empty handler.
const Handler& Handlers::get(std::size_t kind) const {
  static const Handler none;
  for (const auto& [k, h] : bound_)
    if (k == kind) return h;
  return none;
}

Rect intersect(const Rect& a, const Rect& b) {
  Twips x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  Twips x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that only touch share nothing: x from 0 to 10 and from 10 to 20 make x0 and x1 both
  // 10.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name wins over a label wherever the two children stand, and a label counts only for a child
// with no name.
Node* Node::child(std::string_view nameOrLabel) const {
  for (const auto& c : children)
    if (!c->name.empty() && equalsNoCase(c->name, nameOrLabel)) return c.get();
  for (const auto& c : children)
    if (c->name.empty() && !c->label.empty() && equalsNoCase(c->label, nameOrLabel)) return c.get();
  return nullptr;
}

void NameIndex::add(Node& n) {
  ++size_;
  if (!n.callName().empty()) byName_[upper(n.callName())].push_back(&n);
}

// Looks N up by its present call name, so it must run before that name changes, or the old entry
// keeps the pointer.
void NameIndex::remove(Node& n) {
  if (size_) --size_;
  if (n.callName().empty()) return;
  auto it = byName_.find(upper(n.callName()));
  if (it == byName_.end()) return;
  std::erase(it->second, &n);
  if (it->second.empty()) byName_.erase(it);
}

// Called once N has its new name, since the new entry is made from N itself; the size stays as it
// was.
void NameIndex::rename(Node& n, std::string_view oldCallName) {
  if (!oldCallName.empty())
    if (auto it = byName_.find(upper(oldCallName)); it != byName_.end()) {
      std::erase(it->second, &n);
      if (it->second.empty()) byName_.erase(it);
    }
  if (!n.callName().empty()) byName_[upper(n.callName())].push_back(&n);
}

const std::vector<Node*>& NameIndex::called(std::string_view name) const {
  static const std::vector<Node*> kNone;
  auto it = byName_.find(upper(name));
  return it == byName_.end() ? kNone : it->second;
}

// The copy keeps the ids, and its children point to the copied parent; PARENT is only pointed to,
// not given the copy.
std::unique_ptr<Node> copyOfLooks(const Node& node, Node* parent) {
  auto n = std::make_unique<Node>();
  n->id = node.id;
  n->parent = parent;
  n->kind = node.kind;
  n->name = node.name;
  n->label = node.label;
  n->r = node.r;
  n->look = node.look;
  n->text = node.text;
  n->visible = node.visible;
  n->pushed = node.pushed;
  n->recno = node.recno;
  n->rowNo = node.rowNo;
  n->field = node.field;
  for (const auto& c : node.children) n->children.push_back(copyOfLooks(*c, n.get()));
  return n;
}

int Node::indexInParent() const {
  if (!parent) return -1;
  for (std::size_t i = 0; i < parent->children.size(); ++i)
    if (parent->children[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool shownWithContainers(const Node& node) {
  for (const Node* p = &node; p; p = p->parent)
    if (!p->visible) return false;
  return true;
}

namespace {
// The places of N and its containers among their siblings, from the root down.
std::vector<int> placeInTree(const Node& n) {
  std::vector<int> place;
  for (const Node* p = &n; p->parent; p = p->parent) place.push_back(p->indexInParent());
  std::reverse(place.begin(), place.end());
  return place;
}
}  // namespace

// Compares the places left to right: a container at {1} comes before its child at {1, 0}, and both
// before {2}.
bool walksBefore(const Node& a, const Node& b) { return placeInTree(a) < placeInTree(b); }

// ANCESTOR's own offset is left out; with a null ANCESTOR the sum runs through the root's.
Rect absoluteRect(const Node& node, const Node* ancestor) {
  Rect r = node.r;
  for (const Node* p = node.parent; p && p != ancestor; p = p->parent) {
    r.x += p->r.x;
    r.y += p->r.y;
  }
  return r;
}

// With a container at x 10, 20 wide, and a child in it at x 15, 30 wide, the child spans 25 to 55
// and keeps 25 to 30.
Rect visibleRect(const Node& node, const Rect& client) {
  Rect clip = client;
  std::vector<const Node*> chain;
  for (const Node* p = &node; p; p = p->parent) chain.push_back(p);
  Twips ox = 0, oy = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node* n = *it;
    if (!n->visible) return {0, 0, 0, 0};
    Rect abs{ox + n->r.x, oy + n->r.y, n->r.w, n->r.h};
    // What is visible of an object is what all its containers leave of it.
    clip = intersect(clip, abs);
    if (clip.empty()) return clip;
    ox = abs.x;
    oy = abs.y;
  }
  return clip;
}

namespace {
Node* hitIn(Node& n, Twips x, Twips y) {
  // x, y relative to n's parent
  if (!n.visible || !n.r.contains(x, y)) return nullptr;
  Twips lx = x - n.r.x, ly = y - n.r.y;
  // The last child is tried first, as it lies on top; one that reaches outside its container
  // cannot be hit there.
  for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
    if (Node* hit = hitIn(**it, lx, ly)) return hit;
  // A line is never hit itself, so the search goes on to what lies behind it.
  if (n.kind == ObjectKind::Line) return nullptr;
  return &n;
}
}  // namespace

Node* hitTest(Node& root, Twips x, Twips y) { return hitIn(root, x, y); }

}  // namespace host::emu
