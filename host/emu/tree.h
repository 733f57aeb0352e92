#pragma once
// The objects of one window: a tree of nodes built from a form's tables or by design commands.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/event.h"
#include "host/layout.h"

namespace host::emu {

struct Rect {
  Twips x = 0, y = 0, w = 0, h = 0;
  bool contains(Twips px, Twips py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Rect&) const = default;
};
Rect intersect(const Rect& a, const Rect& b);

struct Node;

// The handlers bound to one object, by event kind: only those a form's code bound are kept, so an
// object without any (most of a form's) costs an empty vector, not a slot per kind.
class Handlers {
 public:
  // The handler for KIND, made empty for binding when there is none.
  Handler& operator[](std::size_t kind);
  // The handler for KIND; an empty one when none is bound.
  const Handler& get(std::size_t kind) const;

 private:
  std::vector<std::pair<std::size_t, Handler>> bound_;
};

// The objects of one window by their call name (name, or label when unnamed), upper-cased: a
// name is found without a walk over the tree. It counts what it holds, so that a node added
// without it is noticed.
class NameIndex {
 public:
  void add(Node& n);
  void remove(Node& n);
  void rename(Node& n, std::string_view oldCallName);
  // Every node called NAME, in no particular order.
  const std::vector<Node*>& called(std::string_view name) const;
  std::size_t size() const { return size_; }

 private:
  std::unordered_map<std::string, std::vector<Node*>> byName_;
  std::size_t size_ = 0;
};

struct Node {
  std::uint32_t id = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;  // in stacking order, bottom first
  ObjectKind kind = ObjectKind::Box;
  std::string name;
  std::string label;
  Rect r;  // relative to the parent
  Look look;
  std::string text;  // value of a text or field; caption of a label
  bool visible = true;
  bool pushed = false;  // a push button drawn pushed in while the left button holds it
  Handlers handlers;
  int recno = 0;
  int rowNo = 0;
  std::string field;                 // the table field a field object shows
  std::unique_ptr<NameIndex> names;  // a window's root only: its objects by name, made when first asked

  const Handler& handler(EventKind k) const { return handlers.get(static_cast<std::size_t>(k)); }
  // Name or label, whichever calls the object.
  const std::string& callName() const { return name.empty() ? label : name; }
  Node* child(std::string_view nameOrLabel) const;  // case-insensitive, name first
  int indexInParent() const;
};

bool equalsNoCase(std::string_view a, std::string_view b);
// What NODE and its objects show, without their handlers: the picture kept while screen updates
// are delayed.
std::unique_ptr<Node> copyOfLooks(const Node& node, Node* parent = nullptr);
std::string upper(std::string_view s);

// NODE and every container up to the root are shown.
bool shownWithContainers(const Node& node);
// True when A comes before B in a walk of the tree that visits a container before its objects and
// the objects bottom first.
bool walksBefore(const Node& a, const Node& b);

// Position of NODE in the coordinates of ANCESTOR (the root when null).
Rect absoluteRect(const Node& node, const Node* ancestor = nullptr);
// Visible part of NODE within its window's client area of size CLIENT, or an empty rect when hidden.
Rect visibleRect(const Node& node, const Rect& client);
// Topmost visible node under the point (root coordinates).
Node* hitTest(Node& root, Twips x, Twips y);

}  // namespace host::emu
