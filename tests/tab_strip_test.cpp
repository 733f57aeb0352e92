// The tab strip: selecting a tab reshapes the toolbar; the labels come from the tab label table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/emu/access.h"
#include "host/emu/host.h"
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

void PrintTo(const TabCase& c, std::ostream* os) { *os << "tab " << c.tab; }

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
  // The effects alone: the transcript's echo of each line and its summary are no effects.
  auto effects = [](const std::string& out) {
    std::string kept;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[", 0) == 0) kept += line + "\n";
    return kept;
  };
  auto before = testing::play("open-toolbar\ntab 2\n");
  ASSERT_EQ(before.code, 0) << before.err;
  for (const char* click : {"tab 2", "tab-label 2"}) {
    auto after = testing::play(std::string("open-toolbar\ntab 2\n") + click + "\nexpect tab 2\n");
    ASSERT_EQ(after.code, 0) << after.err;
    // The click adds nothing to the transcript: no dock, no show or hide, no timer.
    EXPECT_EQ(effects(after.out), effects(before.out)) << click;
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
  // Each reason names the table as the toolbar names it, whatever was wrong with it.
  const BadTable cases[] = {
      {"missing", "delete C:\\VANTORIX\\TABLABEL.DB\n", "\"Table :VTB:TABLABEL.DB: "},
      {"garbage", "file C:\\VANTORIX\\TABLABEL.DB \"this is not a table at all, not even close\"\n",
       "\"Table :VTB:TABLABEL.DB: "},
      {"empty", "file C:\\VANTORIX\\TABLABEL.DB\n", "\"Table :VTB:TABLABEL.DB: "},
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

// Visible as a person sees it: the buttons of a hidden tab box are hidden, whatever their own flag.
TEST(TabStrip, WhatAHiddenTabBoxHoldsIsHidden) {
  struct Seen {
    int tab;
    const char* object;
    bool visible;
  };
  const Seen cases[] = {
      {1, "ToolButton1", false}, {1, "\"Align Left\"", false}, {1, "ZoomButton", false},  {1, "StatusBar", true},
      {1, "tab1", true},         {2, "\"Align Left\"", true},  {2, "ToolButton1", false}, {3, "ZoomButton", true},
      {3, "Info", true},         {4, "ToolButton1", true},     {4, "ZoomButton", false},
  };
  for (const auto& c : cases) {
    std::string s = "open-toolbar\ntab " + std::to_string(c.tab) + "\n";
    SCOPED_TRACE(s + c.object);
    EXPECT_SESSION_PASSES(s + "expect " + (c.visible ? "visible " : "hidden ") + c.object + "\n");
    auto wrong = testing::play(s + "expect " + (c.visible ? "hidden " : "visible ") + c.object + "\n");
    EXPECT_EQ(wrong.code, 1) << wrong.err;
    EXPECT_NE(wrong.err.find(std::string("got ") + (c.visible ? "visible" : "hidden")), std::string::npos) << wrong.err;
  }
}

// Every record holds objects of the same names: a bare name is the first record's, and the label
// the transcript prints ("Tab1_Active of tab record 2") is that record's, in actions and
// expectations alike.
TEST(TabStrip, AnObjectOfARecordIsNamedAsTheTranscriptNamesIt) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
tab 2
expect visible "Tab1_Active of tab record 2"
expect hidden "Tab1_Inactive of tab record 2"
expect hidden Tab1_Active
expect visible "tab1_inactive OF TAB RECORD 1"
press "Tab1_Inactive of tab record 4"
expect tab 4
expect visible tabBox4
press "TabLabel1 of tab record 3"
expect tab 3
expect at "Tab1_Active of tab record 3" 36 6
)");
  for (const char* name : {"\"Tab1_Active of tab record 5\"", "\"Tab1_Active of tab record 0\"",
                           "\"Tab1_Active of no record 2\"", "\"Nothing of tab record 2\""}) {
    auto r = testing::play(std::string("open-toolbar\npress ") + name + "\n");
    EXPECT_EQ(r.code, 2) << name << r.err;
    EXPECT_NE(r.err.find("test.session:2: no object"), std::string::npos) << name << r.err;
  }
}

// name() is an object's own name: the copy in the second record is "Tab1_Active", as in the first;
// only the transcript's label says which record.
TEST(TabStrip, ACopyInARecordIsCalledByItsOwnName) {
  std::vector<std::string> names, labels;
  app::SessionOptions options;
  options.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    if (line.words[0].text != "open-toolbar") return;
    host::emu::Window* t = h.desktop().find("VANTORIX");
    host::emu::Node* strip = t ? h.findObject(*t, "tab1") : nullptr;
    if (!strip || strip->children.size() < 2) return;
    for (host::emu::Node* n :
         {strip->children[1]->child("Tab1_Active"), h.findObject(*t, "ZoomButton"), t->form.get()}) {
      names.push_back(host::emu::Access::object(t->id, n->id).name());
      labels.push_back(host::emu::objectName(*t, *n));
    }
  };
  auto run = testing::play("open-toolbar\n", options);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(names, (std::vector<std::string>{"Tab1_Active", "ZoomButton", "VANTORIX"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Tab1_Active of tab record 2", "ZoomButton", "VANTORIX"}));
}

// A strip of twelve records (more than the built toolbar has): record 12 opens tab box 1, by the
// first digit of its number, and expands the toolbar; the docking timer docks by the whole record
// number, so the next tick keeps it expanded.
TEST(TabStrip, TheDockingTimerDocksByTheWholeRecordNumber) {
  std::vector<host::ObjectSpec> page;
  host::RecordBinding twelve;
  host::FormDefinition definition{};
  std::vector<host::emu::Rect> docked;
  bool boxShown = false;
  app::SessionOptions options;
  options.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    if (line.words[0].text != "open-toolbar") return;
    host::emu::Window* built = h.desktop().find("VANTORIX");
    if (!built || !built->def) return;
    definition = *built->def;
    page.assign(definition.page.begin(), definition.page.end());
    for (auto& spec : page)
      if (spec.binding) {
        twelve = *spec.binding;
        twelve.records = 12;
        spec.binding = &twelve;
      }
    definition.page = page;
    std::shared_ptr<void> module = built->module;
    h.closeWindow(*built);
    host::emu::Window* w = h.forms().openDefinition(definition, ":VTB:VANTORIX", module);
    if (!w) return;
    host::emu::Node* strip = h.findObject(*w, "tab1");
    if (!strip || strip->children.size() != 12) return;
    h.send(*w, *strip->children[11]->child("Tab1_Inactive"), host::EventKind::MouseClick);
    docked.push_back(w->pos);
    h.loop().advance(300);
    docked.push_back(w->pos);
    boxShown = host::emu::shownWithContainers(*h.findObject(*w, "tabBox1"));
  };
  auto run = testing::play("open-toolbar\n", options);
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  ASSERT_EQ(docked.size(), 2u) << run.out;
  EXPECT_EQ(docked[0], (host::emu::Rect{60, 600, 11880, 615}));
  EXPECT_EQ(docked[1], docked[0]) << "the tick collapsed it";
  EXPECT_TRUE(boxShown);
}

}  // namespace
}  // namespace vantorix
