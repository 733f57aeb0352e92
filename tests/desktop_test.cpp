// The desktop as a window system: one screen that the pointer aims at, one active window that
// keystrokes reach, a menu bar for each window, and dialogs that own the desktop while they wait.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/desktop/scene.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A small application window puts the about box over the toolbar.
constexpr const char* kAboutOverToolbar = R"(app-window 0 0 6000 3000
form "Form : A" design
open-toolbar
tab 3
press Info
)";

TEST(Screen, WhatTheAboutBoxCoversCannotBePointedAt) {
  auto run = testing::play(std::string(kAboutOverToolbar) + "press \"Previous Page\"\n");
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_NE(run.err.find("test.session:6: cannot point at \"Previous Page\": About covers it"), std::string::npos)
      << run.err;
  run = testing::play(std::string(kAboutOverToolbar) + "tab 2\n");
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_NE(run.err.find("cannot point at"), std::string::npos) << run.err;
}

TEST(Screen, APartlyCoveredButtonIsAimedAtWhatShowsOfIt) {
  // Close sticks out to the right of the about box: the press reaches the toolbar, which waits
  // on the about box and refuses it.
  auto run = testing::play(std::string(kAboutOverToolbar) + R"(press Close
expect toolbar open
press OK
press Close
expect toolbar closed
)");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_EQ(count(run.out, "refused \"VANTORIX\""), 1u) << run.out;
}

// Keystrokes go to the active window. After the zoom popup the toolbar is the active window, so
// the dispatch must make the design window active before it types or sends a command.
TEST(Activation, TheDispatchActivatesTheDesignWindowBeforeItSends) {
  const char* kinds[][2] = {{"form \"Form : A\" design", "Form : A"}, {"report \"Report : R\" design", "Report : R"}};
  for (const auto& k : kinds) {
    std::string title = k[1];
    EXPECT_SESSION_PASSES(std::string(k[0]) + R"(
open-toolbar
tab 3
popup dismiss
press ZoomButton
expect active VANTORIX
press "Save Form/Report"
expect sent keys "%fs" to ")" +
                          title + R"("
expect active ")" + title +
                          R"("
popup dismiss
press ZoomButton
expect active VANTORIX
press "Next Page"
expect sent menu 7453 to ")" +
                          title + R"("
expect active ")" + title +
                          R"("
)");
  }
}

TEST(Activation, TheZoomPopupMakesTheToolbarActiveOnlyForItsPress) {
  // A click on the toolbar after the popup leaves the design window active again.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
popup dismiss
press ZoomButton
expect active VANTORIX
raise "Form : A"
tab 2
expect active "Form : A"
press "Align Left"
expect sent menu 7205 to "Form : A"
)");
}

TEST(Activation, ClosingTheActiveWindowActivatesTheLastActiveDocument) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
form "Form : B" design
window "Form : B : pushButton"
open-toolbar
expect active "Form : B : pushButton"
raise "Form : A"
raise "Form : B"
close-window "Form : B"
expect active "Form : A"
close-window "Form : A"
expect active "Form : B : pushButton"
)");
}

TEST(Activation, ADialogHandsActivationBack) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
press "Deliver Form/Report"
expect active "Form : A"
menu "&Compile with Debug" checked
press "Deliver Form/Report"
expect active msgQuestion
answer No
expect active "Form : A"
expect dialog msgQuestion "" *
expect sent keys "%rd" to "Form : A"
expect sent keys "%rd" to "Form : A"
)");
}

// Each design window has its own bar; the host shows that of the document window activated last.
TEST(MenuBars, TheZoomCaptionFollowsTheBarShown) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
form "Form : B" design
raise "Form : A"
open-toolbar
tab 3
popup "400 %"
press ZoomButton
expect sent menu 7305 to "Form : A"
expect menu "400 %" checked "Form : A"
expect menu "400 %" unchecked "Form : B"
wait 1000
expect caption ZoomButton "400 %"
raise "Form : B"
wait 1000
expect caption ZoomButton "Zoom"
raise "Form : A"
wait 1000
expect caption ZoomButton "400 %"
close-window "Form : A"
close-window "Form : B"
wait 1000
expect caption ZoomButton "Zoom"
menu "50 %" checked
wait 1000
expect caption ZoomButton "50 %"
)");
}

TEST(MenuBars, AMenuActionAndItsAcceleratorRunOneCommand) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
menu "&Compile with Debug" checked "Form : A"
open-toolbar
tab 3
answer Yes
press "Deliver Form/Report"
expect dialog msgQuestion "" *
expect sent keys "%pc" to "Form : A"
expect sent keys "%rd" to "Form : A"
expect menu "&Compile with Debug" unchecked "Form : A"
press "Deliver Form/Report"
expect sent keys "%rd" to "Form : A"
expect none dialog
popup "25 %"
press ZoomButton
expect menu "25 %" checked
popup "100 %"
press ZoomButton
expect menu "25 %" unchecked
expect menu "100 %" checked
)");
}

TEST(MenuBars, KeysThatNameNoAcceleratorDoNothing) {
  // A method editor's bar holds no designer menus: the keys reach it and change nothing.
  auto run = testing::play(R"(form "Form : A" design
window "Form : A : pushButton"
menu "&Compile with Debug" checked
open-toolbar
tab 3
answer Yes
press "Deliver Form/Report"
expect dialog msgQuestion "" *
expect sent keys "%pc" to active
expect sent keys "%rd" to active
expect menu "&Compile with Debug" checked
)");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("sent keys \"%pc\" to active in \"Form : A : pushButton\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("design \""), std::string::npos) << run.out;
}

TEST(MenuBars, SaveCompileAndDeliverAreCarriedOutByTheDesigner) {
  auto run = testing::play(R"(form "Form : A" design
compile-info 1 2 3
compile-info 4 5 6
open-toolbar
tab 3
press "Compile Form"
expect dialog msgInfo "Compile Information" "CODE                  : 1 KB\nSYMBOL TABLE : 2 KB\nDATA                   : 3 KB"
press "Compile Form"
expect dialog msgInfo "Compile Information" "CODE                  : 4 KB\nSYMBOL TABLE : 5 KB\nDATA                   : 6 KB"
window "Project Viewer"
press "Compile Form"
expect dialog msgInfo "Compile Information" "CODE                  : 4 KB\nSYMBOL TABLE : 5 KB\nDATA                   : 6 KB"
close-window "Project Viewer"
press "Save Form/Report"
press "Deliver Form/Report"
)");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  for (const char* command : {"Compile", "Save", "Deliver"})
    EXPECT_NE(run.out.find("design window=\"Form : A\" command=\"" + std::string(command) + "\""), std::string::npos)
        << command << "\n"
        << run.out;
  EXPECT_EQ(count(run.out, "command=\"Compile\""), 2u) << run.out;
}

// Dialogs without a queued answer stay open; the lines that follow run inside them.
TEST(Dialogs, AnUnansweredDialogStaysOpenAndOwnsTheDesktop) {
  auto run = testing::play(R"(form "Form : A" design
form "Form : B" design
menu "&Compile with Debug" checked "Form : B"
open-toolbar
tab 3
hover Info
press "Deliver Form/Report"
expect dialog msgQuestion "" *
expect active msgQuestion
hover Close
expect status "Deliver Form/Report"
press Close
raise "Form : A"
expect active msgQuestion
wait 600
expect toolbar open
answer Yes
expect sent keys "%pc" to "Form : B"
expect sent keys "%rd" to "Form : B"
expect active "Form : B"
)");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_EQ(count(run.out, "refused \"VANTORIX\""), 1u) << run.out;
  EXPECT_EQ(count(run.out, "refused \"Form : A\""), 1u) << run.out;
  EXPECT_NE(run.out.find("answer msgQuestion -> \"Yes\""), std::string::npos) << run.out;
}

// The page is told each open dialog's kind by the name sessions use for it.
TEST(Dialogs, TheDesktopPageNamesADialogByItsKind) {
  app::SessionOptions o;
  std::vector<std::string> kinds;
  o.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    if (line.words[0].text != "expect") return;
    auto scene = nlohmann::json::parse(app::sceneJson(h, {}));
    for (const auto& w : scene["windows"])
      if (w.contains("dialog")) kinds.push_back(w["dialog"]["kind"].get<std::string>());
  };
  auto run = testing::play(R"(form "Form : A" design
menu "&Compile with Debug" checked "Form : A"
open-toolbar
tab 3
press "Deliver Form/Report"
expect active msgQuestion
answer No
tab 4
right-click ToolButton1
expect active Browse
browse cancel
)",
                           o);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(kinds, (std::vector<std::string>{"msgQuestion", "fileBrowser"}));
}

TEST(Dialogs, APressOfItsButtonAnswersIt) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
menu "&Compile with Debug" checked
open-toolbar
tab 3
press "Deliver Form/Report"
press No
expect dialog msgQuestion "" *
expect sent keys "%rd" to "Form : A"
expect none sent
expect menu "&Compile with Debug" checked
)");
}

TEST(Dialogs, APopupListsItsItemsWithTheCheckedOneInBrackets) {
  auto run = testing::play(R"(form "Form : A" design
menu "50 %" checked
open-toolbar
tab 3
press ZoomButton
expect dialog popup "" "25 %, [50 %], 100 %, 200 %, 400 %"
popup "200 %"
expect sent menu 7304 to "Form : A"
)",
                           app::TranscriptFormat::Json);
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("\"items\":[{\"text\":\"25 %\",\"checked\":false},{\"text\":\"50 %\",\"checked\":true}"),
            std::string::npos)
      << run.out;
}

struct Stop {
  const char* what;
  const char* lines;
  const char* error;
};

TEST(Dialogs, WhatCannotHappenUnderADialogStopsTheRun) {
  const char* start = R"(form "Form : A" design
menu "&Compile with Debug" checked
open-toolbar
tab 3
press "Deliver Form/Report"
)";
  const Stop cases[] = {
      {"closing the toolbar", "close-toolbar\n",
       "test.session:6: cannot close VANTORIX: the msgQuestion dialog blocks it"},
      {"closing a window", "close-window \"Form : A\"\n", "test.session:6: cannot close \"Form : A\""},
      {"ending with it open", "wait 10\n", "test.session:6: the session ended with a msgQuestion dialog open"},
      {"an answer it cannot take", "answer Maybe\n", "test.session:6: a question box answers Yes or No"},
  };
  for (const auto& c : cases) {
    auto run = testing::play(std::string(start) + c.lines);
    EXPECT_EQ(run.code, 2) << c.what << "\n" << run.out;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << "\n" << run.err;
  }
}

TEST(Dialogs, ARefusedPressLeavesItsAnswerQueued) {
  // The tool button's file browser would have taken the browse answer: the refused press leaves
  // it for the right-click after the question is answered.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
menu "&Compile with Debug" checked
alias WORK C:\WORK
file C:\WORK\ORDERS.FSL
open-toolbar
tab 4
tab 3
press "Deliver Form/Report"
tab 4
browse cancel
answer No
tab 4
right-click ToolButton1
expect dialog msgQuestion "" *
expect dialog fileBrowser * *
)");
}

// A grouping makes an object of its own: centring it moves the members together.
TEST(Groups, AGroupIsAnObjectThatMovesAsAWhole) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
object "Form : A" Frame at 0 0 4000 2000
object "Form : A" A in Frame at 100 100 500 300
object "Form : A" B in Frame at 900 500 400 200
select "Form : A" A B
open-toolbar
tab 2
press "Group selected objects"
expect position "Form : A" Group1 100 100 1200 600
expect position "Form : A" A 0 0 500 300
expect position "Form : A" B 800 400 400 200
press "Center Horizontally"
press "Center Vertically"
expect position "Form : A" Group1 1400 700 1200 600
press "Ungroup selected object"
expect position "Form : A" A 1400 700 500 300
expect position "Form : A" B 2200 1100 400 200
select "Form : A" A B
press "Group selected objects"
expect position "Form : A" Group1 1400 700 1200 600
)");
}

// The tab strip's pointer and screen-update calls are host state, each recorded as it is made.
TEST(TabStripState, ArrowOverTheStripAndUpdatesDelayedAroundATabChange) {
  auto run = testing::play("open-toolbar\nhover Tab1_Active\nexpect pointer arrow\ntab-label 2\nexpect pointer arrow\n",
                           app::TranscriptFormat::Json);
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  // Into the strip and its first record, then into record 2 (the strip stays entered); the
  // label field's own text pointer is suppressed.
  EXPECT_EQ(count(run.out, "\"kind\":\"pointer\",\"shape\":\"arrow\""), 3u) << run.out;
  EXPECT_EQ(count(run.out, "\"shape\":\"ibeam\""), 0u) << run.out;
  // Tab 1 at the open and tab 2: each change delays the updates first and resumes them last.
  EXPECT_EQ(count(run.out, "\"kind\":\"updates\",\"delayed\":true"), 2u) << run.out;
  std::size_t delayed = run.out.rfind("\"delayed\":true"), resumed = run.out.rfind("\"delayed\":false");
  ASSERT_NE(resumed, std::string::npos);
  EXPECT_LT(delayed, run.out.find("\"kind\":\"dock\"", delayed)) << run.out;
  EXPECT_GT(resumed, run.out.rfind("\"kind\":\"shown\"")) << run.out;
}

// A person's hand in a design window: click, shift-click, a selection rectangle, a drag.
TEST(DesignHand, ClickRectangleAndDragActOnTheSelection) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
object "Form : A" B as field at 900 100 500 300
object "Form : A" C as text at 2000 2000 300 200
open-toolbar
tab 2
click-object "Form : A" A
click-object "Form : A" B shift
press "Align Top"
expect sent menu 7208 to "Form : A"
drag-object "Form : A" B 50 -20
expect position "Form : A" A 150 80 500 300
expect position "Form : A" B 950 80 500 300
expect position "Form : A" C 2000 2000 300 200
drag-select "Form : A" 1900 1900 1000 1000
drag-object "Form : A" C 100 100
expect position "Form : A" C 2100 2100 300 200
expect position "Form : A" A 150 80 500 300
click-object "Form : A" A
press "Center Vertically"
expect position "Form : A" A 150 2010 500 300
)");
  auto run =
      testing::play("form \"Form : A\" design\nobject \"Form : A\" A at 0 0 10 10\ndrag-object \"Form : A\" A 5 5\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("A is not selected"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vantorix
