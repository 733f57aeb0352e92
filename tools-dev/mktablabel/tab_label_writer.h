#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools::mktablabel {

inline constexpr int kLabelBytes = 20;  // width of the TabLabel field
inline constexpr int kCodePage = 1252;
// The update time a table gets when the build names none (SOURCE_DATE_EPOCH unset):
// 2000-01-01 00:00:00 UTC, so that the same labels always give the same bytes.
inline constexpr std::uint32_t kFixedUpdateTime = 946'684'800;

// Writes OUT as a Paradox table with the one alpha field "TabLabel" holding LABELS (UTF-8)
// in order, then reads it back to make sure it says exactly that. Each label must be
// non-empty and fit the field in code page 1252. The table is written beside OUT and renamed
// into place, so a failure leaves no table behind. Returns what went wrong, or "" on success.
// The header's update time is UPDATETIME (seconds since 1970) and no byte depends on the run,
// so equal arguments give equal files.
std::string writeTabLabelTable(const std::filesystem::path& out, const std::vector<std::string>& labels,
                               std::uint32_t updateTime = kFixedUpdateTime);

}  // namespace tools::mktablabel
