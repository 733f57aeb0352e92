// mktablabel OUT.DB LABEL...: writes the table of tab labels the add-on ships.
#include <cstdio>
#include <string>
#include <vector>

#include "tools-dev/mktablabel/tab_label_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mktablabel OUT.DB LABEL...\n");
    return 2;
  }
  const std::vector<std::string> labels(argv + 2, argv + argc);
  const std::string why = tools::mktablabel::writeTabLabelTable(argv[1], labels);
  if (!why.empty()) {
    std::fprintf(stderr, "mktablabel: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  return 0;
}
