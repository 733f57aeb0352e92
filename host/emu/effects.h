#pragma once
// The records of what the host does, one type per kind of effect. A record's members are its
// fields; fields() hands them out by name in the order the JSON transcript prints them, so the
// names are spelt here and nowhere else, and a misspelt kind or field does not compile.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "host/emu/kinds.h"

namespace host::emu {

// A popup's items, each with its check mark.
using MenuItems = std::vector<std::pair<std::string, bool>>;

namespace effect {

// clang-format off
struct Dock {
  static constexpr EffectKind kind = EffectKind::Dock;
  std::string window;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  template <class F> void fields(F&& f) const { f("window", window); f("x", x); f("y", y); f("w", w); f("h", h); }
};
struct Status {
  static constexpr EffectKind kind = EffectKind::Status;
  std::string text;
  template <class F> void fields(F&& f) const { f("text", text); }
};
// A menu command (MENU) or keystrokes (KEYS) sent to TARGET (a title, "none" or "active"); WINDOW
// is the window that received them.
struct Sent {
  static constexpr EffectKind kind = EffectKind::Sent;
  std::optional<std::int64_t> menu{};
  std::optional<std::string> keys{};
  std::string target;
  std::string window;
  template <class F> void fields(F&& f) const { f("menu", menu); f("keys", keys); f("target", target); f("window", window); }
};
struct Activate {
  static constexpr EffectKind kind = EffectKind::Activate;
  std::string window;
  template <class F> void fields(F&& f) const { f("window", window); }
};
struct Dialog {
  static constexpr EffectKind kind = EffectKind::Dialog;
  DialogKind dialog{};
  std::string title;
  std::string text;
  std::optional<std::string> answer{};  // when the input gave one at once
  std::optional<MenuItems> items{};     // a popup's
  template <class F> void fields(F&& f) const { f("dialog", dialog); f("title", title); f("text", text); f("answer", answer); f("items", items); }
};
struct Wrote {
  static constexpr EffectKind kind = EffectKind::Wrote;
  std::string file, section, key, value;
  bool ok = false;
  template <class F> void fields(F&& f) const { f("file", file); f("section", section); f("key", key); f("value", value); f("ok", ok); }
};
struct WriteFailed : Wrote {
  static constexpr EffectKind kind = EffectKind::WriteFailed;
};
struct Opened {
  static constexpr EffectKind kind = EffectKind::Opened;
  std::string what;  // form, report, script
  std::string path;
  bool ok = false;
  template <class F> void fields(F&& f) const { f("what", what); f("path", path); f("ok", ok); }
};
struct OpenFailed : Opened {
  static constexpr EffectKind kind = EffectKind::OpenFailed;
};
struct Moved {
  static constexpr EffectKind kind = EffectKind::Moved;
  std::string window, object;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  template <class F> void fields(F&& f) const { f("window", window); f("object", object); f("x", x); f("y", y); f("w", w); f("h", h); }
};
struct Group {
  static constexpr EffectKind kind = EffectKind::Group;
  std::string window;
  bool value = false;  // grouped, or ungrouped
  bool ok = false;
  template <class F> void fields(F&& f) const { f("window", window); f("value", value); f("ok", ok); }
};
struct Caption {
  static constexpr EffectKind kind = EffectKind::Caption;
  std::string object, text;
  template <class F> void fields(F&& f) const { f("object", object); f("text", text); }
};
struct Label {
  static constexpr EffectKind kind = EffectKind::Label;
  std::string object, text, color;
  template <class F> void fields(F&& f) const { f("object", object); f("text", text); f("color", color); }
};
struct Timer {
  static constexpr EffectKind kind = EffectKind::Timer;
  std::string object;
  std::int64_t ms = 0;
  std::string state;  // started, stopped
  template <class F> void fields(F&& f) const { f("object", object); f("ms", ms); f("state", state); }
};
struct Launched {
  static constexpr EffectKind kind = EffectKind::Launched;
  std::string program;
  std::vector<std::string> args;
  template <class F> void fields(F&& f) const { f("program", program); f("args", args); }
};
struct Shown {
  static constexpr EffectKind kind = EffectKind::Shown;
  std::string object;
  template <class F> void fields(F&& f) const { f("object", object); }
};
struct Hidden : Shown {
  static constexpr EffectKind kind = EffectKind::Hidden;
};
struct Toolbar {
  static constexpr EffectKind kind = EffectKind::Toolbar;
  std::string state;  // open, closed
  template <class F> void fields(F&& f) const { f("state", state); }
};
struct Window {
  static constexpr EffectKind kind = EffectKind::Window;
  std::string title, state;  // open, closed
  template <class F> void fields(F&& f) const { f("title", title); f("state", state); }
};
struct Refused {
  static constexpr EffectKind kind = EffectKind::Refused;
  std::string window;
  template <class F> void fields(F&& f) const { f("window", window); }
};
struct Answer {
  static constexpr EffectKind kind = EffectKind::Answer;
  DialogKind dialog{};
  std::string answer;
  template <class F> void fields(F&& f) const { f("dialog", dialog); f("answer", answer); }
};
struct Pointer {
  static constexpr EffectKind kind = EffectKind::Pointer;
  std::string shape;
  template <class F> void fields(F&& f) const { f("shape", shape); }
};
struct Updates {
  static constexpr EffectKind kind = EffectKind::Updates;
  bool delayed = false;
  template <class F> void fields(F&& f) const { f("delayed", delayed); }
};
struct Design {
  static constexpr EffectKind kind = EffectKind::Design;
  std::string window, command;
  std::vector<std::string> objects;
  template <class F> void fields(F&& f) const { f("window", window); f("command", command); f("objects", objects); }
};
struct Pushed {
  static constexpr EffectKind kind = EffectKind::Pushed;
  std::string object;
  bool down = false;
  template <class F> void fields(F&& f) const { f("object", object); f("down", down); }
};
// clang-format on

}  // namespace effect

// One record of any kind, its alternatives in the order of EffectKind.
using EffectRecord = std::variant<effect::Dock, effect::Status, effect::Sent, effect::Activate, effect::Dialog,
                                  effect::Wrote, effect::WriteFailed, effect::Opened, effect::OpenFailed, effect::Moved,
                                  effect::Group, effect::Caption, effect::Label, effect::Timer, effect::Launched,
                                  effect::Shown, effect::Hidden, effect::Toolbar, effect::Window, effect::Refused,
                                  effect::Answer, effect::Pointer, effect::Updates, effect::Design, effect::Pushed>;

namespace detail {
template <std::size_t... I>
constexpr bool kindsInOrder(std::index_sequence<I...>) {
  return ((std::variant_alternative_t<I, EffectRecord>::kind == static_cast<EffectKind>(I)) && ...);
}
}  // namespace detail
static_assert(std::variant_size_v<EffectRecord> == kEffectKinds, "one record per effect kind");
static_assert(detail::kindsInOrder(std::make_index_sequence<kEffectKinds>{}), "records in the order of EffectKind");

struct Effect {
  std::int64_t t = 0;  // virtual milliseconds
  EffectRecord record;

  EffectKind kind() const { return static_cast<EffectKind>(record.index()); }
  // The record when it is an R, or a kind that shares R's fields (WriteFailed a Wrote's); else null.
  template <class R>
  const R* as() const {
    return std::visit(
        [](const auto& r) -> const R* {
          if constexpr (std::is_base_of_v<R, std::decay_t<decltype(r)>>)
            return &r;
          else
            return nullptr;
        },
        record);
  }
};

}  // namespace host::emu
