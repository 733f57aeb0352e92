#pragma once
// The kinds of effects the host records and of dialogs it opens: enumerators, each with one
// name, the word the transcript and the sessions use for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::emu {

enum class EffectKind : std::uint8_t {
  Dock,
  Status,
  Sent,
  Activate,
  Dialog,
  Wrote,
  WriteFailed,
  Opened,
  OpenFailed,
  Moved,
  Group,
  Caption,
  Label,
  Timer,
  Launched,
  Shown,
  Hidden,
  Toolbar,
  Window,
  Refused,
  Answer,
  Pointer,
  Updates,
  Design,
  Pushed,
};
inline constexpr std::size_t kEffectKinds = static_cast<std::size_t>(EffectKind::Pushed) + 1;

enum class DialogKind : std::uint8_t { MsgInfo, MsgStop, MsgQuestion, View, ErrorShow, FileBrowser, Popup };
inline constexpr std::size_t kDialogKinds = static_cast<std::size_t>(DialogKind::Popup) + 1;

const std::string& kindName(EffectKind k);
const std::string& kindName(DialogKind k);
// The kind NAME stands for, into K; false when it names none.
bool kindNamed(std::string_view name, EffectKind& k);
bool kindNamed(std::string_view name, DialogKind& k);

// A kind as an effect or a dialog request holds it: switched on and compared as its enumerator,
// and read as its name where text is wanted, so that code which still speaks of kinds by name
// (the desktop server's) goes on working. A name that is no kind throws std::invalid_argument.
template <class E>
class NamedKind {
 public:
  constexpr NamedKind(E e = E{}) : e_(e) {}
  NamedKind(std::string_view name);
  NamedKind(const char* name) : NamedKind(std::string_view(name)) {}
  NamedKind(const std::string& name) : NamedKind(std::string_view(name)) {}

  constexpr operator E() const { return e_; }
  constexpr std::size_t index() const { return static_cast<std::size_t>(e_); }
  const std::string& name() const { return kindName(e_); }
  operator const std::string&() const { return name(); }
  friend bool operator==(NamedKind k, std::string_view name) { return k.name() == name; }

 private:
  E e_;
};

extern template class NamedKind<EffectKind>;
extern template class NamedKind<DialogKind>;

}  // namespace host::emu
