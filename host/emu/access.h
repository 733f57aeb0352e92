#pragma once
// The emulated host's side of the handles and events that the modules hold: making them from
// ids and reading their state. Nothing a module includes offers these.
#include <cstdint>
#include <functional>

#include "host/event.h"
#include "host/forms.h"

namespace host::emu {

struct Access {
  static UIObject object(std::uint32_t window, std::uint32_t node) { return UIObject(window, node); }
  static std::uint32_t windowOf(const UIObject& o) { return o.window_; }
  static std::uint32_t nodeOf(const UIObject& o) { return o.node_; }

  static void bind(WindowHandle& h, std::uint32_t window) { h.window_ = window; }
  static std::uint32_t windowOf(const WindowHandle& h) { return h.window_; }
  static Form form(std::uint32_t window) {
    Form f;
    f.window_ = window;
    return f;
  }

  static Event event(EventKind kind, UIObject target, int id = 0) { return Event(kind, target, id); }
  static void setPreFilter(Event& e, bool p) { e.preFilter_ = p; }
  static std::function<void()>& defaultAction(Event& e) { return e.defaultAction_; }
  static bool& defaultDone(Event& e) { return e.defaultDone_; }
  static bool defaultDisabled(const Event& e) { return e.defaultDisabled_; }
  static bool& passed(Event& e) { return e.passed_; }
};

}  // namespace host::emu
