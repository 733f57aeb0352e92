/*
 * Moves tool slots between memory and the profile file. Loading reads the count and then each
 * slot, where a non-empty path alone marks a slot as defined. Registering goes the other way:
 * memory first, then the count for a new tool, then path, label and type, with the defined flag
 * raised last.
 */
#include "tools/registry.h"

#include <charconv>
#include <limits>

#include "host/dialogs.h"

namespace vantorix {

namespace {
constexpr std::string_view kProfile = "VANTORIX.INI";
constexpr std::string_view kSection = "Tools";
constexpr std::string_view kCountKey = "Toolcount";

// A slot key: the stem and the slot number, nothing between ("Toolfile3").
std::string slotKey(std::string_view stem, int n) {
  return std::string(stem) + host::strVal(static_cast<long long>(n));
}

bool validSlot(int n) { return n >= 1 && n <= kToolSlots; }
}  // namespace

std::int16_t smallInt(std::string_view text) {
  // from_chars takes a minus but no plus; "+-5" stays garbage.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text: "12abc" stops at the "a" and gives 0. Digits too long for
  // an int set ec instead.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  // "40000" fits an int and gets this far; without the range test the cast would wrap it to
  // -25536.
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) return 0;
  return static_cast<std::int16_t>(value);
}

void ToolRegistry::getToolSettingsXcm() {
  if (!host::isFile(host::windowsDir() + "\\" + std::string(kProfile))) {
    toolsDefinedSI = 0;
    toolsDefinedS = "0";
  } else {
    toolsDefinedS = host::readProfileString(kProfile, kSection, kCountKey);
    toolsDefinedSI = smallInt(toolsDefinedS);
  }
  for (int n = 1; n <= kToolSlots; ++n) {
    std::string file = host::readProfileString(kProfile, kSection, slotKey("Toolfile", n));
    // A slot without a path is left as it was, flag included, so a reload drops removed tools only
    // if the caller clears the flags first.
    if (file.empty()) continue;
    auto i = static_cast<std::size_t>(n - 1);
    toolFileAYS[i] = std::move(file);
    toolLabelAYS[i] = host::readProfileString(kProfile, kSection, slotKey("Toollabel", n));
    toolTypeAYS[i] = host::readProfileString(kProfile, kSection, slotKey("Tooltype", n));
    toolDefinedAYL[i] = true;
  }
}

bool ToolRegistry::registerToolLcm(ToolNew toolNewL, std::string_view toolFileS, std::string_view toolLabelS,
                                   std::string_view toolTypeS, std::int16_t buttonNumberSI) {
  // Slot 0 or 7 would index outside the arrays, so it is refused before anything changes.
  if (!validSlot(buttonNumberSI)) return false;
  auto i = static_cast<std::size_t>(buttonNumberSI - 1);
  // Kept in memory even when a write below fails.
  toolFileAYS[i] = std::string(toolFileS);
  toolLabelAYS[i] = std::string(toolLabelS);
  toolTypeAYS[i] = std::string(toolTypeS);
  if (toolNewL == ToolNew::Yes) {
    // A full count stays full rather than wrapping to a negative one.
    if (toolsDefinedSI < std::numeric_limits<std::int16_t>::max()) ++toolsDefinedSI;
    host::writeProfileString(kProfile, kSection, kCountKey, static_cast<long>(toolsDefinedSI));
  }
  if (!host::writeProfileString(kProfile, kSection, slotKey("Toolfile", buttonNumberSI), toolFileS)) return false;
  if (!host::writeProfileString(kProfile, kSection, slotKey("Toollabel", buttonNumberSI), toolLabelS)) return false;
  if (!host::writeProfileString(kProfile, kSection, slotKey("Tooltype", buttonNumberSI), toolTypeS)) return false;
  // Reached only after all three writes succeed, so a fresh slot stays undefined on failure, while
  // one already defined keeps its flag.
  toolDefinedAYL[i] = true;
  return true;
}

}  // namespace vantorix
