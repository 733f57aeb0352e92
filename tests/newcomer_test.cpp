// A newcomer's first hour: a misspelt name, title or command gets the nearest right one, errors
// say what to do, and the transcript tells the story of the session.
#include <gtest/gtest.h>

#include <string>

#include "session_fixture.h"

namespace vantorix {
namespace {

// One misspelling and the answer it must get. The session text holds one command to a line and its
// last command is the mistaken one, so the lines before it only set the scene.
struct Misspelt {
  const char* what;
  const char* session;
  const char* says;  // what the error must hold
};

// The row for a hidden button differs from the first ones in leaving out `tab 2`: the name is
// spelt right there, and the error has to name the tab instead of a nearer spelling.
const Misspelt kMisspelt[] = {
    {"a name without its blank", "open-toolbar\ntab 2\npress AlignLeft\n", "did you mean \"Align Left\"?"},
    {"the other spelling", "open-toolbar\ntab 2\npress \"Align Center\"\n", "did you mean \"Align Centre\"?"},
    {"a shortened word", "open-toolbar\ntab 2\npress \"Adjust Spacing - Horz\"\n",
     "did you mean \"Adjust Spacing - Horiz\"?"},
    {"the first word only", "open-toolbar\ntab 2\npress Ungroup\n", "did you mean \"Ungroup selected object\"?"},
    {"a misspelt title", "form \"Form : invoice.fsl\" design\nselect \"Form : invoce.fsl\"\n",
     "the open windows: \"Form : invoice.fsl\"; did you mean \"Form : invoice.fsl\"?"},
    {"a command", "open-toolbar\nprss Close\n", "unknown command \"prss\"; did you mean \"press\"?"},
    {"an expectation", "open-toolbar\nexpect staus \"\"\n", "did you mean \"status\"?"},
    {"a text with blanks", "open-toolbar\nexpect status Align Left\n",
     "\"expect status\" takes 1 word, got 2: put \"Align Left\" in quotes"},
    {"a hidden button", "open-toolbar\npress \"Align Left\"\n", "\"Align Left\" is on tab 2"},
    {"a popup item", "form \"Form : A\" design\nopen-toolbar\ntab 3\npopup \"200%\"\npress ZoomButton\n",
     "it offers \"25 %\", \"50 %\", \"100 %\", \"200 %\", \"400 %\""},
};

// The suite made from this class runs under the prefix Cases, which keeps it apart from the plain
// tests that share the name Newcomer.
class Newcomer : public ::testing::TestWithParam<Misspelt> {};

TEST_P(Newcomer, GetsTheWordMeant) {
  const Misspelt& c = GetParam();
  auto run = testing::play(c.session);
  EXPECT_EQ(run.code, 2) << run.out;
  // A substring search, so a row pins only the telling part of the message and the wording around
  // it may change.
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, Newcomer, ::testing::ValuesIn(kMisspelt),
                         [](const ::testing::TestParamInfo<Misspelt>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, and must
                           // differ: "a popup item" becomes "a_popup_item". Two labels that differ
                           // only in punctuation would collide.
                           for (char ch : std::string(info.param.what))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(Newcomer, ATitleInAnotherCaseNamesTheSameWindow) {
  EXPECT_SESSION_PASSES(R"(form "Form : invoice.fsl" design
object "form : INVOICE.FSL" A at 0 0 100 100
expect position "FORM : invoice.fsl" A 0 0 100 100
)");
}

// The transcript tells the story: the session's comments as headings, each action echoed before
// what it caused, and at the end what held and where the pictures went.
TEST(Newcomer, TheTranscriptTellsTheStory) {
  auto run = testing::play(R"(# Tab 2 and a look at it.
open-toolbar
tab 2
expect tab 2
hover "Align Left"
expect status "Align Left"
snapshot C:\SHOTS\TAB2.PNG
)");
  ASSERT_EQ(run.code, 0) << run.err;
  // First position of a text in the transcript. Comparing two positions checks the order of the
  // story, not just its content.
  auto at = [&](const std::string& s) { return run.out.find(s); };
  ASSERT_NE(at("## Tab 2 and a look at it."), std::string::npos) << run.out;
  EXPECT_LT(at("## Tab 2"), at("> open-toolbar"));
  EXPECT_LT(at("> tab 2"), at("shown tabBox2"));
  EXPECT_LT(at("> hover \"Align Left\""), at("status \"Align Left\""));
  EXPECT_EQ(at("> expect"), std::string::npos) << "expectations are not echoed";
  EXPECT_NE(at("snapshot written: C:\\SHOTS\\TAB2.PNG"), std::string::npos) << run.out;
  // The line breaks on both sides pin the whole line, so a count such as 12 cannot pass for 2.
  EXPECT_NE(at("\n2 expectations held\n"), std::string::npos) << run.out;
  // Both expectations are counted although one fails, so a failed expectation does not end the
  // session.
  auto failed = testing::play("open-toolbar\nexpect tab 1\nexpect tab 3\n");
  EXPECT_NE(failed.out.find("1 of 2 expectations failed"), std::string::npos) << failed.out;
  // A repaint that changes nothing stays out of the text transcript, and in the JSON one.
  const char* define = R"(alias WORK C:\WORK
file C:\WORK\A.FSL
open-toolbar
tab 4
browse WORK "" A.FSL "*.fsl"
type Alpha
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view * *
)";
  auto count = [](const std::string& out, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
    return n;
  };
  auto text = testing::play(define);
  // The same session in the other format, so a difference in the counts below comes from the
  // format alone.
  auto json = testing::play(define, app::TranscriptFormat::Json);
  ASSERT_EQ(text.code, 0) << text.err;
  // The blank after the name keeps longer names, such as ToolButton20, out of the count.
  EXPECT_EQ(count(text.out, "label ToolButton2 "), 1u) << text.out;
  EXPECT_EQ(count(json.out, "\"kind\":\"label\",\"object\":\"ToolButton2\""), 2u) << json.out;
  EXPECT_EQ(count(text.out, "label ToolButton1 \"Alpha\" DarkBlue"), 1u) << text.out;
}

}  // namespace
}  // namespace vantorix
