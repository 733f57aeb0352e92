#pragma once
// Every object of the toolbar form, as tables: one per container, rows in stacking order.
#include <span>

#include "host/layout.h"

namespace vantorix::layout {

inline constexpr host::Twips kFormWidth = 9615;  // until the first dock
inline constexpr host::Twips kFormHeight = 720;
inline constexpr host::Twips kPageWidth = 15404;
inline constexpr host::Twips kPageHeight = 726;

std::span<const host::ObjectSpec> page();
std::span<const host::ObjectSpec> tabBox2();
std::span<const host::ObjectSpec> tabBox3();
std::span<const host::ObjectSpec> tabBox4();
std::span<const host::ObjectSpec> tabRecord();

// The tab label table and the labels shown where it gives none.
inline constexpr std::string_view kTabLabelTable = ":VTB:TABLABEL.DB";
std::span<const std::string_view> builtInTabLabels();

}  // namespace vantorix::layout
