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

}  // namespace host::emu
