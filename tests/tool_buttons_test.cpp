// The tools tab's six buttons: defining a tool, its label and status line, and pressing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/profile/profile_file.h"
#include "session_fixture.h"
#include "tools_fixture.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace tools_fixture;

// Redefines a button that already holds a tool. The browser answer and the typed label are queued
// first, and the right-click then takes them in turn. The label prompt opens with "" and not with
// the old "Orders". Each "expect wrote" uses up one write, so the closing "expect none wrote"
// shows that file, label and type were the whole of it: Toolcount stays at 1 and is not written
// again, unlike the first definition of a button.
TEST(ToolButtons, RedefinitionStartsEmptyReplacesKeysAndRepaintsAll) {
  // The session is a raw string, so the \n inside the quoted profile text reaches the session
  // parser as two characters, and it is the parser that makes line breaks of them.
  auto r = testing::play(
      expand(
          R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile2=:WORK:ORDERS.FSL\nToollabel2=Orders\nTooltype2=FORM\n"
open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
right-click ToolButton2
expect dialog fileBrowser Browse *
expect dialog view "Enter a label for this tool" ""
expect none dialog
expect wrote Toolfile2 :WORK:SALES.RSL
expect wrote Toollabel2 Sales
expect wrote Tooltype2 REPORT
expect none wrote
expect profile Toolcount 1
expect caption ToolButton2 Sales
expect color ToolButton2 DarkBlue
expect status "FORM : :WORK:ORDERS.FSL"
hover ToolButton3
hover ToolButton2
expect status "REPORT : :WORK:SALES.RSL"
)"),
      app::TranscriptFormat::Json);
  // Code 0 means that every line of the session held. An expectation that fails gives 1, and a
  // session that cannot be played on gives 2.
  EXPECT_EQ(r.code, 0) << r.err << "\n" << r.out;
  // After the last write, every one of the six labels is painted again; the text transcript
  // leaves out the repaints that change nothing, so the JSON one shows them.
  auto tail = r.out.substr(r.out.find("\"key\":\"Tooltype2\""));
  // The tail begins at the first Tooltype2 key, so labels painted before it, such as those from
  // opening the tab, cannot satisfy the loop. Were the key absent, substr would throw
  // std::out_of_range and the test would fail there.
  for (int n = 1; n <= 6; ++n)
    EXPECT_NE(tail.find("\"kind\":\"label\",\"object\":\"ToolButton" + std::to_string(n) + "\""), std::string::npos)
        << n << "\n"
        << tail;
}

// The prompt loops until the label is acceptable. A label that is too long or holds a line break
// comes back as the prompt's starting text, to be edited rather than retyped. Each "type" line
// answers one prompt, so a case with one refusal queues two of them.
TEST(ToolButtons, LabelPromptRepeatsUntilOneToTenCharacters) {
  // Dialogs are expected in the order they were shown, and * accepts whatever text stands in its
  // place. In the case about characters and bytes, "Übersicht1" has 10 characters but 11 bytes in
  // UTF-8, so a limit on bytes would refuse it; "Übersicht12" has 11 characters and is refused. In
  // the last case the blanks around " Orders " count towards the length and are kept in both
  // caption and profile.
  const Case cases[] = {
      {"ten characters are accepted at once",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type ABCDEFGHIJ
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect none dialog
expect caption ToolButton1 ABCDEFGHIJ
)"},
      {"eleven bring the message and the prompt again, showing the eleven",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type ABCDEFGHIJK
type ABCDEFGHIJ
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect dialog msgInfo "" "Label must be less than 11 characters"
expect dialog view "Enter a label for this tool" ABCDEFGHIJK
expect none dialog
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:ORDERS.FSL
expect wrote Toollabel1 ABCDEFGHIJ
)"},
      {"an empty label brings its own message and the prompt again",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type ""
type Orders
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect dialog msgInfo "" "You must give the tool a label of less than 11 characters."
expect dialog view "Enter a label for this tool" ""
expect none dialog
expect caption ToolButton1 Orders
)"},
      {"the limit counts characters, not bytes",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Übersicht12
type Übersicht1
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view * ""
expect dialog msgInfo "" "Label must be less than 11 characters"
expect dialog view * Übersicht12
expect none dialog
expect caption ToolButton1 Übersicht1
)"},
      {"a line break would split the profile line: refused before anything is written, and asked again",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type "Ord\ners"
type Orders
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect dialog msgInfo "" "Label must not contain a line break"
expect dialog view "Enter a label for this tool" "Ord\ners"
expect none dialog
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:ORDERS.FSL
expect wrote Toollabel1 Orders
expect wrote Tooltype1 FORM
expect none write-failed
expect caption ToolButton1 Orders
)"},
      {"the label is stored as entered, blanks and all",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type " Orders "
right-click ToolButton1
expect caption ToolButton1 " Orders "
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:ORDERS.FSL
expect wrote Toollabel1 " Orders "
)"},
  };
  playAll(cases);
}

// A byte that splits the profile line (CR, LF, NUL) is refused at the prompt; every other one, the
// tab and the other control bytes among them, is taken as typed.
TEST(ToolButtons, LabelWithALineBreakIsAskedForAgain) {
  // The s suffix matters for "x\0y": as a std::string it keeps its three bytes, while a plain C
  // string would end at the NUL and type the acceptable label "x".
  for (std::string bad : {"\r"s, "\n"s, "x\0y"s, "a\r\nb"s}) {
    SCOPED_TRACE(app::quoteAlways(bad));
    // Escaped or, for the other control bytes, raw inside the quotes.
    std::string word = app::quoteAlways(bad);
    // The refused label is queued first and "Orders" second. The second prompt is matched with *
    // because it starts with the refused text, which differs from case to case. The first write to
    // be seen is Toolcount 1, followed by the file and then the label "Orders", so the refused
    // label left nothing behind in the profile.
    EXPECT_SESSION_PASSES(expand("open-toolbar\ntab 4\nbrowse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype " + word +
                                 "\ntype Orders\nright-click ToolButton1\nexpect dialog fileBrowser * *\n"
                                 "expect dialog view * \"\"\n"
                                 "expect dialog msgInfo \"\" \"Label must not contain a line break\"\n"
                                 "expect dialog view * *\nexpect none dialog\nexpect wrote Toolcount 1\n"
                                 "expect wrote Toolfile1 :WORK:ORDERS.FSL\nexpect wrote Toollabel1 Orders\n"));
  }
  // A single blank or a single tab is a label too: only a text of length zero counts as empty, and
  // nothing is trimmed before the check. The accented word is three characters in five bytes.
  for (std::string good : {" "s, "~"s, "a b"s, "\xc3\xa9t\xc3\xa9"s, "a\tb"s, "\t"s, "a\x01"s, "\x1f"s, "Del\x7f"s}) {
    std::string word = app::quoteAlways(good);
    SCOPED_TRACE(word);
    // The same quoted word is typed, expected as the caption and expected in the profile, so a
    // byte changed on either way shows up.
    EXPECT_SESSION_PASSES(expand("open-toolbar\ntab 4\nbrowse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype " + word +
                                 "\nright-click ToolButton1\nexpect dialog fileBrowser * *\n"
                                 "expect dialog view * \"\"\nexpect none dialog\nexpect caption ToolButton1 " +
                                 word +
                                 "\nexpect wrote Toolcount 1\nexpect wrote Toolfile1 :WORK:ORDERS.FSL\n"
                                 "expect wrote Toollabel1 " +
                                 word + "\n"));
  }
}

// Cancel at the label prompt ends the definition: no message, nothing written, and the button
// keeps the tool it had (a defined one its old binding, an undefined one stays undefined), also
// after a label was refused first.
TEST(ToolButtons, CancelAtTheLabelPromptKeepsTheButtonsTool) {
  // The line ends are CR LF because this text is compared byte for byte with the profile file
  // after the run.
  const std::string before =
      "[Tools]\r\nToolcount=1\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Orders\r\nTooltype2=FORM\r\n";
  // The browser is answered in both cases, so only the label prompt is cancelled. The first case
  // queues no label, which leaves the prompt open for "press Cancel". In the second, the one
  // queued label is used up by the first prompt, and the repeated prompt is the one that waits for
  // Cancel.
  const Case cases[] = {
      {"a defined button keeps its binding",
       R"(open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
press Cancel
expect none dialog
expect none wrote
expect caption ToolButton2 Orders
hover ToolButton2
expect status "FORM : :WORK:ORDERS.FSL"
)"},
      {"an undefined button stays undefined, after a label that was too long",
       R"(open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type "Far too long a label"
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect dialog msgInfo "" "Label must be less than 11 characters"
expect dialog view "Enter a label for this tool" "Far too long a label"
press Cancel
expect none dialog
expect none wrote
expect caption ToolButton1 Undefined
hover ToolButton1
expect status $UNDEFINED
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = playWithProfile(before, c.session);
    EXPECT_EQ(r.run.code, 0) << r.run.err << "\n" << r.run.out;
    // Stops before the file's text is read through r.after when there is none. A failed ASSERT
    // leaves the whole test, so later cases do not run.
    ASSERT_TRUE(r.after);
    EXPECT_EQ(*r.after, before) << "the profile file is untouched";
  }
}

// The browser holds every file of its aliases, past the fourteen its list shows at once, in
// order; the list cuts off the rest, and a file beyond the fourteenth can be chosen.
TEST(ToolButtons, BrowserHoldsEveryFileOfItsAliases) {
  std::string world = "alias MANY C:\\MANY\n";
  // The numbers are padded to two digits so that the order of names is the order of numbers:
  // without the zero, F10 would sort before F2.
  for (int i = 1; i <= 20; ++i)
    world += "file C:\\MANY\\F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".FSL\n";
  // Filled by the hook while the browser is open and checked after the session has ended, when the
  // window itself may be gone.
  std::vector<std::string> rows;
  host::emu::Rect list, last;
  app::SessionOptions o;
  // The hook is called after each session line, and "wait 0" serves as its marker. At that line
  // the browser is open and still unanswered. Without this test the rows would be gathered again
  // after other lines.
  o.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    if (line.words.empty() || line.words[0].text != "wait") return;
    host::emu::Window* d = h.desktop().modal();
    // Inside the lambda a failed ASSERT leaves only the lambda, and the session plays on. The
    // check of the row count after the run then fails as well.
    ASSERT_NE(d, nullptr);
    for (const auto& n : d->page->children)
      if (n->label == "files") {
        list = n->r;
        for (const auto& row : n->children)
          if (row->label.rfind(":MANY:", 0) == 0) {
            // The prefix picks out the rows of this alias and passes over whatever else the list
            // holds. As last is overwritten for each of them, it ends as the rectangle of the
            // final row.
            rows.push_back(row->label);
            last = row->r;
          }
      }
  };
  // The answer comes after the right-click here, so it goes straight to the open browser instead
  // of waiting in the queue; otherwise the list could not be looked at first. F17 is past the
  // fourteen rows that show.
  auto run = testing::play(world + R"(open-toolbar
tab 4
right-click ToolButton1
wait 0
browse MANY "" F17.FSL "*.fsl"
type Seventeen
expect profile Toolfile1 :MANY:F17.FSL
)",
                           o);
  EXPECT_EQ(run.code, 0) << run.err << "\n" << run.out;
  // Must come before front(), back() and rows[14], which need a list that long.
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), ":MANY:F01.FSL");
  // Index 14 is the fifteenth row, the first one that the list cuts off.
  EXPECT_EQ(rows[14], ":MANY:F15.FSL");
  EXPECT_EQ(rows.back(), ":MANY:F20.FSL");
  // The division drops the remainder, so a height from 3360 to 3599 counts as fourteen rows of
  // 240.
  EXPECT_EQ(list.h / 240, 14) << "fourteen rows show at once";
  // The row's bottom edge is compared with the list's height alone, without list.y, because rows
  // are placed relative to their list. Twenty rows of 240 from the top would end at 4800, well
  // past fourteen rows at 3360.
  EXPECT_GT(last.y + last.h, list.h) << "the rest lie below the list's edge";
}

TEST(ToolButtons, BrowserResultGivesPathAndType) {
  const Case cases[] = {
      {"a cancelled browser changes nothing and shows nothing more",
       R"(open-toolbar
tab 4
browse cancel
right-click ToolButton1
expect dialog fileBrowser Browse "forms reports scripts"
expect none dialog
expect none wrote
expect no-profile
expect caption ToolButton1 Undefined
expect color ToolButton1 DarkGray
)"},
      {"through an alias: \":\" + alias + \":\" + file, opened as stored",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton1
expect profile Toolfile1 :WORK:ORDERS.FSL
expect profile Tooltype1 FORM
press ToolButton1
expect opened form :WORK:ORDERS.FSL
expect window ORDERS.FSL open
)"},
      {"through a directory: alias + path + file, with nothing added",
       R"(open-toolbar
tab 4
browse C: \WORK\ ORDERS.FSL "*.FSL"
type Orders
right-click ToolButton1
expect profile Toolfile1 C:\WORK\ORDERS.FSL
expect profile Tooltype1 FORM
hover ToolButton2
hover ToolButton1
expect status "FORM : C:\\WORK\\ORDERS.FSL"
press ToolButton1
expect opened form C:\WORK\ORDERS.FSL
)"},
      {"the third filter character in either case chooses report or script",
       R"(open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
right-click ToolButton1
browse WORK "" TOTALS.SSL "*.SSL"
type Totals
right-click ToolButton2
expect profile Tooltype1 REPORT
expect profile Tooltype2 SCRIPT
press ToolButton1
expect opened report :WORK:SALES.RSL
press ToolButton2
expect opened script :WORK:TOTALS.SSL
)"},
  };
  playAll(cases);
}

// A browser answer is kept until a browser takes it; then the alias (or a drive letter in its
// place) and the file it names must be there, or the session cannot be played. The filter is the
// toolbar's to judge.
TEST(ToolButtons, BrowserAnswerNamesWhatIsThere) {
  // A row gives the exit code and a piece of the error text that must appear.
  struct BrowseCase {
    const char* what;
    const char* session;  // after "open-toolbar\ntab 4\n"
    int code;
    const char* err;
  };
  const BrowseCase cases[] = {
      {"an undefined alias", "browse NOSUCH \"\" GHOST.FSL \"*.fsl\"\nright-click ToolButton1\n", 2,
       "test.session:9: the file browser cannot answer with the alias \"NOSUCH\" (the answer of line 8): it is not "
       "defined"},
      {"a file missing under an alias", "browse WORK \"\" GHOST.FSL \"*.fsl\"\nright-click ToolButton1\n", 2,
       "test.session:9: the file browser cannot answer with \":WORK:GHOST.FSL\" (the answer of line 8): there is no "
       "such file"},
      {"a file missing in a folder", "browse C: \\WORK\\ GHOST.FSL \"*.fsl\"\nright-click ToolButton1\n", 2,
       "there is no such file"},
      {"a folder where the file should be", "browse C: \\ WORK \"*.fsl\"\nright-click ToolButton1\n", 2,
       "there is no such file"},
      {"an answer given to the open browser", "right-click ToolButton1\nbrowse NOSUCH \"\" GHOST.FSL \"*.fsl\"\n", 2,
       "test.session:9: the file browser cannot answer with the alias \"NOSUCH\": it is not defined"},
      {"a drive letter in the alias's place",
       "browse C: \\WORK\\ ORDERS.FSL \"*.fsl\"\ntype Orders\nright-click ToolButton1\n"
       "expect profile Toolfile1 C:\\WORK\\ORDERS.FSL\n",
       0, ""},
      {"stored as written: what is there when the browser opens counts",
       "browse LATER \"\" A.FSL \"*.fsl\"\ntype Later\nalias LATER C:\\LATER\nfile C:\\LATER\\A.FSL\n"
       "right-click ToolButton1\nexpect profile Toolfile1 :LATER:A.FSL\n",
       0, ""},
      {"never taken: an unused answer, not an error", "browse NOSUCH \"\" GHOST.FSL \"*.fsl\"\n", 1,
       "test.session:8: an answer for a fileBrowser was never asked for"},
      {"the filter is not checked",
       "browse WORK \"\" NOTES.TXT \"*.*\"\nright-click ToolButton1\n"
       "expect dialog fileBrowser * *\nexpect dialog msgInfo \"\" \"A tool must be a form, a report or a script.\"\n",
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = testing::play(expand(std::string("open-toolbar\ntab 4\n") + c.session));
    EXPECT_EQ(run.code, c.code) << run.err << run.out;
    // An empty c.err is found at position 0, so for the rows that expect code 0 this check passes
    // by itself and the exit code decides.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// A filter that names no form, report or script would make a defined button that runs nothing:
// the choice is refused before the label is asked for.
TEST(ToolButtons, FilterOfNoToolKindIsRefused) {
  // The file is a form each time, yet it is refused, so the filter alone decides the type. "*."
  // and "F" and the empty filter have no third character, which must count as no match; the F of
  // "F" stands in the wrong place.
  for (const char* filter : {"*.*", "*.db", "*.", "", "F"}) {
    SCOPED_TRACE(filter);
    // The quotes around the filter belong to the raw strings, so an empty filter reaches the
    // session as the word "" and not as a missing word. No label is queued: were the label asked
    // for, its prompt would break "expect none dialog".
    EXPECT_SESSION_PASSES(expand(std::string(R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL ")") + filter +
                                 R"("
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog msgInfo "" "A tool must be a form, a report or a script."
expect none dialog
expect none wrote
expect no-profile
expect caption ToolButton1 Undefined
)"));
  }
}

TEST(ToolButtons, StatusLine) {
  // The status line is set when the pointer enters a button. The right-click in the second case
  // has already put the pointer on ToolButton3, so the session goes to ToolButton4 and back to
  // make it enter anew and show the new tool.
  const Case cases[] = {
      {"undefined and defined buttons, and leaving the tab box clears it",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile1=:WORK:ORDERS.FSL\nToollabel1=Orders\nTooltype1=FORM\n"
open-toolbar
tab 4
hover ToolButton1
expect status "FORM : :WORK:ORDERS.FSL"
hover ToolButton2
expect status $UNDEFINED
leave
expect status ""
)"},
      {"a definition leaves the status line as it was until the pointer enters again",
       R"(open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
right-click ToolButton3
expect status $UNDEFINED
hover ToolButton4
hover ToolButton3
expect status "REPORT : :WORK:SALES.RSL"
)"},
  };
  playAll(cases);
}

TEST(ToolButtons, PressRunsTheToolOfItsType) {
  // The stored type must match exactly: "form" runs nothing, although the browser's filter is
  // taken in either case. For a known type the file is looked for first, and a missing one gives
  // the toolbar's own Error box. A file that exists but is of the wrong kind gets as far as the
  // host, which shows its errorShow box and records an open-failed, not an opened. In the deletion
  // case the file goes only after the definition, since the browser accepts no answer that names a
  // missing file.
  const Case cases[] = {
      {"an undefined button does nothing and shows nothing",
       R"(open-toolbar
tab 4
press ToolButton1
press ToolButton6
expect none opened
expect none dialog
expect window ORDERS.FSL closed
)"},
      {"form, report and script, by alias and by directory",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile1=:WORK:ORDERS.FSL\nToollabel1=Orders\nTooltype1=FORM\nToolfile2=C:\\WORK\\SALES.RSL\nToollabel2=Sales\nTooltype2=REPORT\nToolfile3=:WORK:TOTALS.SSL\nToollabel3=Totals\nTooltype3=SCRIPT\n"
open-toolbar
tab 4
press ToolButton1
press ToolButton2
press ToolButton3
expect opened form :WORK:ORDERS.FSL
expect opened report C:\WORK\SALES.RSL
expect opened script :WORK:TOTALS.SSL
expect window ORDERS.FSL open
expect window SALES.RSL open
expect none dialog
)"},
      {"a file deleted since it was defined: the Error box, and nothing opens",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton1
delete C:\WORK\ORDERS.FSL
press ToolButton1
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop Error "File :WORK:ORDERS.FSL not found."
expect none dialog
expect none opened
)"},
      {"a type other than FORM, REPORT or SCRIPT looks defined and a press does nothing",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile1=:WORK:ORDERS.FSL\nToollabel1=Table\nTooltype1=TABLE\nToolfile2=:WORK:ORDERS.FSL\nToollabel2=Lower\nTooltype2=form\nToolfile3=:WORK:GONE.FSL\nToollabel3=Blank\n"
open-toolbar
tab 4
expect color ToolButton1 DarkBlue
hover ToolButton1
expect status "TABLE : :WORK:ORDERS.FSL"
press ToolButton1
press ToolButton2
press ToolButton3
expect none opened
expect none dialog
)"},
      {"a file the host cannot open as that type: the host's own error, and no window",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile1=:WORK:NOTES.TXT\nToollabel1=Form\nTooltype1=FORM\nToolfile2=:WORK:NOTES.TXT\nToollabel2=Report\nTooltype2=REPORT\n"
open-toolbar
tab 4
press ToolButton1
expect dialog errorShow * "Cannot open form :WORK:NOTES.TXT: not a form file"
press ToolButton2
expect dialog errorShow * "Cannot open report :WORK:NOTES.TXT: not a report file"
expect none dialog
expect window NOTES.TXT closed
expect open-failed form :WORK:NOTES.TXT
expect open-failed report :WORK:NOTES.TXT
expect none open-failed
expect none opened
)"},
      {"a script that does not load: the host's own error, and it is not run",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile3=:WORK:ORDERS.FSL\nToollabel3=Script\nTooltype3=SCRIPT\n"
open-toolbar
tab 4
press ToolButton3
expect dialog errorShow * "Cannot load script :WORK:ORDERS.FSL: not a script file"
expect none dialog
expect none opened
expect open-failed script :WORK:ORDERS.FSL
)"},
  };
  playAll(cases);
}

// Whatever a hand-edited file stores, the press stays on the emulated drives.
TEST(ToolButtons, StoredPathCannotReachOutsideTheDrives) {
  // The real file has to exist on the machine running the test. If it did not, "not found" would
  // come out even for a path that had left the emulated drives, and the cases would prove nothing.
  ASSERT_TRUE(fs::exists("/etc/passwd"));
  // The paths climb with .. from a drive and from an alias, use forward slashes, start at the
  // root, or name an unknown drive or alias. The last one is a folder, which does not count as a
  // file.
  for (std::string stored :
       {R"(C:\..\..\etc\passwd)", R"(C:\..\..\..\..\..\..\..\..\etc\passwd)", R"(:WORK:..\..\..\etc\passwd)",
        "C:/../../etc/passwd", "/etc/passwd", R"(Q:\ORDERS.FSL)", ":NOSUCH:ORDERS.FSL", R"(C:\WORK)"}) {
    SCOPED_TRACE(stored);
    // The tool is put straight into the profile because the browser would not accept these paths.
    // The box must quote the path as stored, not as resolved; quoteAlways escapes its backslashes
    // so that the session reads the same text back.
    EXPECT_SESSION_PASSES(expand(profileFile("[Tools]\nToolfile1=" + stored + "\nToollabel1=Escape\nTooltype1=FORM\n") +
                                 "open-toolbar\ntab 4\npress ToolButton1\nexpect dialog msgStop Error " +
                                 app::quoteAlways("File " + stored + " not found.") +
                                 "\nexpect none dialog\nexpect none opened\n"));
  }
}

// The walk-through for people keeps doing what it says.
TEST(ToolButtons, ExampleSessionPasses) {
  std::ifstream in(VTB_SOURCE_DIR "/examples/tools.session", std::ios::binary);
  // A stream that did not open would read as an empty text, and an empty session has no
  // expectation that could fail.
  ASSERT_TRUE(in) << "examples/tools.session is missing";
  // Played without expand(), so the example has to set up the files and aliases it uses by itself.
  EXPECT_SESSION_PASSES(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace
}  // namespace vantorix
