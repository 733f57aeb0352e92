#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools::mktablabel {

inline constexpr int kLabelBytes = 20;  // width of the TabLabel field
inline constexpr int kCodePage = 1252;

// Writes OUT as a Paradox table with the one alpha field "TabLabel" holding LABELS (UTF-8)
// in order, then reads it back to make sure it says exactly that. Each label must be
// non-empty and fit the field in code page 1252. The table is written beside OUT and renamed
// into place, so a failure leaves no table behind. Returns what went wrong, or "" on success.
std::string writeTabLabelTable(const std::filesystem::path& out, const std::vector<std::string>& labels);

}  // namespace tools::mktablabel
