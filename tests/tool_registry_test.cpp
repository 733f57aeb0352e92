// The tools tab's registry: the tool slots in VANTORIX.INI, read at open and written on registration.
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

// Each session opens the toolbar, turns to the tools tab and reads back what the six buttons made
// of VANTORIX.INI. A slot counts as defined when its Toolfile holds something, whatever the label,
// type and count say: Toolfile3 alone turns slot 3 DarkBlue with a blank caption, while
// Toollabel1=Ghost beside a blank Toolfile1 leaves slot 1 DarkGray. Toolfile0 and Toolfile7 belong
// to no button.
TEST(ToolRegistry, LoadsSlotsAtOpen) {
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
  // The sessions rely on playAll to define the alias WORK with its files and to fill in
  // $UNDEFINED; played as they stand here they would lack both.
  playAll(cases);
}

// The count decides whether a definition is new, and a new one writes count + 1 first.
TEST(ToolRegistry, ToolcountDecidesWhetherADefinitionIsNew) {
  // One row pairs a count line in the file with the button that is then given a tool. The count is
  // written when the slot was undefined or when the count reads as 0; in other cases the stored
  // line stays as it is.
  struct CountCase {
    const char* countLine;  // "" for a file without the key
    int button;             // 1 is defined in the file, 2 is not
    const char* written;    // the Toolcount written, or nullptr for none
  };
  // With a count of 2, button 1 writes none because its slot is defined, and button 2 writes 3. A
  // readable count is a whole number from -32768 to 32767, with blanks around it, quotes or one
  // sign allowed. 32768 is out of range and reads as 0, so even button 1 writes 1. At the top the
  // write still happens, but repeats 32767.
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
    // The file defines slot 1 and no other, so button 1 is a redefinition and button 2 a first
    // definition in each row; only the count line and the button differ between rows.
    std::string s = profileFile(std::string("[Tools]\n") + c.countLine +
                                "Toolfile1=:WORK:ORDERS.FSL\nToollabel1=Orders\nTooltype1=FORM\n");
    // The browser answer and the label are laid ready before the right-click, which asks for them
    // in that order.
    s += "open-toolbar\ntab 4\nbrowse WORK \"\" SALES.RSL \"*.rsl\"\ntype Sales\n";
    s += "right-click ToolButton" + b + "\n";
    // For nullptr no Toolcount line is added, so a count written after all is caught by the
    // "expect none wrote" at the end. For "3" the count is expected ahead of the slot's own keys.
    if (c.written) s += std::string("expect wrote Toolcount ") + c.written + "\n";
    s += "expect wrote Toolfile" + b + " :WORK:SALES.RSL\n";
    s += "expect wrote Toollabel" + b + " Sales\n";
    s += "expect wrote Tooltype" + b + " REPORT\n";
    s += "expect none wrote\n";
    SCOPED_TRACE(std::string(c.countLine) + " button " + b);
    EXPECT_SESSION_PASSES(expand(s));
  }
}

// Starts with no profile at all, so the registration has to make the file and its section as well.
// The missing count reads as 0, which makes 1 the first value written, before the three keys of
// slot 2.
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
  // Ends the test when the run left no file, since the next check dereferences the optional.
  ASSERT_TRUE(r.after);
  // Compares the whole file, so another key order, a blank line too many or a bare LF would fail
  // although the "wrote" events were right.
  EXPECT_EQ(*r.after,
            "[Tools]\r\nToolcount=1\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Orders\r\nTooltype2=FORM\r\n");
}

// Two new tools count 1 and 2; redefining one of them writes no count.
TEST(ToolRegistry, CountGrowsOnlyWithNewDefinitions) {
  // All three registrations run before the first write is checked, so the events are read
  // afterwards in the order they were made: 1 with slot 1, 2 with slot 5, then slot 1 again
  // without a count. The final count is 2, the number of new definitions, not 3, the number of
  // registrations.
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
  // The keys are written in the order Toolcount, Toolfile, Toollabel, Tooltype, and the first
  // failure stops the rest, except that a failed Toolcount lets the other three go on. A failed
  // Toollabel2 therefore leaves Toolfile2 in the file: an undefined slot stays grey until the
  // toolbar is closed, then loads as defined with a blank label. A retry after a failed Toolfile2
  // raises the count from 1 to 2, because the slot was still undefined.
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
  // Some sessions hover over ToolButton1 before ToolButton2. The right-click has already put the
  // pointer on button 2, and the status line does not show the new tool until the pointer enters
  // that button again.
  playAll(cases);
}

// A write that fails is no "wrote": it is queued as "write-failed", and the writes before it stay
// what they were. A failed Toolcount does not stop the slot's three keys.
TEST(ToolRegistry, AFailedWriteIsQueuedAsWriteFailed) {
  // Describes one registration of slot 2 that starts without a profile, so the count is 1 in each
  // row and the slot is new.
  struct FailCase {
    const char* key;
    std::vector<std::string> wrote;  // KEY VALUE, in order
    // The value the failed write carried. It never reaches the file, but both the event and the
    // transcript must name it.
    const char* failedValue;
  };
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
    // Events are read by kind, so a waiting "write-failed" does not upset "expect none wrote".
    // When Toolfile2 fails, the session expects Toolcount 1, no other write, and one failure; the
    // last line shows that Toollabel2 and Tooltype2 were not tried as well.
    s += "expect none wrote\nexpect write-failed " + std::string(c.key) + " " + c.failedValue +
         "\nexpect none write-failed\n";
    // Calls play directly because the transcript in run.out is checked too.
    auto run = testing::play(expand(s));
    EXPECT_EQ(run.code, 0) << run.err << run.out;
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
  // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated. The
  // arithmetic is unsigned and wraps by definition; bits 16 to 23 of each state become one byte.
  for (unsigned x = 12345; garbage.size() < 4096;) {
    x = x * 1103515245u + 12345u;
    garbage += static_cast<char>(x >> 16);
  }
  // 100,010 characters that name no file: the slot still loads and shows its label, and the press
  // has to end in the Error box.
  const std::string longPath = ":WORK:" + std::string(100000, 'A') + ".FSL";
  struct Damaged {
    const char* what;
    // A std::string rather than a char pointer, because some rows hold NUL bytes that would end a
    // C string.
    std::string bytes;
    const char* expectations;  // after the tools tab is shown
    const char* count;         // the Toolcount that defining slot 6 writes
  };
  // The s suffix applies to the joined literal and keeps its NUL bytes. The last column follows
  // from the first Tools section alone: Toolcount=1 there gives 2, while the 5 in a repeated
  // section and the 3 under [Other] are not read and give 1, as does the unreadable "many".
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
    // Slot 6 is undefined in each row, so its registration writes a count as well as the three
    // keys.
    auto r = playWithProfile(c.bytes, std::string("open-toolbar\ntab 4\n") + c.expectations +
                                          "browse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype Six\n"
                                          "right-click ToolButton6\nexpect caption ToolButton6 Six\n");
    EXPECT_EQ(r.run.code, 0) << r.run.err;
    ASSERT_TRUE(r.after);
    // The profile writer keeps every other byte (its own tests show how); here the file must be
    // exactly the old one with the four writes of the registration applied, in their order.
    std::string want = c.bytes;
    // Each write is applied to the result of the one before, so the order decides where absent
    // keys land. The first pair spells out its type, and the bare braces after it take the same
    // one.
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
  // Section names match in any case, so the lower-case [tools] is the first section and the later
  // [Tools] is not read. Its Toolfile2=dup therefore does not define slot 2, and the registration
  // counts as new.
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
  // The four new lines stand after Toolfile7, at the end of the first section, and the repeated
  // section follows them unchanged.
  EXPECT_EQ(*r.after,
            "\0junk\r\n[Other]\r\nA = 1\r\n[tools]\r\n; note\r\nToolfile7=C:\\X.FSL\r\n"
            "Toolcount=1\r\nToolfile2=:WORK:ORDERS.FSL\r\nToollabel2=Orders\r\nTooltype2=FORM\r\n"
            "[Tools]\r\nToolfile2=dup\r\n"s);
}

}  // namespace
}  // namespace vantorix
