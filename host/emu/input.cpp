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
    action = [this] { pointer_.setShape(MouseShape::IBeam); };
  // The host's own reaction to a left button going down on a push button: armed, and drawn
  // pushed in until the button comes up. A form that refuses the mouse-down gets neither.
  if (kind == EventKind::MouseDown) action = [this, wid, nid] { pointer_.arm(wid, nid); };
  if (kind == EventKind::MouseUp) action = [this, wid] { pointer_.release(wid); };
  dispatch(w, target, ev);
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
