// Events on their way through a form, the pointer on the screen, and the waits that nest.
#include <algorithm>

#include "host/emu/access.h"
#include "host/emu/designer.h"
#include "host/emu/host.h"

namespace host::emu {

namespace {
bool bubbles(EventKind k) {
  switch (k) {
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseRightDown:
    case EventKind::MouseClick:
    case EventKind::MenuAction:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Counts nested dispatches so that windows closed inside a handler outlive it.
class DispatchDepth {
 public:
  DispatchDepth(Host& h, std::uint32_t window) : h_(h) {
    ++h_.depth_;
    h_.running_.push_back(window);
  }
  ~DispatchDepth() {
    h_.running_.pop_back();
    if (--h_.depth_ == 0) h_.desktop_.collect();
  }

 private:
  Host& h_;
};

void Host::dispatch(Window& w, Node& target, Event& ev) {
  DispatchDepth depth(*this, w.id);
  std::uint32_t wid = w.id;
  Node* form = w.form.get();
  auto call = [&](Node& n) {
    // Handlers are bound once, when the form's code is made, so no copy is needed to call one.
    n.handler(ev.kind())(Access::object(wid, n.id), ev);
    return desktop_.window(wid) != nullptr;
  };
  if (&target != form && form->handler(ev.kind())) {
    Access::setPreFilter(ev, true);
    if (!call(*form)) return;
    if (ev.errorCode() != 0) return;
  }
  Access::setPreFilter(ev, false);
  for (Node* n = &target; n;) {
    if (n->handler(ev.kind())) {
      Access::passed(ev) = false;
      std::uint32_t nid = n->id;
      if (!call(*n)) return;
      if (!Access::passed(ev) || ev.errorCode() != 0) break;
      n = w.node(nid) ? w.node(nid)->parent : nullptr;
      continue;
    }
    if (!bubbles(ev.kind())) break;
    n = n->parent;
  }
  auto& action = Access::defaultAction(ev);
  if (!Access::defaultDone(ev) && !Access::defaultDisabled(ev) && ev.errorCode() == 0 && action) {
    Access::defaultDone(ev) = true;
    action();
  }
}

void Host::send(Window& w, Node& target, EventKind kind, int id) {
  Event ev = Access::event(kind, Access::object(w.id, target.id), id);
  std::uint32_t wid = w.id, nid = target.id;
  auto& action = Access::defaultAction(ev);
  // The host's own reaction to the pointer entering a field: the text pointer.
  if (kind == EventKind::MouseEnter && target.kind == ObjectKind::Field)
    action = [this] { setPointerShape(MouseShape::IBeam); };
  // The host's own reaction to a left button going down on a push button: armed, and drawn
  // pushed in until the button comes up. A form that refuses the mouse-down gets neither.
  if (kind == EventKind::MouseDown)
    action = [this, wid, nid] {
      Window* ww = desktop_.window(wid);
      if (!ww) return;
      for (Node* n = ww->node(nid); n; n = n->parent)
        if (n->kind == ObjectKind::Button) {
          armed_ = n->id;
          n->pushed = true;
          recorder_.record(effect::Pushed{.object = objectName(*ww, *n), .down = true});
          break;
        }
    };
  if (kind == EventKind::MouseUp)
    action = [this, wid] {
      Window* ww = desktop_.window(wid);
      std::uint32_t armed = armed_;
      armed_ = 0;
      if (!ww || !armed) return;
      Node* b = ww->node(armed);
      if (b && b->pushed) {
        b->pushed = false;
        recorder_.record(effect::Pushed{.object = objectName(*ww, *b), .down = false});
      }
      // A button fires on release only while the pointer is still over it.
      for (Node* n = pointed(); n && b; n = n->parent)
        if (n == b) {
          send(*ww, *b, EventKind::PushButton);
          return;
        }
    };
  dispatch(w, target, ev);
}

// ---------------------------------------------------------------- the pointer

Aim Host::aim(const Window& w, const Node& n) const {
  Aim a;
  Rect v = visibleRect(n, {0, 0, w.pos.w, w.pos.h});
  if (v.empty()) return a;
  Rect screen{w.pos.x + v.x, w.pos.y + v.y, v.w, v.h};
  auto parts = desktop_.uncovered(w, screen, &a.cover);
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

std::optional<Point> Host::aimAt(const Window& w, const Node& n) const {
  Aim a = aim(w, n);
  if (a.result != Aim::Result::Ok) return std::nullopt;
  return a.at;
}

Node* Host::hitAt(Window& w, Point p) const {
  Twips x = p.x - w.pos.x, y = p.y - w.pos.y;
  if (!Rect{0, 0, w.pos.w, w.pos.h}.contains(x, y)) return nullptr;
  Point f = formPoint(w, p);  // a design window shows its form at its zoom
  return hitTest(*w.form, f.x, f.y);
}

Node* Host::pointed() const {
  Window* w = desktop_.windowAt(pointer_);
  return w ? hitAt(*w, pointer_) : nullptr;
}

Node* Host::objectAt(Point screen) const {
  Window* w = desktop_.windowAt(screen);
  return w ? hitAt(*w, screen) : nullptr;
}

void Host::pointTo(Point p) {
  pointer_ = p;
  Window* w = desktop_.windowAt(p);
  // A window that takes no input now (under a modal dialog, or waiting) hears nothing of the
  // pointer: neither the object it leaves nor the one it comes to.
  Window* old = desktop_.window(chainWindow_);
  if (old && desktop_.blocked(*old)) {
    chain_.clear();
    chainWindow_ = 0;
    old = nullptr;
  }
  Window* hears = w && !desktop_.blocked(*w) ? w : nullptr;
  // Moving into another window leaves the old one first, with its own exit events.
  if (old && old != hears) {
    std::uint32_t keep = hears ? hears->id : 0;
    sendPointerChain(old, {});
    hears = desktop_.window(keep);
  }
  if (!hears) return;
  std::vector<std::uint32_t> chain;
  if (hears->seeMouseMove || desktop_.active() == hears)
    for (Node* n = hitAt(*hears, p); n && n != hears->form.get(); n = n->parent) chain.insert(chain.begin(), n->id);
  sendPointerChain(hears, std::move(chain));
}

void Host::pointerLeave() {
  pointer_ = {-1, -1};
  Window* old = desktop_.window(chainWindow_);
  if (old && !desktop_.blocked(*old))
    sendPointerChain(old, {});
  chain_.clear();
  chainWindow_ = 0;
}

// Moves the entered objects of W to CHAIN: exits for those left, innermost first, then enters.
void Host::sendPointerChain(Window* w, std::vector<std::uint32_t> chain) {
  std::vector<std::uint32_t> old = std::move(chain_);
  if (chainWindow_ != w->id) old.clear();
  chain_ = chain;
  std::uint32_t wid = w->id;
  chainWindow_ = chain.empty() ? 0 : wid;
  std::size_t common = 0;
  while (common < old.size() && common < chain.size() && old[common] == chain[common]) ++common;
  for (std::size_t i = old.size(); i-- > common;)
    if (Window* ww = desktop_.window(wid))
      if (Node* n = ww->node(old[i])) send(*ww, *n, EventKind::MouseExit);
  for (std::size_t i = common; i < chain.size(); ++i)
    if (Window* ww = desktop_.window(wid))
      if (Node* n = ww->node(chain[i])) send(*ww, *n, EventKind::MouseEnter);
}

// The window and object that a button going down reaches: nothing when the window refuses
// input (recorded) or nothing is there. A click activates the window under it, unless its form
// does not take activation.
Node* Host::buttonDown(Window*& w) {
  w = desktop_.windowAt(pointer_);
  if (!w) return nullptr;
  if (desktop_.blocked(*w)) {
    recorder_.record(effect::Refused{.window = w->name()});
    return nullptr;
  }
  Node* hit = pointed();
  if (!hit) {
    // A click on the caption or the frame raises the window; it reaches none of its objects.
    if (onCaption(*w, pointer_.x, pointer_.y) && w->mouseActivate) activate(*w);
    return nullptr;
  }
  aimed_ = 0;
  if (w->mouseActivate) activate(*w);
  return hit;
}

void Host::press() {
  leftDown();
  leftUp();
}

void Host::leftDown() {
  leftHeld_ = true;
  downWindow_ = downNode_ = 0;
  Window* w = nullptr;
  Node* hit = buttonDown(w);
  if (!hit) return;
  downWindow_ = w->id;
  downNode_ = hit->id;
  send(*w, *hit, EventKind::MouseDown);
}

// The button comes up: the object it went down on hears it, wherever the pointer is now.
void Host::leftUp() {
  leftHeld_ = false;
  std::uint32_t wid = downWindow_, nid = downNode_;
  downWindow_ = downNode_ = 0;
  auto again = [&]() -> Node* {
    Window* ww = desktop_.window(wid);
    return ww ? ww->node(nid) : nullptr;
  };
  if (Node* n = again()) send(*desktop_.window(wid), *n, EventKind::MouseUp);
  if (Node* n = again()) send(*desktop_.window(wid), *n, EventKind::MouseClick);
}

void Host::rightDown() {
  Window* w = nullptr;
  if (Node* hit = buttonDown(w)) send(*w, *hit, EventKind::MouseRightDown);
}

void Host::setPointerShape(MouseShape shape) {
  pointerShape_ = shape;
  recorder_.record(effect::Pointer{.shape = std::string(mouseShapeName(shape))});
}

void Host::setScreenUpdatesDelayed(bool delayed) {
  // While delayed the screen keeps what the forms showed when the delay began; resumed, it
  // shows them as they are.
  if (delayed && !updatesDelayed_) {
    for (Window* w : desktop_.stack())
      if (w->def && w->form) {
        w->frozen = copyOfLooks(*w->form);
        w->frozenPos = w->pos;
      }
  } else if (!delayed) {
    for (Window* w : desktop_.stack()) w->frozen.reset();
  }
  updatesDelayed_ = delayed;
  recorder_.record(effect::Updates{.delayed = delayed});
}

// ---------------------------------------------------------------- waits

bool Host::waitFor(std::uint32_t id) {
  // The form whose handler waits takes no input until the wait ends; its timers go on.
  Window* caller = desktop_.window(runningWindow());
  std::uint32_t callerId = caller ? caller->id : 0;
  if (caller) ++caller->waits;
  bool ok = loop_.exec([&] { return desktop_.window(id) == nullptr; });
  if (Window* c = desktop_.window(callerId)) --c->waits;
  if (!ok)
    if (Window* w = desktop_.window(id)) closeWindow(*w);
  return ok;
}

}  // namespace host::emu
