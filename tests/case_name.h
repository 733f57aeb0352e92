#pragma once
// Names for the cases of parameterised suites, so that a failure says which row it came from.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace vantorix::testing {

// A description as one name, its words run together: "a report in run mode" gives
// "AReportInRunMode", "the host's statistics" gives "TheHostsStatistics", "Com&pile, no" gives
// "ComPileNo".
inline std::string caseName(std::string_view what) {
  std::string out;
  bool start = true;
  for (char c : what) {
    if (c == '\'') continue;  // inside a word
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return out;
}

// The name generator for suites whose cases describe themselves in a member `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.what);
  }
};

}  // namespace vantorix::testing
