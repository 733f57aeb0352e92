// The command tabs through sessions: tab 2's layout tools, tab 3's form and report commands and
// the zoom button.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "host/emu/host.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

using host::emu::DialogAnswer;
using host::emu::DialogRequest;
using host::emu::Host;
using host::emu::Window;

using Watch = std::function<void(const DialogRequest&, Host&)>;

// A session that shows a test each dialog as it is answered, with the desktop as it stands.
class WatchedSession : public app::Session {
 public:
  WatchedSession(app::SessionOptions o, Watch watch)
      : Session("test.session", std::move(o)), watch_(std::move(watch)) {}
  // The watcher runs before the base class gives the answer, so it sees the host as it was when
  // the question came up, and whatever it changes there is in place before the toolbar acts on the
  // answer.
  std::optional<DialogAnswer> answerNow(const DialogRequest& request) override {
    watch_(request, host());
    return Session::answerNow(request);
  }

 private:
  Watch watch_;
};

// Plays one script in a WatchedSession and returns its exit code with both streams as text. The
// streams are declared before the session, which writes to them through the pointers in its
// options, so they outlive it.
testing::Run playWatched(std::string_view text, Watch watch) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  testing::Run r;
  {
    // The inner scope ends the session before the streams are read, so that anything written while
    // it is torn down is part of the result too.
    WatchedSession s(o, std::move(watch));
    r.code = s.run(text);
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Finds the toolbar by the name of its definition. Windows without a definition are passed over,
// and the result is null when no toolbar is on the desktop, so callers have to test it.
Window* toolbarWindow(Host& h) {
  for (Window* w : h.desktop().desktopList())
    if (w->def && w->def->name == "VANTORIX") return w;
  return nullptr;
}

// Positions in the transcript, to tell the order of effects of different kinds.
std::size_t where(const std::string& out, const std::string& what, std::size_t from = 0) {
  // A miss is recorded but does not stop the test. The npos it returns makes a search that starts
  // from it miss as well. A hit is the start of the match, so searching again from it for the same
  // text finds the same place; callers look for a different text in between.
  auto at = out.find(what, from);
  EXPECT_NE(at, std::string::npos) << "no \"" << what << "\" after " << from << " in\n" << out;
  return at;
}

// Nothing is escaped, so s must not hold a quote or a backslash of its own.
std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------- tab 2

struct Tool {
  // Serves twice: as the text expected in the status line and as the name by which the script
  // hovers over and presses the button.
  const char* status;
  int action;  // 0: the button works on the selection itself
};

// The constants do not run in step with the rows: Align Centre is 7207 and Align Right 7206. The
// last row has to stay "Duplicate object", because the test below expects that status once its
// loop is done.
const Tool kTab2[] = {
    {"Undo", 150},
    {"Align Left", 7205},
    {"Align Centre", 7207},
    {"Align Right", 7206},
    {"Align Top", 7208},
    {"Align Middle", 7210},
    {"Align Bottom", 7209},
    {"Size - Max Height", 7221},
    {"Size - Max Width", 7220},
    {"Size - Min Height", 7218},
    {"Size - Min Width", 7217},
    {"Adjust Spacing - Vert", 7224},
    {"Adjust Spacing - Horiz", 7223},
    {"Bring to Front", 7203},
    {"Send to Back", 7204},
    {"Center Horizontally", 0},
    {"Center Vertically", 0},
    {"Group selected objects", 0},
    {"Ungroup selected object", 0},
    {"Duplicate object", 7202},
};

TEST(LayoutTools, EveryButtonShowsItsStatusAndSendsItsConstant) {
  std::string s = R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
object "Form : A" B at 900 700 400 200
select "Form : A" A B
open-toolbar
tab 2
)";
  // Each button is hovered over, but those with action 0 are not pressed, since they would move or
  // group the selection instead of sending a constant. The closing "expect none sent" then shows
  // that no press sent more than its one command.
  for (const Tool& t : kTab2) {
    s += "hover " + inQuotes(t.status) + "\nexpect status " + inQuotes(t.status) + "\n";
    if (t.action)
      s += "press " + inQuotes(t.status) + "\nexpect sent menu " + std::to_string(t.action) + " to \"Form : A\"\n";
  }
  // The buttons' own exits do nothing; leaving the tab box empties the line.
  s += "expect status \"Duplicate object\"\nleave\nexpect status \"\"\nexpect none sent\n";
  EXPECT_SESSION_PASSES(s);
}

struct Centring {
  const char* what;
  const char* window;  // a form or a report in design mode
  // Given as x, y, width and height, relative to the box. The start at 30 7 is off centre both
  // ways, so a button that changed the wrong coordinate would show.
  const char* object;  // in the box Panel at 700 300 2000 440
  const char* button;
  // The new coordinate is half the difference of the sizes: (440 - 390) / 2 = 25 for height 390,
  // and (440 - 600) / 2 = -80 for height 600. An object larger than its box thus gets a negative
  // coordinate and sticks out equally on both sides.
  const char* expected;
};

// Half twips are rounded half away from zero: 24.5 gives 25, -25.5 gives -26.
const Centring kCentring[] = {
    {"390 high in 440", "form", "30 7 800 390", "Center Vertically", "30 25 800 390"},
    {"taller than its box", "form", "30 7 800 600", "Center Vertically", "30 -80 800 600"},
    {"a half twip down", "form", "30 7 800 391", "Center Vertically", "30 25 800 391"},
    {"a negative half twip up", "form", "30 7 800 441", "Center Vertically", "30 -1 800 441"},
    {"1001 wide in 2000", "form", "30 7 1001 390", "Center Horizontally", "500 7 1001 390"},
    {"wider than its box", "form", "30 7 2051 390", "Center Horizontally", "-26 7 2051 390"},
    {"in a report", "report", "30 7 800 390", "Center Vertically", "30 25 800 390"},
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of its type. Without it a failure would show the struct as raw
// bytes.
void PrintTo(const Centring& c, std::ostream* os) { *os << c.what; }

class CentringArithmetic : public ::testing::TestWithParam<Centring> {};

// clang-format off
TEST_P(CentringArithmetic, SetsOneCoordinateAndKeepsTheRest) {
  const Centring& c = GetParam();
  // The title has to fit the kind of window, since each later line of the script addresses the
  // window by it.
  std::string title = std::string(c.window) == "form" ? "Form : A" : "Report : R";
  EXPECT_SESSION_PASSES(std::string(c.window) + " " + inQuotes(title) + R"( design
object )" + inQuotes(title) + R"( Panel at 700 300 2000 440
object )" + inQuotes(title) + " T in Panel at " + c.object + R"(
select )" + inQuotes(title) + R"( T
open-toolbar
tab 2
press )" + inQuotes(c.button) + R"(
expect position )" + inQuotes(title) + " T " + c.expected + R"(
expect position )" + inQuotes(title) + R"( Panel 700 300 2000 440
expect none dialog
expect none sent
)");
}
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, CentringArithmetic, ::testing::ValuesIn(kCentring), testing::ByWhat());

TEST(LayoutTools, CentresEachSelectedObjectInItsOwnContainer) {
  // The containers differ in size so that a wrong one shows: S gets (600 - 100) / 2 = 250 in Box2
  // but would get 450 in Box1. U's results imply a page 9360 wide and 4320 high: (9360 - 200) / 2
  // = 4580 and (4320 - 320) / 2 = 2000. The second press starts from the positions the first one
  // left.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
object "Form : A" Box1 at 700 300 3000 1000
object "Form : A" P in Box1 at 10 0 100 200
object "Form : A" Q in Box1 at 300 700 100 400
object "Form : A" R in Box1 at 600 900 100 1000
object "Form : A" Box2 at 4000 100 2000 600
object "Form : A" S in Box2 at 50 0 300 100
object "Form : A" U at 9000 9 200 320
select "Form : A" P Q R S U
open-toolbar
tab 2
press "Center Vertically"
# All three in Box1 with their middles on its middle line, 500; S in Box2; U on the page.
expect position "Form : A" P 10 400 100 200
expect position "Form : A" Q 300 300 100 400
expect position "Form : A" R 600 0 100 1000
expect position "Form : A" S 50 250 300 100
expect position "Form : A" U 9000 2000 200 320
press "Center Horizontally"
expect position "Form : A" P 1450 400 100 200
expect position "Form : A" S 850 250 300 100
expect position "Form : A" U 4580 2000 200 320
expect position "Form : A" Box1 700 300 3000 1000
expect none dialog
)");
}

struct Refusal {
  const char* what;
  // Runs after the form is set up with A selected, so a row takes that state away: by a window on
  // top of the form, or by a select line with no names, which clears the selection.
  const char* desktop;
  const char* dialogs;  // what the four selection buttons show, in order
};

// A short or empty list of dialogs is as strict as a full one, because "expect none dialog"
// follows it in the script. With nothing selected, the two centring buttons speak and the two
// grouping buttons must not; with Project Viewer on top, all four must stay silent.
const Refusal kRefusals[] = {
    {"a method editor on top: no form is bound", "window \"Form : A : pushButton\"\n",
     "expect dialog msgInfo \"\" \"You must select an object to center\"\n"
     "expect dialog msgInfo \"\" \"You must select an object to center\"\n"
     "expect dialog msgInfo \"\" \"You must select objects to group.\"\n"
     "expect dialog msgInfo \"\" \"You must select objects to group.\"\n"},
    // The host refuses both groupings without a word from the toolbar.
    {"nothing selected", "select \"Form : A\"\n",
     "expect dialog msgInfo \"\" \"You must select an object to center\"\n"
     "expect dialog msgInfo \"\" \"You must select an object to center\"\n"},
    {"no design target at all", "window \"Project Viewer\"\n", ""},
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class SelectionButtons : public ::testing::TestWithParam<Refusal> {};

TEST_P(SelectionButtons, SayWhatIsMissingOnceAndMoveNothing) {
  const Refusal& c = GetParam();
  // The four presses must keep the order in which the rows list their dialogs. A's position is
  // checked last, after every button had its chance to move it.
  EXPECT_SESSION_PASSES(std::string(R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
select "Form : A" A
)") + c.desktop + R"(open-toolbar
tab 2
press "Center Vertically"
press "Center Horizontally"
press "Group selected objects"
press "Ungroup selected object"
)" + c.dialogs + R"(expect none dialog
expect position "Form : A" A 100 100 500 300
)");
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionButtons, ::testing::ValuesIn(kRefusals), testing::ByWhat());

TEST(LayoutTools, RefusedGroupingShowsNothingAndTheToolbarGoesOn) {
  // One selected object is too few for a group, so the first pair of presses fails in the host.
  // With A and B selected the same pair succeeds, and Align Top then shows that the toolbar still
  // sends commands after the refusals.
  auto run = testing::play(R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
object "Form : A" B at 900 100 500 300
select "Form : A" A
open-toolbar
tab 2
press "Group selected objects"
press "Ungroup selected object"
select "Form : A" A B
press "Group selected objects"
press "Ungroup selected object"
expect none dialog
press "Align Top"
expect sent menu 7208 to "Form : A"
)");
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  // Each search starts at the previous match, so the four effects must come in this order: group
  // and ungroup refused, then group and ungroup done. In the transcript true stands for grouping
  // and false for ungrouping.
  std::size_t at = where(run.out, "group \"Form : A\" true failed");
  at = where(run.out, "group \"Form : A\" false failed", at);
  at = where(run.out, "group \"Form : A\" true ok", at);
  where(run.out, "group \"Form : A\" false ok", at);
}

struct NoTarget {
  const char* what;
  // An empty string also drops the design form that the other rows have underneath, which leaves a
  // desktop with nothing on it when the toolbar opens.
  const char* desktop;
};

const NoTarget kNoTargets[] = {
    {"an empty desktop", ""},
    {"Project Viewer over a design form", "window \"Project Viewer\"\n"},
    {"a form in run mode over a design form", "form Orders run\n"},
    {"a report in run mode over a design form", "report \"Report : R\" run\n"},
};

void PrintTo(const NoTarget& c, std::ostream* os) { *os << c.what; }

class WithoutATarget : public ::testing::TestWithParam<NoTarget> {};

// Only the compile box shows; deliver asks nothing here because the debug choice is unchecked.
TEST_P(WithoutATarget, EveryButtonDoesNothingButCompileShowsItsBox) {
  const NoTarget& c = GetParam();
  // Where there is a form, it lies below the top window with two objects selected, so a button
  // that reached past that window would find something to align, size or group.
  std::string s = std::string(c.desktop).empty() ? std::string() : R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
object "Form : A" B at 900 700 400 200
select "Form : A" A B
)";
  s += c.desktop;
  s += "open-toolbar\ntab 2\n";
  for (const Tool& t : kTab2) s += "press " + inQuotes(t.status) + "\n";
  s += R"(tab 3
press "Previous Page"
press "Next Page"
press "Save Form/Report"
press "Deliver Form/Report"
press "Compile Form"
expect dialog msgInfo "Compile Information" *
expect none dialog
expect none sent
)";
  // Positions can be checked only where the form was opened; on the empty desktop there is no such
  // window to ask about.
  if (!std::string(c.desktop).empty())
    s += "expect position \"Form : A\" A 100 100 500 300\nexpect position \"Form : A\" B 900 700 400 200\n";
  auto run = testing::play(s);
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
  // Covers the three ways an object could have been touched: a command carried out by the host, a
  // move by the toolbar, and a grouping, which is written down even when it is refused.
  for (const char* none : {"design \"", "moved \"", "group \""})
    EXPECT_EQ(run.out.find(none), std::string::npos) << none << " in\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutATarget, ::testing::ValuesIn(kNoTargets), testing::ByWhat());

TEST(LayoutTools, TheHostCarriesOutTheCommandsOnTheSelection) {
  // Each step builds on the one before. Align Left takes B from x 900 to 100, Max Width widens it
  // from 400 to 500, and Undo takes back only the width. The copies land 120 further right and
  // down and become the selection, so centring moves them and leaves A. On the 4320 high page A1
  // goes to (4320 - 300) / 2 = 2010 and B1 to (4320 - 200) / 2 = 2060.
  auto run = testing::play(R"(form "Form : A" design
object "Form : A" A at 100 100 500 300
object "Form : A" B at 900 700 400 200
select "Form : A" A B
open-toolbar
tab 2
press "Align Left"
expect position "Form : A" B 100 700 400 200
press "Size - Max Width"
expect position "Form : A" B 100 700 500 200
press Undo
expect position "Form : A" B 100 700 400 200
press "Duplicate object"
expect position "Form : A" A1 220 220 500 300
press "Center Vertically"
expect position "Form : A" A1 220 2010 500 300
expect position "Form : A" B1 220 2060 400 200
expect position "Form : A" A 100 100 500 300
)");
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  // The toolbar's own moves are its "moved" effects; the host's are "design" effects.
  EXPECT_NE(run.out.find(R"(design window="Form : A" command="Align Left" objects=["A","B"])"), std::string::npos)
      << run.out;
  // The effect names the copies, not the objects they were made from, which confirms that the
  // selection has passed to A1 and B1.
  EXPECT_NE(run.out.find(R"(design window="Form : A" command="Duplicate" objects=["A1","B1"])"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("moved \"Form : A\" A1 220 2010 500 300"), std::string::npos) << run.out;
}

// ---------------------------------------------------------------- tab 3

TEST(Commands, EveryButtonShowsItsStatusAndSendsItsCommand) {
  // A press sets the status line by itself, so only the buttons that are not pressed here are
  // hovered over. Page, compile, deliver and save commands go to the form, while the rulers and
  // Designer Properties are expected with no target window even though a form is open.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
hover ZoomButton
expect status Zoom
press "Previous Page"
expect status "Previous Page"
expect sent menu 7454 to "Form : A"
press "Next Page"
expect status "Next Page"
expect sent menu 7453 to "Form : A"
press "Show/Hide Horizontal Ruler"
expect status "Show/Hide Horizontal Ruler"
expect sent menu 7309 to none
press "Show/Hide Vertical Ruler"
expect status "Show/Hide Vertical Ruler"
expect sent menu 7310 to none
press "Compile Form"
expect status "Compile Form"
expect sent keys "%rl" to "Form : A"
expect dialog msgInfo "Compile Information" *
press "Designer Properties"
expect status "Designer Properties"
expect sent menu 7329 to none
press "Deliver Form/Report"
expect status "Deliver Form/Report"
expect sent keys "%rd" to "Form : A"
press "Save Form/Report"
expect status "Save Form/Report"
expect sent keys "%fs" to "Form : A"
hover Info
expect status Info
hover Close
expect status Close
leave
expect status ""
expect none sent
expect none dialog
)");
}

// The line breaks stay as a backslash and an n, because the result is put inside a quoted string
// on a single script line. An empty figure leaves its place blank between the colon and KB; it
// does not become 0.
std::string compileBox(const char* code, const char* symbols, const char* data) {
  // The labels are padded so that the colons line up.
  return "CODE" + std::string(18, ' ') + ": " + code + " KB\\nSYMBOL TABLE" + std::string(1, ' ') + ": " + symbols +
         " KB\\nDATA" + std::string(19, ' ') + ": " + data + " KB";
}

struct CompileCase {
  const char* what;
  // The three numbers after compile-info are the code, symbol table and data figures, in the order
  // of the box's lines.
  const char* setUp;
  const char* sent;  // the expectation of what went out
  std::string box;
};

// The large figures rule out a division: 2048 and 65536 would show as 2 and 64 if they were taken
// for bytes.
const CompileCase kCompile[] = {
    {"the host's statistics", "form \"Form : A\" design\ncompile-info 12 3 45\n",
     "expect sent keys \"%rl\" to \"Form : A\"\n", compileBox("12", "3", "45")},
    {"no unit conversion", "form \"Form : A\" design\ncompile-info 2048 0 65536\n",
     "expect sent keys \"%rl\" to \"Form : A\"\n", compileBox("2048", "0", "65536")},
    {"no statistics yet: blank numbers", "report \"Report : R\" design\n",
     "expect sent keys \"%rl\" to \"Report : R\"\n", compileBox("", "", "")},
    // Nothing compiled: the figures wait for the next compile, and the host holds none yet.
    {"no design target: the box still shows", "compile-info 7 8 9\n", "", compileBox("", "", "")},
};

void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.what; }

class Compile : public ::testing::TestWithParam<CompileCase> {};

TEST_P(Compile, SendsItsKeysAndShowsTheThreeLines) {
  const CompileCase& c = GetParam();
  // In the row without a target c.sent is empty, so "expect none sent" alone requires that no keys
  // go out, while the box is still expected.
  auto run = testing::play(std::string(c.setUp) + "open-toolbar\ntab 3\npress \"Compile Form\"\n" + c.sent +
                           "expect none sent\nexpect dialog msgInfo \"Compile Information\" \"" + c.box +
                           "\"\nexpect none dialog\n");
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
  // The keys go out before the statistics are read and shown.
  if (*c.sent) {
    // Looked up only when keys are expected, since where() records a failure for a text that is
    // missing.
    EXPECT_LT(where(run.out, "sent keys \"%rl\""), where(run.out, "dialog msgInfo"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Compile, ::testing::ValuesIn(kCompile), testing::ByWhat());

// Already quoted and escaped for the script, so it is appended as it is and not through inQuotes.
// The double spaces between the sentences are part of the text that is matched.
constexpr const char* kQuestion =
    R"("The \"Compile with Debug\" menu item is checked.  It is recommended that before forms are delivered, this item be un-checked.  Would you like me to uncheck \"Compile with Debug\" before delivering this form?")";

struct DeliverCase {
  // Becomes the test's name, which must be unique in the suite. The two labels stay apart only by
  // a capital: "&Compile" gives "Compile" and "Com&pile" gives "ComPile".
  const char* what;
  const char* menu;     // the debug choice's labels as the host's menu shows them
  const char* answers;  // one per question asked
  const char* keys;     // every keystroke string sent, in order
};

// A Yes sends %pc for the &Compile label and %pp for the Com&pile label, a No sends nothing, and
// %rd ends each row. So "No Yes" with both checked skips %pc and leaves "%pp %rd".
const DeliverCase kDeliver[] = {
    {"checked as &Compile, yes", "menu \"&Compile with Debug\" checked\n", "Yes", "%pc %rd"},
    {"checked as Com&pile, yes", "menu \"Com&pile with Debug\" checked\n", "Yes", "%pp %rd"},
    {"checked, no: delivered all the same", "menu \"&Compile with Debug\" checked\n", "No", "%rd"},
    {"checked as Com&pile, no", "menu \"Com&pile with Debug\" checked\n", "No", "%rd"},
    {"neither label checked: no question", "menu \"&Compile with Debug\" unchecked\n", "", "%rd"},
    {"both checked: asked twice", "menu \"&Compile with Debug\" checked\nmenu \"Com&pile with Debug\" checked\n",
     "Yes Yes", "%pc %pp %rd"},
    {"both checked, no then yes", "menu \"&Compile with Debug\" checked\nmenu \"Com&pile with Debug\" checked\n",
     "No Yes", "%pp %rd"},
};

// Splits at white space. An empty string gives no words, so a row without answers adds neither
// answers nor expected questions to the script.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

void PrintTo(const DeliverCase& c, std::ostream* os) { *os << c.what; }

class Deliver : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(Deliver, AsksForEachCheckedLabelThenDelivers) {
  const DeliverCase& c = GetParam();
  std::string s = std::string("form \"Form : A\" design\n") + c.menu + "open-toolbar\ntab 3\n";
  // The answers are queued before the press, because the questions come up while the press is
  // being handled.
  for (const auto& a : words(c.answers)) s += "answer " + a + "\n";
  s += "press \"Deliver Form/Report\"\n";
  // One question is expected for each answer, whether Yes or No; "expect none dialog" below
  // catches one too many.
  for (std::size_t i = 0; i < words(c.answers).size(); ++i)
    s += std::string("expect dialog msgQuestion \"\" ") + kQuestion + "\n";
  for (const auto& k : words(c.keys)) s += "expect sent keys \"" + k + "\" to \"Form : A\"\n";
  s += "expect none sent\nexpect none dialog\n";
  auto run = testing::play(s);
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Deliver, ::testing::ValuesIn(kDeliver), testing::ByWhat());

TEST(DeliverOrder, BothLabelsAreReadBeforeAnyQuestionAndEachAnswerIsActedOnAtOnce) {
  // The first question unchecks the other labelling: read late, it would ask only once.
  auto run = playWatched(R"(form "Form : A" design
menu "&Compile with Debug" checked
menu "Com&pile with Debug" checked
open-toolbar
tab 3
answer Yes
answer Yes
press "Deliver Form/Report"
)",
                         [](const DialogRequest& r, Host& h) {
                           // Called for each dialog, before its answer is given. At the first
                           // question it clears the mark of the label not yet asked about, so a
                           // second question can come only from a value read earlier.
                           if (r.kind == host::emu::DialogKind::MsgQuestion)
                             h.shownBar().set("Com&pile with Debug", false);
                         });
  ASSERT_EQ(run.code, 0) << run.err << run.out;
  // The chain of searches requires question, key, question, key, deliver. Asking both questions
  // first and sending the keys afterwards would break it at the second question.
  std::size_t at = where(run.out, "dialog msgQuestion");
  at = where(run.out, "sent keys \"%pc\"", at);
  at = where(run.out, "dialog msgQuestion", at);
  at = where(run.out, "sent keys \"%pp\"", at);
  where(run.out, "sent keys \"%rd\"", at);
}

TEST(Commands, CloseClosesTheToolbarAndNoTimerFollows) {
  // The wait is five times the zoom timer's 1000, long enough for a tick that survived the close
  // to leave a trace.
  auto run = testing::play(R"(form "Form : A" design
open-toolbar
tab 3
press Close
expect toolbar closed
wait 5000
)");
  ASSERT_EQ(run.code, 0) << run.err;
  std::size_t closed = where(run.out, "toolbar closed");
  // The zoom timer that tab 3 started is stopped by the close.
  EXPECT_GT(run.out.rfind("timer ZoomButton stopped"), run.out.rfind("timer ZoomButton 1000 started")) << run.out;
  // The search begins at the close, so docking and caption changes from while the toolbar was open
  // do not count.
  EXPECT_EQ(run.out.find("dock", closed), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("caption", closed), std::string::npos) << run.out;
}

// ---------------------------------------------------------------- zoom

TEST(Zoom, CaptionFollowsTheHostsCheckMarkWithinASecondOfTabThree) {
  // The first tick comes exactly 1000 after tab 3 opens: at 999 the caption is still the initial
  // "100 %", and one more brings "200 %". With 50 and 400 both checked the earlier in the menu's
  // order wins, and with none checked the caption falls back to Zoom.
  EXPECT_SESSION_PASSES(R"(menu "200 %" checked
open-toolbar
tab 3
expect caption ZoomButton "100 %"
wait 999
expect caption ZoomButton "100 %"
wait 1
expect caption ZoomButton "200 %"
menu "200 %" unchecked
menu "50 %" checked
menu "400 %" checked
wait 1000
expect caption ZoomButton "50 %"
menu "50 %" unchecked
menu "400 %" unchecked
wait 1000
expect caption ZoomButton Zoom
)");
}

TEST(Zoom, TabTwoStopsTheCaptionFromChanging) {
  // The marks change while tab 2 is up, and even 5000 later the caption keeps its old value. Going
  // back to tab 3 starts the ticks again, and the next one picks up "25 %".
  EXPECT_SESSION_PASSES(R"(menu "200 %" checked
open-toolbar
tab 3
wait 1000
expect caption ZoomButton "200 %"
tab 2
menu "200 %" unchecked
menu "25 %" checked
wait 5000
expect caption ZoomButton "200 %"
tab 3
wait 1000
expect caption ZoomButton "25 %"
)");
}

struct PopupCase {
  const char* what;
  const char* setUp;         // the desktop and the menu's check marks
  const char* choice;        // what the popup is answered with
  // Not in quotes, unlike the choice and the captions, because it is compared with the offered
  // items here and never goes into the script.
  const char* checkedItem;   // the item the popup shows checked, "" for none
  const char* sent;          // the expectation of what went out, or ""
  const char* captionNow;    // right after the press
  const char* captionLater;  // after the next tick
};

// A choice sends a command only if it differs from the current zoom and there is a target. Without
// a target "50 %" shows at once, but the next tick reads the host's mark, still on 100, and puts
// "100 %" back. With 50 and 400 checked, 50 counts as current, so choosing it sends nothing.
const PopupCase kPopups[] = {
    {"choosing 400 while 100 is current", "form \"Form : A\" design\nmenu \"100 %\" checked\n", "\"400 %\"", "100 %",
     "expect sent menu 7305 to \"Form : A\"\n", "\"400 %\"", "\"400 %\""},
    {"choosing the checked item sends nothing", "form \"Form : A\" design\nmenu \"100 %\" checked\n", "\"100 %\"",
     "100 %", "", "\"100 %\"", "\"100 %\""},
    {"dismissing keeps the current zoom", "form \"Form : A\" design\nmenu \"200 %\" checked\n", "dismiss", "200 %", "",
     "\"200 %\"", "\"200 %\""},
    {"dismissing with no zoom checked", "form \"Form : A\" design\n", "dismiss", "", "", "Zoom", "Zoom"},
    {"two checked: the first in order is current",
     "form \"Form : A\" design\nmenu \"400 %\" checked\nmenu \"50 %\" checked\n", "\"50 %\"", "50 %", "", "\"50 %\"",
     "\"50 %\""},
    {"no design target: the choice shows until the tick", "menu \"100 %\" checked\n", "\"50 %\"", "100 %", "",
     "\"50 %\"", "\"100 %\""},
    {"no target and no zoom checked", "", "\"25 %\"", "", "", "\"25 %\"", "Zoom"},
};

void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.what; }

class ZoomPopup : public ::testing::TestWithParam<PopupCase> {};

TEST_P(ZoomPopup, OffersTheFiveWithTheCurrentCheckedAndSetsTheCaption) {
  const PopupCase& c = GetParam();
  std::vector<std::pair<std::string, bool>> offered;
  std::vector<bool> activatedByClick;
  // The deliver question after the popup is there to give the watcher a second look at the
  // toolbar, this time with no popup up. It is checked only now so that it cannot disturb the
  // earlier expectations, and the wait that follows brings the tick for the later caption.
  auto run =
      playWatched(std::string(c.setUp) + "open-toolbar\ntab 3\npopup " + c.choice + "\npress ZoomButton\n" + c.sent +
                      "expect none sent\nexpect caption ZoomButton " + c.captionNow + "\n" +
                      "menu \"&Compile with Debug\" checked\nanswer No\n" +
                      "press \"Deliver Form/Report\"\nwait 1000\nexpect caption ZoomButton " + c.captionLater + "\n",
                  [&](const DialogRequest& r, Host& h) {
                    if (r.kind == host::emu::DialogKind::Popup) offered = r.items;
                    // Adds one value per dialog, so an extra dialog or a missing toolbar changes
                    // the length of the list and fails the comparison below.
                    if (Window* t = toolbarWindow(h)) activatedByClick.push_back(t->mouseActivate);
                  });
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
  std::vector<std::pair<std::string, bool>> expected;
  // The items are compared as a list, so their order counts as well as their marks. An empty
  // checkedItem matches none of the five and leaves all of them unchecked.
  for (const char* z : {"25 %", "50 %", "100 %", "200 %", "400 %"})
    expected.emplace_back(z, z == std::string(c.checkedItem));
  EXPECT_EQ(offered, expected) << c.what;
  // A click activates the toolbar only while its popup is up: not at the next press.
  EXPECT_EQ(activatedByClick, (std::vector<bool>{true, false})) << c.what;
}

// ByWhat drops the punctuation from each description: "two checked: the first in order is current"
// becomes TwoCheckedTheFirstInOrderIsCurrent.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomPopup, ::testing::ValuesIn(kPopups), testing::ByWhat());

}  // namespace
}  // namespace vantorix
