// The toolbar window: docking to the application window, the timer, the status line, and
// refusing a change of directory.
#include <gtest/gtest.h>

#include "host/emu/host.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

TEST(Frame, OpensCollapsedAndFollowsTheApplicationWindow) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
expect dock 60 995 11880 230
expect timer VANTORIX running
app-window 500 400 8000 6000
wait 299
expect dock 60 995 11880 230
wait 1
expect dock 560 1395 7880 230
tab 4
expect dock 560 1000 7880 615
app-window 0 0 12000 9000
wait 300
expect dock 60 600 11880 615
)");
}

TEST(Frame, EveryTickDocksAgainEvenWhenNothingMoved) {
  auto run = testing::play("open-toolbar\nwait 3000\n", app::TranscriptFormat::Json);
  ASSERT_EQ(run.code, 0) << run.err;
  std::size_t docks = 0;
  for (std::size_t at = 0; (at = run.out.find("\"kind\":\"dock\"", at)) != std::string::npos; ++at) ++docks;
  // Two at the open (selecting tab 1, then the open step), one for each of ten ticks; the text
  // transcript folds the repeats.
  EXPECT_EQ(docks, 12u) << run.out;
  auto text = testing::play("open-toolbar\nwait 3000\n");
  EXPECT_EQ(text.out.find("dock", text.out.find("dock") + 1), std::string::npos) << text.out;
}

TEST(Frame, DirectoryChangesAreRefusedOthersPass) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
host-menu MenuChangingWork
expect toolbar open
host-menu MenuChangingPriv
expect toolbar open
host-menu 7205
expect toolbar open
)");
}

TEST(Frame, CloseStopsTheTimerAndNoTickFollows) {
  auto run = testing::play("open-toolbar\ntab 3\nclose-toolbar\nexpect toolbar closed\nwait 5000\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto closed = run.out.find("toolbar closed");
  ASSERT_NE(closed, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("timer VANTORIX stopped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("timer ZoomButton stopped"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("dock", closed), std::string::npos) << "a dock after the close:\n" << run.out;
}

TEST(Frame, StatusLineShowsTextUnchangedAndEmpties) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
expect status ""
tab 2
hover "Adjust Spacing - Horiz"
expect status "Adjust Spacing - Horiz"
hover Undo
expect status Undo
leave
expect status ""
)");
}

// Without seeMouseMove an inactive window would get no enter events, so no status texts.
TEST(Frame, StatusTextsArriveWhileADesignWindowIsActive) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
hover Info
expect status Info
)");
}

}  // namespace
}  // namespace vantorix

namespace vantorix {
namespace {

// The toolbar closed by the host while its Info handler still waits on the about box: the
// handler resumes on a closed form, its close of the about box fails quietly, and nothing is
// left running.
TEST(Frame, ClosingTheToolbarWhileInfoWaits) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
press Info
expect window About open
close-toolbar
expect toolbar closed
expect window About open
wait 1000
press OK
expect window About closed
expect timer VANTORIX stopped
)");
}

// While Info waits, the toolbar takes no input: its Close and a second Info are refused, and its
// docking timer goes on.
TEST(Frame, AToolbarWaitingOnTheAboutBoxRefusesClicks) {
  auto run = testing::play(R"(form "Form : A" design
open-toolbar
tab 3
press Info
press Close
press Info
tab 2
expect toolbar open
expect tab 3
app-window 300 0 12000 9000
wait 300
expect dock 360 600 11880 615
press OK
expect window About closed
press Close
expect toolbar closed
)");
  EXPECT_EQ(run.code, 0) << run.err << run.out;
  std::size_t refused = 0;
  for (std::size_t at = run.out.find("refused \"VANTORIX\""); at != std::string::npos;
       at = run.out.find("refused \"VANTORIX\"", at + 1))
    ++refused;
  EXPECT_EQ(refused, 3u) << run.out;
  EXPECT_EQ(run.out.find("window \"About\" open"), run.out.rfind("window \"About\" open")) << "one about box only";
}

}  // namespace
}  // namespace vantorix

namespace vantorix {
namespace {

struct TimerCase {
  const char* session;
  int code;
  const char* err;  // what stderr must hold; "" for nothing
};

// The toolbar has two timers, named by their objects; any other name stops the run, with the
// toolbar open or closed.
TEST(Frame, TimerExpectationsTakeOnlyTheToolbarsTwoTimers) {
  const TimerCase cases[] = {
      {"open-toolbar\nexpect timer NoSuchThing stopped\n", 2, "test.session:2: the toolbar has no timer NoSuchThing"},
      {"open-toolbar\nclose-toolbar\nexpect timer NoSuchThing stopped\n", 2,
       "test.session:3: the toolbar has no timer NoSuchThing"},
      {"expect timer NoSuchThing stopped\n", 2, "test.session:1: the toolbar has no timer"},
      // An object of the toolbar, but not one with a timer.
      {"open-toolbar\nexpect timer StatusBar stopped\n", 2, "test.session:2: the toolbar has no timer StatusBar"},
      {"open-toolbar\ntab 3\nexpect timer vantorix running\nexpect timer ZOOMBUTTON running\nclose-toolbar\n"
       "expect timer vantorix stopped\nexpect timer ZOOMBUTTON stopped\n",
       0, ""},
      {"expect timer VANTORIX running\n", 1, "test.session:1: expected timer VANTORIX running, got stopped"},
  };
  for (const auto& c : cases) {
    auto run = testing::play(c.session);
    EXPECT_EQ(run.code, c.code) << c.session << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.session << "\nstderr: " << run.err;
  }
}

// Once the toolbar has closed, a timer reads as the toolbar's own steps left it. A close step
// that forgot to stop the docking timer leaves it recorded as running, although the host dropped
// it with the window.
TEST(Frame, AClosedToolbarsTimerReadsAsTheToolbarLeftIt) {
  for (bool forgets : {false, true}) {
    app::SessionOptions options;
    options.afterLine = [forgets](const app::SessionLine& line, host::emu::Host& h) {
      if (!forgets || line.words[0].text != "open-toolbar") return;
      if (host::emu::Window* t = h.desktop().find("VANTORIX"))
        t->form->handlers[static_cast<std::size_t>(host::EventKind::Close)] = {};
    };
    auto run = testing::play("open-toolbar\nclose-toolbar\nexpect timer VANTORIX stopped\n", options);
    SCOPED_TRACE(forgets ? "the close step forgets the timer" : "the close step stops it");
    EXPECT_EQ(run.code, forgets ? 1 : 0) << run.err << run.out;
    if (forgets) {
      EXPECT_NE(run.err.find("test.session:3: expected timer VANTORIX stopped, got running"), std::string::npos)
          << run.err;
    }
  }
}

// The text transcript folds docks that leave the toolbar where it stood, but a toolbar opened
// again shows where it docked, also when that is where the last one stood.
TEST(Frame, EachOpeningShowsItsFirstDock) {
  auto run = testing::play("open-toolbar\nclose-toolbar\nopen-toolbar\nwait 600\n");
  ASSERT_EQ(run.code, 0) << run.err;
  auto second = run.out.find("toolbar open", run.out.find("toolbar closed"));
  ASSERT_NE(second, std::string::npos) << run.out;
  auto dock = run.out.find("dock 60 995 11880 230", second);
  EXPECT_NE(dock, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("dock", dock + 1), std::string::npos) << "the ticks repeat it:\n" << run.out;
}

}  // namespace
}  // namespace vantorix
