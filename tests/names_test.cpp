// The names a newcomer reads: `vantorix names` and the README's table are one, and so are the
// README's menu numbers and the host's table of them.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/emu/menu_bar.h"
#include "host/menus.h"
#include "temp_dir.h"

namespace {

using vantorix::testing::TempDir;

std::string readme() {
  std::ifstream in(VTB_SOURCE_DIR "/README.md");
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text between <!-- NAME --> and <!-- /NAME --> in the README.
std::string readmeSection(const std::string& name) {
  std::string text = readme(), open = "<!-- " + name + " -->\n", close = "<!-- /" + name + " -->";
  auto from = text.find(open), to = text.find(close);
  if (from == std::string::npos || to == std::string::npos || to < from) return "(no section " + name + ")";
  return text.substr(from + open.size(), to - from - open.size());
}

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
  std::string held = readmeSection("names");
  std::string printed = output(std::string(VTB_PROGRAM) + " names markdown");
  EXPECT_EQ(held, printed) << "refresh the README's table with `vantorix names markdown`";
  // What a newcomer looks for is there, with what it sends.
  for (const char* row :
       {"| `Align Centre` | button | menu 7207 |", "| `Adjust Spacing - Horiz` | button | menu 7223 |",
        "| `Ungroup selected object` |", "| `Save Form/Report` | button | keys %fs |"})
    EXPECT_NE(printed.find(row), std::string::npos) << row;
}

// The session the README shows as a first example plays, and every expectation in it holds.
TEST(Names, TheReadmesShortSessionPasses) {
  std::string text = readme(), open = "A short one:\n\n```\n";
  auto from = text.find(open);
  ASSERT_NE(from, std::string::npos) << "the README's short session";
  from += open.size();
  std::string session = text.substr(from, text.find("```", from) - from);
  ASSERT_NE(session.find("expect sent menu 7205"), std::string::npos) << session;
  TempDir dir("vtb-readme");
  std::ofstream(dir.path() / "short.session") << session;
  std::string out = output("'" + std::string(VTB_PROGRAM) + "' run '" + (dir.path() / "short.session").string() + "'");
  EXPECT_NE(out.find("2 expectations held"), std::string::npos) << out;
}

// Sessions speak menu numbers; the README's table of them is the host's, row for row.
TEST(Names, TheReadmesMenuNumbersAreTheHosts) {
  std::string expected = "| constant | number |\n|---|---|\n";
  for (const auto& c : host::kMenuConstants)
    expected += "| `" + std::string(c.name) + "` | " + std::to_string(c.value) + " |\n";
  EXPECT_EQ(readmeSection("menus"), expected);
  // The numbers the toolbar's buttons are known by, spelled here as the host gives them.
  for (const char* row :
       {"| `MenuEditUndo` | 150 |", "| `MenuAlignLeft` | 7205 |", "| `MenuSpaceHorz` | 7223 |",
        "| `MenuPropertiesZoom400` | 7305 |", "| `MenuFormPagePrevious` | 7454 |", "| `MenuChangingWork` | 9001 |"})
    EXPECT_NE(expected.find(row), std::string::npos) << row;
}

// The host guide's table of the designer's menus names, for each menu, the numbers its choices run
// and no others.
TEST(Names, TheHostGuidesMenuTableIsTheDesignersMenus) {
  std::ifstream in(VTB_SOURCE_DIR "/docs/host.md");
  std::string guide((std::istreambuf_iterator<char>(in)), {});
  for (const auto& menu : host::emu::designerMenus()) {
    SCOPED_TRACE(menu.label);
    std::string open = "| " + std::string(menu.label) + " | ";
    auto at = guide.find(open);
    ASSERT_NE(at, std::string::npos) << "no row for the menu";
    std::string row = guide.substr(at, guide.find('\n', at) - at);
    std::vector<int> told, held;
    std::regex number(R"(\((\d+)[,)])");
    for (auto m = std::sregex_iterator(row.begin(), row.end(), number); m != std::sregex_iterator(); ++m)
      told.push_back(std::stoi((*m)[1]));
    for (const auto& item : menu.items) held.push_back(item.action);
    EXPECT_EQ(told, held) << row;
  }
}

}  // namespace
