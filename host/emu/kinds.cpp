/*
 * Turns effect and dialog kinds into words and back, using two tables indexed by the enumerator's
 * value.
 */
#include "host/emu/kinds.h"

#include <array>

namespace host::emu {

namespace {
// The order must follow EffectKind: "status" at index 1 is EffectKind::Status. A word too few
// still compiles and leaves an empty last name, while a word too many does not compile.
const std::array<std::string, kEffectKinds> kEffectNames = {
    "dock",   "status",  "sent",    "activate", "dialog",  "wrote",    "write-failed", "opened", "open-failed",
    "moved",  "group",   "caption", "label",    "timer",   "launched", "shown",        "hidden", "toolbar",
    "window", "refused", "answer",  "pointer",  "updates", "design",   "pushed",
};
const std::array<std::string, kDialogKinds> kDialogNames = {
    "msgInfo", "msgStop", "msgQuestion", "view", "errorShow", "fileBrowser", "popup",
};

template <class E, std::size_t N>
bool named(const std::array<std::string, N>& names, std::string_view name, E& k) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) {
      k = static_cast<E>(i);
      return true;
    }
  // K keeps its old value here, so callers must test the result before using it.
  return false;
}
}  // namespace

const std::string& kindName(EffectKind k) { return kEffectNames[static_cast<std::size_t>(k)]; }
const std::string& kindName(DialogKind k) { return kDialogNames[static_cast<std::size_t>(k)]; }
bool kindNamed(std::string_view name, EffectKind& k) { return named(kEffectNames, name, k); }
bool kindNamed(std::string_view name, DialogKind& k) { return named(kDialogNames, name, k); }

}  // namespace host::emu
