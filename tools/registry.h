#pragma once
// The tool registry: six tool slots, loaded from VANTORIX.INI when the toolbar opens and written
// back to it one slot at a time. Variables of the tools box, alive while the toolbar is open.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorix {

inline constexpr int kToolSlots = 6;

// Whether a registration counts as a new tool, and so adds to "Toolcount".
enum class ToolNew { No, Yes };

class ToolRegistry {
 public:
  // Slot n (1 to 6) is element n - 1 of each array.
  std::array<std::string, kToolSlots> toolFileAYS;
  std::array<std::string, kToolSlots> toolLabelAYS;
  std::array<std::string, kToolSlots> toolTypeAYS;
  std::array<bool, kToolSlots> toolDefinedAYL{};
  std::int16_t toolsDefinedSI = 0;
  std::string toolsDefinedS;  // "Toolcount" as read at open; never updated afterwards

  void getToolSettingsXcm();
  // Stores the tool in slot buttonNumberSI and writes its keys; false at the first failed write.
  bool registerToolLcm(ToolNew toolNewL, std::string_view toolFileS, std::string_view toolLabelS,
                       std::string_view toolTypeS, std::int16_t buttonNumberSI);
};

// "Toolcount" as a 16-bit count: a whole decimal number with an optional sign. Blank text,
// anything else, and numbers beyond -32768..32767 give 0: such a value tells nothing about how
// many tools were defined, and 0 makes the next definition count as new and write a fresh count.
std::int16_t smallInt(std::string_view text);

}  // namespace vantorix
