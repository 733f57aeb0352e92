// The names a newcomer reads: `vantorix names` and the README's table are one.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <string>

namespace {

std::string output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(Names, TheReadmeHoldsTheTableTheProgramPrints) {
  std::ifstream in(VTB_SOURCE_DIR "/README.md");
  std::string readme((std::istreambuf_iterator<char>(in)), {});
  auto from = readme.find("<!-- names -->\n"), to = readme.find("<!-- /names -->");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string held = readme.substr(from + 15, to - from - 15);
  std::string printed = output(std::string(VTB_PROGRAM) + " names markdown");
  EXPECT_EQ(held, printed) << "refresh the README's table with `vantorix names markdown`";
  // What a newcomer looks for is there, with what it sends.
  for (const char* row : {"| `Align Centre` | button | menu 7207 |", "| `Adjust Spacing - Horiz` | button | menu 7223 |",
                          "| `Ungroup selected object` |", "| `Save Form/Report` | button | keys %fs |"})
    EXPECT_NE(printed.find(row), std::string::npos) << row;
}

}  // namespace
