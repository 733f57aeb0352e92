// mktablabel OUT.DB LABEL...: writes the table of tab labels the add-on ships.
// The table's update time is SOURCE_DATE_EPOCH when that is set, else a fixed time, so that a
// build gives the same bytes every time.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools-dev/mktablabel/tab_label_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mktablabel OUT.DB LABEL...\n");
    return 2;
  }
  std::uint32_t updateTime = tools::mktablabel::kFixedUpdateTime;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    const char* end = epoch + std::strlen(epoch);
    const auto [stop, ec] = std::from_chars(epoch, end, updateTime);
    // from_chars takes no sign and no blanks; a value past 2106 does not fit the header's field.
    if (ec != std::errc() || stop != end) {
      std::fprintf(stderr, "mktablabel: SOURCE_DATE_EPOCH=%s is not a time in seconds from 1970 to 2106\n", epoch);
      return 2;
    }
  }
  const std::vector<std::string> labels(argv + 2, argv + argc);
  const std::string why = tools::mktablabel::writeTabLabelTable(argv[1], labels, updateTime);
  if (!why.empty()) {
    std::fprintf(stderr, "mktablabel: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  return 0;
}
