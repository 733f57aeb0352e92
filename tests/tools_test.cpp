// The tools tab: the registry in VANTORIX.INI and the six tool buttons bound to it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/profile/profile_file.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One scripted session of a table. The text is not playable as it stands: playAll passes it
// through expand, which adds the files it uses and fills in the long texts.
struct Case {
  // Goes into the failure trace, so it has to tell the row from the others in its table.
  const char* what;
  // Session commands, one to a line, in which $UNDEFINED and $CANNOT may stand for a whole quoted
  // word.
  const char* session;
};

// A user's form, report and script under the alias WORK.
constexpr std::string_view kWorld = R"(alias WORK C:\WORK
file C:\WORK\ORDERS.FSL
file C:\WORK\SALES.RSL
file C:\WORK\TOTALS.SSL
file C:\WORK\NOTES.TXT
)";

// The quotes belong to the value: the text is pasted into an "expect status" line, where it has to
// be read as one word despite its blanks.
constexpr std::string_view kUndefinedStatus =
    "\"Undefined tool button.  Right-click to define Form, Report or Script to Run\"";
// Carries its own quotes too, as it becomes the last word of an "expect dialog msgStop" line.
constexpr std::string_view kCannotRegister =
    "\"Cannot register new tool.  Error writing to VANTORIX.INI in the Windows directory.\"";

// The session text with its placeholders filled: $UNDEFINED and $CANNOT for the two long texts.
std::string expand(std::string_view text) {
  // A copy of its own, since the replacements below change the length of the text.
  std::string s(text);
  // Runs once for each placeholder and replaces every occurrence. The search goes on behind the
  // inserted text, at + to.size(), so what was just put in is not searched again and the loop
  // ends.
  for (auto [from, to] : {std::pair{std::string_view("$UNDEFINED"), kUndefinedStatus},
                          std::pair{std::string_view("$CANNOT"), kCannotRegister}})
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  return std::string(kWorld) + s;
}

// The session line that makes VANTORIX.INI hold TEXT.
std::string profileFile(std::string_view text) {
  // The text may hold several profile lines, yet the command must stay on one line, so quoteAlways
  // turns it into a single quoted word, which the session reader turns back.
  return "file C:\\WINDOWS\\VANTORIX.INI " + app::quoteAlways(text) + "\n";
}

// Takes a span so that tables of any length can be passed without their size. The trace lasts for
// one turn of the loop, so a failure is reported under the text of its own case.
void playAll(std::span<const Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_SESSION_PASSES(expand(c.session));
  }
}

// A run on a drive C: whose VANTORIX.INI starts with the given bytes; the file as the run left it.
struct ProfileRun {
  // The exit code, messages and transcript of the run. It stays default-made when no temporary
  // folder could be created.
  testing::Run run;
  // Holds nothing when the run ended without a profile, which differs from a profile that is there
  // with no bytes in it. Callers assert it before they dereference it.
  std::optional<std::string> after;
};

ProfileRun playWithProfile(const std::optional<std::string>& before, std::string_view session) {
  // mkdtemp overwrites the six X characters in place with a unique name, so the template must be a
  // writable string, and the name is not known until the call has succeeded.
  std::string tmpl = (fs::temp_directory_path() / "vantorix-tools-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return {};
  }
  fs::path root = tmpl;
  fs::path ini = root / "WINDOWS" / "VANTORIX.INI";
  if (before) {
    fs::create_directories(ini.parent_path());
    // Binary mode keeps CR, LF and NUL as given. The stream is a temporary and closes at the end
    // of this statement, so the bytes are in the file before the session starts.
    std::ofstream(ini, std::ios::binary) << *before;
  }
  app::SessionOptions o;
  // Makes the new folder the root of the drive, so the session's C:\WINDOWS\VANTORIX.INI is the
  // file at ini.
  o.root = root;
  ProfileRun r;
  r.run = testing::play(expand(session), o);
  // Has to come before the folder is removed. If the file cannot be opened, "after" stays without
  // a value; that is how a session that wrote no profile is told apart.
  if (std::ifstream in{ini, std::ios::binary}) r.after = std::string(std::istreambuf_iterator<char>(in), {});
  std::error_code ec;
  // The overload with an error code does not throw, so trouble in clearing up cannot replace the
  // result of the test.
  fs::remove_all(root, ec);
  return r;
}

// Checks what loading alone does, with no registration in between. The Toolfile key decides: slot
// 3 with nothing but a path is DarkBlue, and its status reads " : :WORK:ORDERS.FSL" because the
// blank type is still put before the separator. A label and type without a path define nothing.
// The first case also shows that opening and closing the toolbar creates no file.
TEST(ToolRegistry, LoadsSlotsAtOpen) {
  // In the third case the count says 2 while six slots are filled, and all six load, so the count
  // plays no part in loading. Slot 4 stores a drive path instead of an alias path, and both kinds
  // are shown in the status line as stored.
  const Case cases[] = {
      {"first start without the file: six undefined grey buttons, and no file is made",
       R"(open-toolbar
expect no-profile
tab 4
expect caption ToolButton1 Undefined
expect color ToolButton1 DarkGray
expect caption ToolButton6 Undefined
expect color ToolButton6 DarkGray
hover ToolButton4
expect status $UNDEFINED
close-toolbar
expect no-profile
)"},
      {"Toolfile3 alone: slot 3 is defined with a blank label and a blank type",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile3=:WORK:ORDERS.FSL\n"
open-toolbar
tab 4
expect caption ToolButton3 ""
expect color ToolButton3 DarkBlue
expect color ToolButton2 DarkGray
hover ToolButton3
expect status " : :WORK:ORDERS.FSL"
press ToolButton3
expect none opened
expect none dialog
)"},
      {"all six load whatever Toolcount says; labels are taken as they stand",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=2\nToolfile1=:WORK:ORDERS.FSL\nToollabel1=One\nTooltype1=FORM\nToolfile2=:WORK:SALES.RSL\nToollabel2=Two\nTooltype2=REPORT\nToolfile3=:WORK:TOTALS.SSL\nToollabel3=Three\nTooltype3=SCRIPT\nToolfile4=C:\\WORK\\ORDERS.FSL\nToollabel4=Four\nTooltype4=FORM\nToolfile5=:WORK:ORDERS.FSL\nToollabel5=A label far too long\nTooltype5=FORM\nToolfile6=:WORK:ORDERS.FSL\nToollabel6=Six\nTooltype6=FORM\n"
open-toolbar
tab 4
expect caption ToolButton1 One
expect caption ToolButton2 Two
expect caption ToolButton3 Three
expect caption ToolButton4 Four
expect caption ToolButton5 "A label far too long"
expect caption ToolButton6 Six
expect color ToolButton1 DarkBlue
expect color ToolButton6 DarkBlue
hover ToolButton2
expect status "REPORT : :WORK:SALES.RSL"
hover ToolButton4
expect status "FORM : C:\\WORK\\ORDERS.FSL"
)"},
      {"a blank Toolfile and slot numbers outside 1 to 6 leave every slot undefined",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolfile1=\nToollabel1=Ghost\nTooltype1=FORM\nToolfile0=:WORK:ORDERS.FSL\nToollabel0=Zero\nToolfile7=:WORK:ORDERS.FSL\nToollabel7=Seven\nTooltype7=FORM\n"
open-toolbar
tab 4
expect caption ToolButton1 Undefined
expect color ToolButton1 DarkGray
expect caption ToolButton6 Undefined
hover ToolButton1
expect status $UNDEFINED
)"},
  };
  // A press on slot 3 of the second case opens nothing and shows no dialog although its file
  // exists: a blank type names nothing to run.
  playAll(cases);
}

// The count decides whether a definition is new, and a new one writes count + 1 first.
TEST(ToolRegistry, ToolcountDecidesWhetherADefinitionIsNew) {
  // A row is the count found in the file, the button to define and the count expected to be
  // written. A slot that is already defined skips the count, unless the count reads as 0.
  struct CountCase {
    const char* countLine;  // "" for a file without the key
    int button;             // 1 is defined in the file, 2 is not
    const char* written;    // the Toolcount written, or nullptr for none
  };
  // The sign is kept in the sum: -1 becomes 0 and -32768 becomes -32767. Text after the digits, a
  // fraction, two signs or a number outside -32768 to 32767 makes the whole value unreadable, so
  // "3x" counts as 0 and not as 3; button 1 then writes 0 + 1 = 1 although its slot is defined.
  const CountCase cases[] = {
      {"Toolcount=2\n", 1, nullptr},
      {"Toolcount=2\n", 2, "3"},
      {"Toolcount = 0\n", 1, "1"},  // a count of 0 makes even a redefinition new
      {"Toolcount=-1\n", 1, nullptr},
      {"Toolcount=-1\n", 2, "0"},
      {"Toolcount=+4\n", 2, "5"},
      {"Toolcount=\"7\"\n", 2, "8"},
      {"Toolcount=32767\n", 2, "32767"},  // full: stays full, never wraps
      {"Toolcount=-32768\n", 2, "-32767"},
      // Unreadable counts are 0, so a redefinition counts as new.
      {"", 1, "1"},
      {"Toolcount=\n", 1, "1"},
      {"Toolcount=lots\n", 1, "1"},
      {"Toolcount=3x\n", 1, "1"},
      {"Toolcount=2.5\n", 1, "1"},
      {"Toolcount=+-2\n", 1, "1"},
      {"Toolcount=32768\n", 1, "1"},
      {"Toolcount=-32769\n", 1, "1"},
      {"Toolcount=99999999999999999999\n", 1, "1"},
  };
  for (const auto& c : cases) {
    std::string b = std::to_string(c.button);
    // Built from the row's count line followed by a complete slot 1. Slot 2 is absent, which is
    // what makes button 2 a first definition.
    std::string s = profileFile(std::string("[Tools]\n") + c.countLine +
                                "Toolfile1=:WORK:ORDERS.FSL\nToollabel1=Orders\nTooltype1=FORM\n");
    s += "open-toolbar\ntab 4\nbrowse WORK \"\" SALES.RSL \"*.rsl\"\ntype Sales\n";
    s += "right-click ToolButton" + b + "\n";
    // The count is expected before the slot's keys, the order in which the registration writes
    // them. A row with nullptr expects the three keys alone.
    if (c.written) s += std::string("expect wrote Toolcount ") + c.written + "\n";
    s += "expect wrote Toolfile" + b + " :WORK:SALES.RSL\n";
    s += "expect wrote Toollabel" + b + " Sales\n";
    s += "expect wrote Tooltype" + b + " REPORT\n";
    // Closes the list. Without it, a count written where the row says none could go unnoticed.
    s += "expect none wrote\n";
    SCOPED_TRACE(std::string(c.countLine) + " button " + b);
    EXPECT_SESSION_PASSES(expand(s));
  }
}

// The one full registration checked both as events and as bytes. From no file at all it has to
// produce the section header, the count and three keys, all with CRLF ends; nothing is written for
// the other five slots.
TEST(ToolRegistry, NewRegistrationWritesCountThenTheSlotsThreeKeys) {
  auto r = playWithProfile(std::nullopt, R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton2
expect wrote Toolcount 1
expect wrote Toolfile2 :WORK:ORDERS.FSL
expect wrote Toollabel2 Orders
expect wrote Tooltype2 FORM
expect none wrote
)");
  EXPECT_EQ(r.run.code, 0) << r.run.err << "\n" << r.run.out;
  // Stops here if no file was written, because the comparison below dereferences the optional.
  ASSERT_TRUE(r.after);
  EXPECT_EQ(*r.after,
            "[Tools]\r\nToolcount=1\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Orders\r\nTooltype2=FORM\r\n");
}

// Two new tools count 1 and 2; redefining one of them writes no count.
TEST(ToolRegistry, CountGrowsOnlyWithNewDefinitions) {
  // Slot 1 is defined, then slot 5, then slot 1 anew with another type. The first two find
  // undefined slots and raise the count from 0 to 1 and from 1 to 2. The third finds slot 1
  // defined and the count at 2, so it replaces the three keys and leaves the count alone.
  EXPECT_SESSION_PASSES(expand(
      R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton1
browse WORK "" SALES.RSL "*.rsl"
type Sales
right-click ToolButton5
browse WORK "" TOTALS.SSL "*.ssl"
type Totals
right-click ToolButton1
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:ORDERS.FSL
expect wrote Toollabel1 Orders
expect wrote Tooltype1 FORM
expect wrote Toolcount 2
expect wrote Toolfile5 :WORK:SALES.RSL
expect wrote Toollabel5 Sales
expect wrote Tooltype5 REPORT
expect wrote Toolfile1 :WORK:TOTALS.SSL
expect wrote Toollabel1 Totals
expect wrote Tooltype1 SCRIPT
expect none wrote
expect profile Toolcount 2
)"));
}

// A failed write: the stop message; memory keeps the new tool without its flag changing, the file
// keeps the keys written before the failure, and the buttons are not repainted.
TEST(ToolRegistry, FailedWriteLeavesWhatTheFailedKeyStopped) {
  // The cases go through the keys in writing order, for an undefined and for a defined slot.
  // Caption, status and file can disagree afterwards: when Toolfile2 fails on a defined slot, the
  // button still reads Orders, the status and the press use the new REPORT path from memory, and
  // the file holds the old tool. Reopening settles it in favour of the file, as the Toollabel2
  // case shows: the new path with the old label and type.
  const Case cases[] = {
      {"Toolcount fails unreported; the slot is written and defined",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
fail-write Toolcount
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect none dialog
expect profile Toolcount absent
expect profile Toolfile2 :WORK:ORDERS.FSL
expect profile Tooltype2 FORM
expect caption ToolButton2 Orders
expect color ToolButton2 DarkBlue
)"},
      {"Toolfile of an undefined slot: it stays undefined, the count keeps its increase",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
fail-write Toolfile2
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect profile Toolcount 1
expect profile Toolfile2 absent
expect profile Toollabel2 absent
expect caption ToolButton2 Undefined
expect color ToolButton2 DarkGray
hover ToolButton1
hover ToolButton2
expect status $UNDEFINED
press ToolButton2
expect none opened
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton2
expect profile Toolcount 2
)"},
      {"Toollabel of an undefined slot: Toolfile is in the file, and the next open loads the slot from it",
       R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
fail-write Toollabel2
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect profile Toolcount 1
expect profile Toolfile2 :WORK:ORDERS.FSL
expect profile Toollabel2 absent
expect profile Tooltype2 absent
expect color ToolButton2 DarkGray
close-toolbar
open-toolbar
tab 4
expect caption ToolButton2 ""
expect color ToolButton2 DarkBlue
hover ToolButton2
expect status " : :WORK:ORDERS.FSL"
)"},
      {"Toolfile of a defined slot: old label shown, new path and type run, file unchanged",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile2=:WORK:ORDERS.FSL\nToollabel2=Orders\nTooltype2=FORM\n"
open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
fail-write Toolfile2
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect caption ToolButton2 Orders
expect color ToolButton2 DarkBlue
hover ToolButton1
hover ToolButton2
expect status "REPORT : :WORK:SALES.RSL"
press ToolButton2
expect opened report :WORK:SALES.RSL
expect profile Toolcount 1
expect profile Toolfile2 :WORK:ORDERS.FSL
expect profile Toollabel2 Orders
expect profile Tooltype2 FORM
)"},
      {"Toollabel of a defined slot: the new path with the old label and type, also after reopening",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile2=:WORK:ORDERS.FSL\nToollabel2=Orders\nTooltype2=FORM\n"
open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
fail-write Toollabel2
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect profile Toolfile2 :WORK:SALES.RSL
expect profile Toollabel2 Orders
expect profile Tooltype2 FORM
close-toolbar
open-toolbar
tab 4
expect caption ToolButton2 Orders
hover ToolButton2
expect status "FORM : :WORK:SALES.RSL"
)"},
      {"Tooltype of a defined slot: path and label are new, the type is old",
       R"(file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile2=:WORK:ORDERS.FSL\nToollabel2=Orders\nTooltype2=FORM\n"
open-toolbar
tab 4
browse WORK "" SALES.RSL "*.rsl"
type Sales
fail-write Tooltype2
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect caption ToolButton2 Orders
expect profile Toolfile2 :WORK:SALES.RSL
expect profile Toollabel2 Sales
expect profile Tooltype2 FORM
)"},
      {"a folder where the file should be: nothing loads, and the registration fails",
       R"(file C:\WINDOWS\VANTORIX.INI\KEEP.TXT
open-toolbar
tab 4
expect color ToolButton1 DarkGray
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view * *
expect dialog msgStop "" $CANNOT
expect caption ToolButton1 Undefined
)"},
  };
  // The dialogs are expected in the order they came up, browser, label prompt and then the stop
  // message. The Toolcount case ends with "expect none dialog" instead, since that failure is not
  // reported to the user.
  playAll(cases);
}

// A write that fails is no "wrote": it is queued as "write-failed", and the writes before it stay
// what they were. A failed Toolcount does not stop the slot's three keys.
TEST(ToolRegistry, AFailedWriteIsQueuedAsWriteFailed) {
  // One key made to fail while slot 2 is defined for the first time.
  struct FailCase {
    // Used three times: in the fail-write command, in the expected event and in the transcript
    // line.
    const char* key;
    std::vector<std::string> wrote;  // KEY VALUE, in order
    // What would have been stored. The failure event carries it, so a failed write can be told
    // from one that was not tried.
    const char* failedValue;
  };
  // The "wrote" lists grow with the position of the failing key: none of the slot's keys for
  // Toolfile2, one for Toollabel2, two for Tooltype2, each after Toolcount 1. The first row is the
  // exception, where all three slot keys follow the failed count.
  const FailCase cases[] = {
      {"Toolcount", {"Toolfile2 :WORK:ORDERS.FSL", "Toollabel2 Orders", "Tooltype2 FORM"}, "1"},
      {"Toolfile2", {"Toolcount 1"}, ":WORK:ORDERS.FSL"},
      {"Toollabel2", {"Toolcount 1", "Toolfile2 :WORK:ORDERS.FSL"}, "Orders"},
      {"Tooltype2", {"Toolcount 1", "Toolfile2 :WORK:ORDERS.FSL", "Toollabel2 Orders"}, "FORM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::string s = std::string("open-toolbar\ntab 4\nbrowse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype Orders\n") +
                    "fail-write " + c.key + "\nright-click ToolButton2\n";
    for (const auto& kv : c.wrote) s += "expect wrote " + kv + "\n";
    // The first "none" proves that no later key was written, the second that no later key was
    // tried and failed. For Toollabel2 this means that Tooltype2 was left alone.
    s += "expect none wrote\nexpect write-failed " + std::string(c.key) + " " + c.failedValue +
         "\nexpect none write-failed\n";
    auto run = testing::play(expand(s));
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    // The transcript line has a form of its own, with the file, the section and a quoted value,
    // for example [Tools] Toolcount="1"; the session's expectations do not cover that form.
    EXPECT_NE(run.out.find("write-failed C:\\WINDOWS\\VANTORIX.INI [Tools] " + std::string(c.key) + "=\"" +
                           c.failedValue + "\"\n"),
              std::string::npos)
        << run.out;
  }
}

// Damaged or unusual files: the toolbar opens and loads what it can read, and a registration
// changes nothing in the file but its own keys.
TEST(ToolRegistry, DamagedProfileLoadsWhatItCanAndKeepsTheRest) {
  std::string garbage;
  // The bytes look random but are the same on each run, because the seed is fixed and unsigned
  // arithmetic wraps in a defined way. One byte is added per turn, so the loop stops at exactly
  // 4096.
  for (unsigned x = 12345; garbage.size() < 4096;) {
    x = x * 1103515245u + 12345u;
    garbage += static_cast<char>(x >> 16);
  }
  // Far longer than a usual path, to show that a slot is loaded without regard to length. No such
  // file exists, hence the Error box when its button is pressed.
  const std::string longPath = ":WORK:" + std::string(100000, 'A') + ".FSL";
  struct Damaged {
    const char* what;
    // Has to be a std::string built with a known length, because NUL bytes are part of some rows.
    std::string bytes;
    const char* expectations;  // after the tools tab is shown
    const char* count;         // the Toolcount that defining slot 6 writes
  };
  // Where adjacent literals end in s, the suffix covers all of them, and the NUL bytes inside are
  // kept. In the row with duplicates, [TOOLS] is the same section as [Tools] in another case, so
  // Toolfile2 below it is not read and slot 2 stays Undefined; the Toolcount=5 further down is
  // passed over too, and slot 6 writes 1.
  const Damaged cases[] = {
      {"empty", "", "expect color ToolButton1 DarkGray\n", "1"},
      {"binary garbage", garbage, "expect color ToolButton1 DarkGray\n", "1"},
      {"NUL bytes before the section and inside other values",
       "\0\0junk\0\r\n[Other]\r\nKey=a\0b\r\n[Tools]\r\nToolfile1=:WORK:ORDERS.FSL\r\nToollabel1=Orders\r\n"
       "Tooltype1=FORM\r\n"s,
       "expect caption ToolButton1 Orders\npress ToolButton1\nexpect opened form :WORK:ORDERS.FSL\n", "1"},
      {"lines of 100,000 characters",
       std::string(100000, 'x') + "\r\n[Tools]\r\nToolcount=1\r\nToolfile1=" + longPath +
           "\r\nToollabel1=Long\r\nTooltype1=FORM\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=" +
           std::string(100000, 'L') + "\r\nTooltype2=FORM\r\n",
       "expect caption ToolButton1 Long\npress ToolButton1\nexpect dialog msgStop Error *\n"
       "expect color ToolButton2 DarkBlue\n",
       "2"},
      {"duplicate sections and keys: the first of each",
       "[Tools]\r\nToolfile1=:WORK:ORDERS.FSL\r\nToollabel1=First\r\nToollabel1=Second\r\nTooltype1=FORM\r\n"
       "[TOOLS]\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Hidden\r\n[Tools]\r\nToolcount=5\r\n",
       "expect caption ToolButton1 First\nexpect caption ToolButton2 Undefined\n", "1"},
      {"no Tools section", "; settings\r\n[Other]\r\nToolfile1=:WORK:ORDERS.FSL\r\nToolcount=3\r\n",
       "expect color ToolButton1 DarkGray\n", "1"},
      {"CR-only line ends and a bad count",
       "[Tools]\rToolcount=many\rToolfile1=:WORK:ORDERS.FSL\rToollabel1=Cr\rTooltype1=FORM\r",
       "expect caption ToolButton1 Cr\n", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's own checks come first, on the slots as loaded; then slot 6, which no row defines,
    // is registered to see how the damaged file is written to.
    auto r = playWithProfile(c.bytes, std::string("open-toolbar\ntab 4\n") + c.expectations +
                                          "browse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype Six\n"
                                          "right-click ToolButton6\nexpect caption ToolButton6 Six\n");
    EXPECT_EQ(r.run.code, 0) << r.run.err;
    // Leaves the whole test, so the rows after one without a file are not played.
    ASSERT_TRUE(r.after);
    // The profile writer keeps every other byte (its own tests show how); here the file must be
    // exactly the old one with the four writes of the registration applied, in their order.
    std::string want = c.bytes;
    // Feeds each result into the next write. The order must match the registration's, since a key
    // that is not there yet is added behind those before it. The bare braces take their type from
    // the first pair.
    for (auto [key, value] : {std::pair{"Toolcount", c.count},
                              {"Toolfile6", ":WORK:ORDERS.FSL"},
                              {"Toollabel6", "Six"},
                              {"Tooltype6", "FORM"}})
      want = host::profile::applyProfileWrite(want, "Tools", key, value);
    EXPECT_EQ(*r.after, want);
  }
}

// The same with the expected bytes spelled out: other sections, a key above 6 and a later
// duplicate section stay as they were, and the slot's keys join the first "Tools" section.
TEST(ToolRegistry, RegistrationKeepsOtherBytesExactly) {
  // The s suffix keeps the leading NUL byte. The first section is spelled [tools] and holds no
  // slot from 1 to 6, so slot 2 is undefined here although a later [Tools] names a Toolfile2.
  const std::string before =
      "\0junk\r\n[Other]\r\nA = 1\r\n[tools]\r\n; note\r\nToolfile7=C:\\X.FSL\r\n[Tools]\r\nToolfile2=dup\r\n"s;
  auto r = playWithProfile(before, R"(open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton2
)");
  EXPECT_EQ(r.run.code, 0) << r.run.err;
  ASSERT_TRUE(r.after);
  // Written out by hand, so it does not depend on applyProfileWrite, unlike the test before this
  // one. The spacing in "A = 1", the note and the lower-case header must all come through.
  EXPECT_EQ(*r.after,
            "\0junk\r\n[Other]\r\nA = 1\r\n[tools]\r\n; note\r\nToolfile7=C:\\X.FSL\r\n"
            "Toolcount=1\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Orders\r\nTooltype2=FORM\r\n"
            "[Tools]\r\nToolfile2=dup\r\n"s);
}

// Gives the defined slot 2 a second tool. The label prompt opens blank instead of offering
// "Orders", the three keys are replaced and the count stays 1. The right-click puts the pointer on
// the button before the change, so the status still shows the old form until the pointer leaves
// and comes back.
TEST(ToolButtons, RedefinitionStartsEmptyReplacesKeysAndRepaintsAll) {
  auto r = testing::play(expand(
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
  // The session's own expectations show up in the exit code; the JSON text is needed for the
  // repaint check below.
  EXPECT_EQ(r.code, 0) << r.err << "\n" << r.out;
  // After the last write, every one of the six labels is painted again; the text transcript
  // leaves out the repaints that change nothing, so the JSON one shows them.
  auto tail = r.out.substr(r.out.find("\"key\":\"Tooltype2\""));
  // Looks for each button, not just the changed one: a definition repaints all six captions. The
  // failure text adds the button number and the part of the transcript searched.
  for (int n = 1; n <= 6; ++n)
    EXPECT_NE(tail.find("\"kind\":\"label\",\"object\":\"ToolButton" + std::to_string(n) + "\""), std::string::npos)
        << n << "\n" << tail;
}

// A refused label does not end the registration: the message appears, the prompt comes back with
// the refused text in it, and nothing is written until a label passes. A session has to supply one
// "type" answer for each prompt it expects.
TEST(ToolButtons, LabelPromptRepeatsUntilOneToTenCharacters) {
  // The case with the umlaut sits on the limit on purpose: in UTF-8 "Übersicht1" has 10 characters
  // but 11 bytes and is accepted, while "Übersicht12" has 11 characters and is refused. A byte
  // count would refuse both. In the last case the blanks count towards the limit too: " Orders "
  // has 8 characters and is stored with both blanks.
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
  // The writes listed in these cases show that the refused attempts left no trace: the count is 1
  // after two prompts as after one.
  playAll(cases);
}

// A byte that splits the profile line (CR, LF, NUL) is refused at the prompt; every other one, the
// tab and the other control bytes among them, is taken as typed.
TEST(ToolButtons, LabelWithALineBreakIsAskedForAgain) {
  // The s suffix matters for "x\0y", which would otherwise end after the x. The break may stand
  // alone, inside the text or as a CR LF pair.
  for (std::string bad : {"\r"s, "\n"s, "x\0y"s, "a\r\nb"s}) {
    SCOPED_TRACE(app::quoteAlways(bad));
    // Escaped or, for the other control bytes, raw inside the quotes.
    std::string word = app::quoteAlways(bad);
    // The second prompt is matched with wildcards because its text is the refused label, which
    // differs from row to row. The three writes belong to "Orders" alone.
    EXPECT_SESSION_PASSES(expand("open-toolbar\ntab 4\nbrowse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype " + word +
                                 "\ntype Orders\nright-click ToolButton1\nexpect dialog fileBrowser * *\n"
                                 "expect dialog view * \"\"\n"
                                 "expect dialog msgInfo \"\" \"Label must not contain a line break\"\n"
                                 "expect dialog view * *\nexpect none dialog\nexpect wrote Toolcount 1\n"
                                 "expect wrote Toolfile1 :WORK:ORDERS.FSL\nexpect wrote Toollabel1 Orders\n"));
  }
  // Blanks, accented letters, tabs, low control bytes and DEL each pass on the first prompt. The
  // toolbar is not reopened here, so the trimming that a label undergoes when the profile is read
  // again does not show.
  for (std::string good : {" "s, "~"s, "a b"s, "\xc3\xa9t\xc3\xa9"s, "a\tb"s, "\t"s, "a\x01"s, "\x1f"s, "Del\x7f"s}) {
    std::string word = app::quoteAlways(good);
    SCOPED_TRACE(word);
    // The same quoted word is typed, expected as the caption and expected in the profile, so a
    // change to even one byte on the way would fail.
    EXPECT_SESSION_PASSES(expand("open-toolbar\ntab 4\nbrowse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype " + word +
                                 "\nright-click ToolButton1\nexpect dialog fileBrowser * *\n"
                                 "expect dialog view * \"\"\nexpect none dialog\nexpect caption ToolButton1 " + word +
                                 "\nexpect wrote Toolcount 1\nexpect wrote Toolfile1 :WORK:ORDERS.FSL\n"
                                 "expect wrote Toollabel1 " + word + "\n"));
  }
}

TEST(ToolButtons, BrowserResultGivesPathAndType) {
  // The third character is the one after "*.": in "*.rsl" it is r, which stores REPORT, and in
  // "*.SSL" it is S, which stores SCRIPT. The stored type is in capitals whatever the case of the
  // filter.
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
  // In each case but the cancelled one, the button is defined from the answer, and all but the
  // cancelled session end with a press that opens the stored path unchanged.
  playAll(cases);
}

// A browser answer is kept until a browser takes it; then the alias (or a drive letter in its
// place) and the file it names must be there, or the session cannot be played. The filter is the
// toolbar's to judge.
TEST(ToolButtons, BrowserAnswerNamesWhatIsThere) {
  // Unlike Case, a row here states how the run is to end, because several of these sessions are
  // meant to fail.
  struct BrowseCase {
    const char* what;
    const char* session;  // after "open-toolbar\ntab 4\n"
    // The expected exit code: 0 when the session passes, 1 when it was played but an answer was
    // left over, 2 when it could not be played on.
    int code;
    // Part of the expected message. It is searched for, not compared whole, so two rows can give
    // just its end.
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
    // Played directly, because a run that is expected to end with code 1 or 2 would not count as a
    // passed session.
    auto run = testing::play(expand(std::string("open-toolbar\ntab 4\n") + c.session));
    EXPECT_EQ(run.code, c.code) << run.err << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// A filter that names no form, report or script would make a defined button that runs nothing:
// the choice is refused before the label is asked for.
TEST(ToolButtons, FilterOfNoToolKindIsRefused) {
  // ORDERS.FSL is a form, but that does not help: the choice hangs on the filter's third
  // character. "*.*" has a star there, "*.db" a d, and "*." and "F" are too short to have one. No
  // "type" answer is supplied, as the label prompt must not come up.
  for (const char* filter : {"*.*", "*.db", "*.", "", "F"}) {
    SCOPED_TRACE(filter);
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

// The text is worked out when the pointer enters a button, from that button's type and path, and
// stays until the pointer moves on. That is why the second case still shows the undefined text
// after slot 3 has been defined, and why it visits button 4 before it expects the new one.
TEST(ToolButtons, StatusLine) {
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

// A press looks at the type first and at the file second. Slot 3 in the case of odd types names
// GONE.FSL, which does not exist, yet no Error box comes up because it has no type. The comparison
// is exact, so "form" in small letters runs nothing either.
TEST(ToolButtons, PressRunsTheToolOfItsType) {
  // Two kinds of failure are kept apart. A missing file is found by the toolbar, which shows its
  // own Error box and asks the host for nothing; a file of the wrong kind gets as far as the host,
  // which shows errorShow and leaves an "open-failed" event. Neither leaves an "opened" event.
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
  // The first paths in the list aim at this file. On a machine without it "not found" would be
  // true anyway and the test would prove nothing.
  ASSERT_TRUE(fs::exists("/etc/passwd"));
  // Covers climbing with ".." from the drive and from an alias, forward slashes, a bare host path,
  // a drive and an alias that are not defined, and a folder that does exist. Each gets the same
  // answer as a missing file, down to C:\WORK, which is there but is no file.
  for (std::string stored :
       {R"(C:\..\..\etc\passwd)", R"(C:\..\..\..\..\..\..\..\..\etc\passwd)", R"(:WORK:..\..\..\etc\passwd)",
        "C:/../../etc/passwd", "/etc/passwd", R"(Q:\ORDERS.FSL)", ":NOSUCH:ORDERS.FSL", R"(C:\WORK)"}) {
    SCOPED_TRACE(stored);
    // The path goes through quoteAlways twice, once inside the profile text and once in the
    // expected message, so its backslashes arrive as stored in both. The message repeats the
    // stored path, not a resolved one.
    EXPECT_SESSION_PASSES(expand(profileFile("[Tools]\nToolfile1=" + stored + "\nToollabel1=Escape\nTooltype1=FORM\n") +
                                 "open-toolbar\ntab 4\npress ToolButton1\nexpect dialog msgStop Error " +
                                 app::quoteAlways("File " + stored + " not found.") +
                                 "\nexpect none dialog\nexpect none opened\n"));
  }
}

// The walk-through for people keeps doing what it says.
TEST(ToolButtons, ExampleSessionPasses) {
  // VTB_SOURCE_DIR is joined to the next literal by the compiler, so the build must define it as a
  // quoted string.
  std::ifstream in(VTB_SOURCE_DIR "/examples/tools.session", std::ios::binary);
  ASSERT_TRUE(in) << "examples/tools.session is missing";
  // Played without expand: the example has to bring its own alias and files and cannot use the $
  // placeholders.
  EXPECT_SESSION_PASSES(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace
}  // namespace vantorix
