// The tab strip: selecting a tab reshapes the toolbar; the labels come from the tab label table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "session_fixture.h"

namespace vantorix {
namespace {

TEST(TabStrip, OpensOnTabOneCollapsedWithEveryBoxHidden) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
expect tab 1
expect hidden tabBox1
expect hidden tabBox2
expect hidden tabBox3
expect hidden tabBox4
expect at tab1 0 0
expect at StatusBar 3689 40
expect dock 60 995 11880 230
expect timer ZoomButton stopped
)");
}

struct TabCase {
  int tab;
  const char* shownBox;
  const char* zoomTimer;
};

class TabChange : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabChange, ShowsItsBoxMovesStripAndStatusAndExpands) {
  const TabCase& c = GetParam();
  std::string s = "open-toolbar\ntab " + std::to_string(c.tab) + "\nexpect tab " + std::to_string(c.tab) +
                  "\nexpect visible " + c.shownBox + "\nexpect hidden tabBox1\nexpect at tab1 15 405\n" +
                  "expect at StatusBar 3689 450\nexpect dock 60 600 11880 615\nexpect timer ZoomButton " + c.zoomTimer +
                  "\n";
  for (const char* box : {"tabBox2", "tabBox3", "tabBox4"})
    if (std::string(box) != c.shownBox) s += std::string("expect hidden ") + box + "\n";
  // The label text of a tab is as good as its picture.
  std::string byLabel = s;
  byLabel.replace(byLabel.find("tab " + std::to_string(c.tab)), 5, "tab-label " + std::to_string(c.tab));
  EXPECT_SESSION_PASSES(s);
  EXPECT_SESSION_PASSES(byLabel);
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabChange,
                         ::testing::Values(TabCase{2, "tabBox2", "stopped"}, TabCase{3, "tabBox3", "running"},
                                           TabCase{4, "tabBox4", "stopped"}),
                         [](const auto& info) { return "Tab" + std::to_string(info.param.tab); });

TEST(TabStrip, FromTabTwoToFourAndBackToOne) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
tab 2
tab 4
expect hidden tabBox2
expect visible tabBox4
expect dock 60 600 11880 615
tab 3
expect timer ZoomButton running
tab 1
expect hidden tabBox3
expect timer ZoomButton stopped
expect at tab1 0 0
expect at StatusBar 3689 40
expect dock 60 995 11880 230
)");
}

TEST(TabStrip, ClickingTheSelectedTabChangesNothing) {
  auto before = testing::play("open-toolbar\ntab 2\n");
  ASSERT_EQ(before.code, 0) << before.err;
  for (const char* click : {"tab 2", "tab-label 2"}) {
    auto after = testing::play(std::string("open-toolbar\ntab 2\n") + click + "\nexpect tab 2\n");
    ASSERT_EQ(after.code, 0) << after.err;
    // The click adds nothing to the transcript: no dock, no show or hide, no timer.
    EXPECT_EQ(after.out, before.out) << click;
  }
}

TEST(TabStrip, LabelsComeFromTheShippedTable) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
expect none dialog
)");
  auto run = testing::play("open-toolbar\n", app::TranscriptFormat::Json);
  EXPECT_EQ(run.out.find("errorShow"), std::string::npos) << run.out;
}

struct BadTable {
  const char* what;
  const char* setUp;      // session lines that spoil the table
  const char* reasonHas;  // what the host's error box says
};

TEST(TabStrip, ABadTableStillGivesFourWorkingTabsAndSaysOnceWhatWasWrong) {
  const BadTable cases[] = {
      {"missing", "delete C:\\VANTORIX\\TABLABEL.DB\n", "TABLABEL.DB"},
      {"garbage", "file C:\\VANTORIX\\TABLABEL.DB \"this is not a table at all, not even close\"\n", "TABLABEL"},
      {"empty", "file C:\\VANTORIX\\TABLABEL.DB\n", "TABLABEL"},
  };
  for (const auto& c : cases) {
    std::string s = std::string(c.setUp) + R"(open-toolbar
expect dialog errorShow * *
expect none dialog
tab 2
expect visible tabBox2
tab 3
expect visible tabBox3
tab 4
expect visible tabBox4
tab 1
expect tab 1
)";
    auto run = testing::play(s, app::TranscriptFormat::Json);
    EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err;
    auto box = run.out.find("\"dialog\":\"errorShow\"");
    ASSERT_NE(box, std::string::npos) << c.what;
    EXPECT_NE(run.out.find(c.reasonHas, box), std::string::npos) << c.what << "\n" << run.out;
    EXPECT_EQ(run.out.find("\"dialog\":\"errorShow\"", box + 1), std::string::npos) << "said twice: " << c.what;
  }
}

}  // namespace
}  // namespace vantorix
