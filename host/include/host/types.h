#pragma once
// Basic vocabulary of the host: twips, colours, constants, the one error type.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

using Twips = std::int32_t;  // 1/1440 inch; the host's LongInt

// A call into the host that fails raises this; callers catch it where failure is to be ignored.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~HostError() override;  // defined in the host, so every module catches the same type
};

// Colours as 0xRRGGBB; Transparent means "no fill".
using Color = std::uint32_t;
inline constexpr Color Black = 0x000000;
inline constexpr Color White = 0xFFFFFF;
inline constexpr Color LightGray = 0xC0C0C0;
inline constexpr Color DarkGray = 0x808080;
inline constexpr Color DarkBlue = 0x000080;
inline constexpr Color Blue = 0x0000FF;
inline constexpr Color Red = 0xFF0000;
inline constexpr Color Transparent = 0xFF000000;

// The name the host gives a colour ("DarkBlue"), or its #RRGGBB text.
std::string colorName(Color c);

// Error code that refuses an event.
inline constexpr int userError = 1;
inline constexpr int UserError = userError;

// Menu-choice attribute flags.
inline constexpr int MenuChecked = 0x0008;
inline constexpr int MenuEnabled = 0x0001;

enum class MouseShape { Arrow, IBeam, Wait, Cross };
inline constexpr MouseShape MouseArrow = MouseShape::Arrow;

}  // namespace host
