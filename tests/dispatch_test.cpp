// Which window a command reaches: the lookup of the topmost design window and the two senders.
#include <gtest/gtest.h>

#include "case_name.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

// Table-driven tests in which each row carries a whole scripted desktop session. The script opens
// windows, presses toolbar buttons and states its own expectations, so the C++ side plays it and
// checks only the exit code. Windows are listed bottom to top: a later "form" or "window" line
// covers the earlier ones until "raise" changes the order. A new scenario therefore needs just a
// new row in the table.
struct Case {
  // Labels the row in failure output. A bare pointer is enough because the rows hold string
  // literals, which live as long as the program.
  const char* what;
  const char* session;
};

// Every case ends with "expect none sent": nothing went out beyond what it expects.
const Case kCases[] = {
    {"a design form on top is activated and gets the menu action",
     R"(form "Form : A" design
form Back design
raise "Form : A"
open-toolbar
tab 2
press "Align Left"
expect sent menu 7205 to "Form : A"
expect none sent
)"},
    {"a design report on top is brought to the top and gets the action and the keys",
     R"(report "Report : R" design
open-toolbar
tab 2
press "Align Right"
expect sent menu 7206 to "Report : R"
tab 3
press "Save Form/Report"
expect sent keys "%fs" to "Report : R"
expect none sent
)"},
    {"a form in run mode on top: nothing is sent",
     R"(form "Form : A" design
form "Orders" run
open-toolbar
tab 2
press "Align Left"
tab 3
press "Save Form/Report"
expect none sent
)"},
    {"a report in run mode on top: nothing is sent",
     R"(report "Report : R" run
open-toolbar
tab 3
press "Next Page"
press "Save Form/Report"
expect none sent
)"},
    {"Project Viewer on top: not even the save keys",
     R"(form "Form : A" design
window "Project Viewer"
open-toolbar
tab 3
press "Save Form/Report"
press "Previous Page"
expect none sent
)"},
    {"an empty desktop: nothing is sent",
     R"(open-toolbar
tab 2
press Undo
tab 3
press "Save Form/Report"
press "Next Page"
expect none sent
)"},
    {"a method editor on top: the four listed keystrokes go to the active window, %pp and menu actions are dropped",
     R"(form "Form : A" design
window "Form : A : pushButton"
menu "&Compile with Debug" checked
menu "Com&pile with Debug" checked
open-toolbar
tab 3
press "Save Form/Report"
expect sent keys "%fs" to active
press "Compile Form"
expect sent keys "%rl" to active
answer Yes
answer Yes
press "Deliver Form/Report"
expect sent keys "%pc" to active
expect sent keys "%rd" to active
press "Next Page"
tab 2
press "Align Left"
expect none sent
)"},
    {"rulers and designer properties are handed over with no design window at all",
     R"(open-toolbar
tab 3
press "Show/Hide Horizontal Ruler"
press "Show/Hide Vertical Ruler"
press "Designer Properties"
expect sent menu 7309 to none
expect sent menu 7310 to none
expect sent menu 7329 to none
expect none sent
)"},
    {"a title that is both form and report is taken as the form",
     R"(report "Same" design
form "Same" design
open-toolbar
tab 2
press "Send to Back"
expect sent menu 7204 to Same
expect window Same open
expect none sent
)"},
    {"each press goes to the window on top at that press",
     R"(form "Form : A" design
form "Form : B" design
open-toolbar
tab 2
press "Align Top"
expect sent menu 7208 to "Form : B"
raise "Form : A"
press "Align Top"
expect sent menu 7208 to "Form : A"
expect none sent
)"},
    {"the toolbar's own activation for the zoom popup does not make it the target",
     R"(form "Form : A" design
open-toolbar
tab 3
popup "400 %"
press ZoomButton
expect sent menu 7305 to "Form : A"
expect none sent
)"},
};

// The leading :: is needed: inside vantorix, plain "testing" finds vantorix::testing, which holds
// play, and not gtest's namespace.
class Dispatch : public ::testing::TestWithParam<Case> {};

// A non-zero code fails the row, and the message then adds the session's error text and output,
// since the code alone does not tell which script line went wrong.
TEST_P(Dispatch, ReachesTheRightWindow) {
  auto run = testing::play(GetParam().session);
  EXPECT_EQ(run.code, 0) << GetParam().what << "\n" << run.err << "\n" << run.out;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. Without
// it, gtest would dump the struct's bytes, here just two pointer values.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// gtest requires the generated names to be unique within the suite and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Dispatch, ::testing::ValuesIn(kCases), testing::ByWhat());

}  // namespace
}  // namespace vantorix
