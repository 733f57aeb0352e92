// The pointer: where it is, what it has entered, and its left button.
#include "host/emu/pointer.h"

#include "host/emu/designer.h"
#include "host/emu/host.h"

namespace host::emu {

Aim Pointer::aim(const Window& w, const Node& n) const {
  Aim a;
  Rect v = visibleRect(n, {0, 0, w.pos.w, w.pos.h});
  if (v.empty()) return a;
  Rect screen{w.pos.x + v.x, w.pos.y + v.y, v.w, v.h};
  auto parts = host_.desktop().uncovered(w, screen, &a.cover);
  if (parts.empty()) {
    a.result = Aim::Result::Covered;
    return a;
  }
  // The middle of the largest part left uncovered.
  const Rect* best = &parts.front();
  for (const Rect& p : parts)
    if (std::int64_t{p.w} * p.h > std::int64_t{best->w} * best->h) best = &p;
  a.result = Aim::Result::Ok;
  a.at = {best->x + best->w / 2, best->y + best->h / 2};
  return a;
}

std::optional<Point> Pointer::aimAt(const Window& w, const Node& n) const {
  Aim a = aim(w, n);
  if (a.result != Aim::Result::Ok) return std::nullopt;
  return a.at;
}

Node* Pointer::hitAt(Window& w, Point p) const {
  Twips x = p.x - w.pos.x, y = p.y - w.pos.y;
  if (!Rect{0, 0, w.pos.w, w.pos.h}.contains(x, y)) return nullptr;
  Point f = formPoint(w, p);  // a design window shows its form at its zoom
  return hitTest(*w.form, f.x, f.y);
}

Node* Pointer::pointed() const {
  Window* w = host_.desktop().windowAt(at_);
  return w ? hitAt(*w, at_) : nullptr;
}

Node* Pointer::objectAt(Point screen) const {
  Window* w = host_.desktop().windowAt(screen);
  return w ? hitAt(*w, screen) : nullptr;
}

void Pointer::pointTo(Point p) {
  at_ = p;
  Window* w = host_.desktop().windowAt(p);
  // A window that takes no input now (under a modal dialog, or waiting) hears nothing of the
  // pointer: neither the object it leaves nor the one it comes to.
  Window* old = host_.desktop().window(chainWindow_);
  if (old && host_.desktop().blocked(*old)) {
    chain_.clear();
    chainWindow_ = 0;
    old = nullptr;
  }
  Window* hears = w && !host_.desktop().blocked(*w) ? w : nullptr;
  // Moving into another window leaves the old one first, with its own exit events.
  if (old && old != hears) {
    std::uint32_t keep = hears ? hears->id : 0;
    sendPointerChain(old, {});
    hears = host_.desktop().window(keep);
  }
  if (!hears) return;
  std::vector<std::uint32_t> chain;
  if (hears->seeMouseMove || host_.desktop().active() == hears)
    for (Node* n = hitAt(*hears, p); n && n != hears->form.get(); n = n->parent) chain.insert(chain.begin(), n->id);
  sendPointerChain(hears, std::move(chain));
}

void Pointer::leave() {
  at_ = {-1, -1};
  Window* old = host_.desktop().window(chainWindow_);
  if (old && !host_.desktop().blocked(*old)) sendPointerChain(old, {});
  chain_.clear();
  chainWindow_ = 0;
}

// Moves the entered objects of W to CHAIN: exits for those left, innermost first, then enters.
void Pointer::sendPointerChain(Window* w, std::vector<std::uint32_t> chain) {
  std::vector<std::uint32_t> old = std::move(chain_);
  if (chainWindow_ != w->id) old.clear();
  chain_ = chain;
  std::uint32_t wid = w->id;
  chainWindow_ = chain.empty() ? 0 : wid;
  std::size_t common = 0;
  while (common < old.size() && common < chain.size() && old[common] == chain[common]) ++common;
  for (std::size_t i = old.size(); i-- > common;)
    if (Window* ww = host_.desktop().window(wid))
      if (Node* n = ww->node(old[i])) host_.send(*ww, *n, EventKind::MouseExit);
  for (std::size_t i = common; i < chain.size(); ++i)
    if (Window* ww = host_.desktop().window(wid))
      if (Node* n = ww->node(chain[i])) host_.send(*ww, *n, EventKind::MouseEnter);
}

// The window and object that a button going down reaches: nothing when the window refuses
// input (recorded) or nothing is there. A click activates the window under it, unless its form
// does not take activation.
Node* Pointer::buttonDown(Window*& w) {
  w = host_.desktop().windowAt(at_);
  if (!w) return nullptr;
  if (host_.desktop().blocked(*w)) {
    host_.recorder().record(effect::Refused{.window = w->name()});
    return nullptr;
  }
  Node* hit = pointed();
  if (!hit) {
    // A click on the caption or the frame raises the window; it reaches none of its objects.
    if (onCaption(*w, at_.x, at_.y) && w->mouseActivate) host_.activate(*w);
    return nullptr;
  }
  host_.takeAimed();  // a click of its own ends the aim a session gave
  if (w->mouseActivate) host_.activate(*w);
  return hit;
}

void Pointer::press() {
  leftDown();
  leftUp();
}

void Pointer::leftDown() {
  held_ = true;
  downWindow_ = downNode_ = 0;
  Window* w = nullptr;
  Node* hit = buttonDown(w);
  if (!hit) return;
  downWindow_ = w->id;
  downNode_ = hit->id;
  host_.send(*w, *hit, EventKind::MouseDown);
}

// The button comes up: the object it went down on hears it, wherever the pointer is now.
void Pointer::leftUp() {
  held_ = false;
  std::uint32_t wid = downWindow_, nid = downNode_;
  downWindow_ = downNode_ = 0;
  auto again = [&]() -> Node* {
    Window* ww = host_.desktop().window(wid);
    return ww ? ww->node(nid) : nullptr;
  };
  if (Node* n = again()) host_.send(*host_.desktop().window(wid), *n, EventKind::MouseUp);
  if (Node* n = again()) host_.send(*host_.desktop().window(wid), *n, EventKind::MouseClick);
}

void Pointer::rightDown() {
  Window* w = nullptr;
  if (Node* hit = buttonDown(w)) host_.send(*w, *hit, EventKind::MouseRightDown);
}

void Pointer::arm(std::uint32_t wid, std::uint32_t nid) {
  Window* ww = host_.desktop().window(wid);
  if (!ww) return;
  for (Node* n = ww->node(nid); n; n = n->parent)
    if (n->kind == ObjectKind::Button) {
      armed_ = n->id;
      n->pushed = true;
      host_.recorder().record(effect::Pushed{.object = objectName(*ww, *n), .down = true});
      break;
    }
}

void Pointer::release(std::uint32_t wid) {
  Window* ww = host_.desktop().window(wid);
  std::uint32_t armed = armed_;
  armed_ = 0;
  if (!ww || !armed) return;
  Node* b = ww->node(armed);
  if (b && b->pushed) {
    b->pushed = false;
    host_.recorder().record(effect::Pushed{.object = objectName(*ww, *b), .down = false});
  }
  // A button fires on release only while the pointer is still over it.
  for (Node* n = pointed(); n && b; n = n->parent)
    if (n == b) {
      host_.send(*ww, *b, EventKind::PushButton);
      return;
    }
}

void Pointer::setShape(MouseShape shape) {
  shape_ = shape;
  host_.recorder().record(effect::Pointer{.shape = std::string(mouseShapeName(shape))});
}

void Pointer::forget(std::uint32_t window) {
  if (chainWindow_ != window) return;
  chainWindow_ = 0;
  chain_.clear();
  armed_ = 0;
}

}  // namespace host::emu
