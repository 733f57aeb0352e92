#pragma once
// Every object of the about form, as tables: one per container, rows in stacking order.
#include <span>
#include <string_view>

#include "host/layout.h"

namespace vantorix::about::layout {

inline constexpr host::Twips kPageWidth = 5294;
inline constexpr host::Twips kPageHeight = 2880;

// Six lines joined by CR LF, with none after the last.
inline constexpr std::string_view kAboutText =
    "V A N T O R I X   T O O L B A R\r\n"
    "v1.1\r\n"
    "\r\n"
    "The vantorix team\r\n"
    "vantorix@example.org\r\n"
    "Questions, comments, smart remarks welcome!";

std::span<const host::ObjectSpec> page();
// The font of each line of the about text, in order.
std::span<const host::Font> aboutLineFonts();

}  // namespace vantorix::about::layout
