// The words of a session line, and the errors a session that cannot be played reports.
#include <gtest/gtest.h>

#include <chrono>

#include "app/run/commands.h"
#include "app/run/lexer.h"
#include "app/run/parser.h"
#include "session_fixture.h"

namespace vantorix::app {
namespace {

struct LexCase {
  const char* line;
  std::vector<std::string> words;
  bool ok;
};

TEST(SessionLexer, SplitsQuotesAndComments) {
  const LexCase cases[] = {
      {"press \"Align Left\"", {"press", "Align Left"}, true},
      {"file C:\\WORK\\A.FSL hello", {"file", "C:\\WORK\\A.FSL", "hello"}, true},
      {"type \"a\\\"b\\\\c\\nd\\re\\tf\"", {"type", "a\"b\\c\nd\re\tf"}, true},
      {"wait 300 # three ticks", {"wait", "300"}, true},
      {"expect status \"\"", {"expect", "status", ""}, true},
      {"answer \"# not a comment\"", {"answer", "# not a comment"}, true},
      {"   ", {}, true},
      {"press \"unclosed", {}, false},
      {"press \"a\"b", {}, false},
      {"type \"\\q\"", {}, false},
  };
  for (const auto& c : cases) {
    auto r = lexLine(c.line);
    EXPECT_EQ(r.error.empty(), c.ok) << c.line << ": " << r.error;
    if (!c.ok) continue;
    std::vector<std::string> got;
    for (auto& w : r.words) got.push_back(w.text);
    EXPECT_EQ(got, c.words) << c.line;
  }
}

TEST(SessionLexer, QuoteRoundTrips) {
  for (std::string s : {"plain", "Align Left", "a\"b", "tab\there", "", "C:\\WORK", "Größe",
                        "Gr\xF6\xDF"
                        "e",
                        "\xC3", "\xE2\x82"}) {
    auto r = lexLine("x " + quote(s));
    ASSERT_TRUE(r.error.empty()) << s << ": " << r.error;
    ASSERT_EQ(r.words.size(), 2u) << s;
    EXPECT_EQ(r.words[1].text, s);
  }
}

// Each word also as the host takes it: UTF-8 converted to Windows-1252, \xNN as that byte.
TEST(SessionLexer, GivesEachWordAsHostText) {
  const struct {
    const char* line;
    std::string host;   // of the second word
    std::string lacks;  // when it has no host text
  } cases[] = {
      {"type Größe",
       "Gr\xF6\xDF"
       "e",
       ""},
      {"type \"Gr\\xF6\\xDFe\"",
       "Gr\xF6\xDF"
       "e",
       ""},
      {"type \"\\xC3\\xB6 is not ö\"", "\xC3\xB6 is not \xF6", ""},  // raw bytes stay raw
      {"type \"€\\x80\"", "\x80\x80", ""},
      {"type \"\\x00\"", std::string(1, '\0'), ""},
      {"type C:\\xF6", "C:\\xF6", ""},  // no escape outside quotes
      {"type \"a\\tb\"", "a\tb", ""},
      {"type \"\\xF6 日本\"", "", "日"},
      {"type Ā", "", "Ā"},
  };
  for (const auto& c : cases) {
    auto r = lexLine(c.line);
    ASSERT_TRUE(r.error.empty()) << c.line << ": " << r.error;
    ASSERT_EQ(r.words.size(), 2u) << c.line;
    EXPECT_EQ(r.words[1].host, c.host) << c.line;
    EXPECT_EQ(r.words[1].lacks, c.lacks) << c.line;
  }
}

struct BadSession {
  const char* text;
  const char* error;  // what stderr must hold
};

TEST(SessionErrors, NameTheFileAndLineAndStopWithTwo) {
  const BadSession cases[] = {
      {"open-toolbar\nprss Close\n", "test.session:2: unknown command \"prss\""},
      {"wait\n", "test.session:1: \"wait\" takes 1 word, got 0"},
      {"wait soon\n", "test.session:1: \"soon\" is not a whole number"},
      {"expect sent menu 7205 at X\n", "test.session:1: write \"expect sent menu"},
      {"form X sideways\n", "test.session:1: the mode is"},
      {"open-toolbar\npress Nothing\n", "test.session:2: no object Nothing"},
      {"open-toolbar\npress \"Align Left\"\n", "test.session:2: cannot point at \"Align Left\": it is not shown"},
      {"open-toolbar\ntab 3\npress Deliver\n", "test.session:3: no object Deliver"},
      {"menu \"&Compile with Debug\" checked\nopen-toolbar\ntab 3\npress \"Deliver Form/Report\"\n",
       "test.session:4: the session ended with a msgQuestion dialog open"},
      {"file D:\\X.TXT\n", "test.session:1: cannot use the path D:\\X.TXT: drive D: does not exist"},
      {"type \"a\n", "test.session:1: a quoted word is not closed"},
  };
  for (const auto& c : cases) {
    auto r = testing::play(c.text);
    EXPECT_EQ(r.code, 2) << c.text << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\nstderr: " << r.err;
  }
}

// The words of these lines are checked when the session is read: a bad one stops the run before
// anything is played, so the transcript stays empty.
TEST(SessionErrors, WordsOfFixedFormStopTheRunBeforeAnythingIsPlayed) {
  const BadSession cases[] = {
      {"open-toolbar\nexpect toolbar opened\n", "test.session:2: the toolbar is \"open\" or \"closed\", not opened"},
      {"open-toolbar\nexpect window X shut\n", "test.session:2: a window is \"open\" or \"closed\", not shut"},
      {"open-toolbar\nexpect timer ZoomButton ticking\n",
       "test.session:2: a timer is \"running\" or \"stopped\", not ticking"},
      {"open-toolbar\nexpect timer StatusBar running\n", "test.session:2: the toolbar has no timer StatusBar"},
      {"open-toolbar\nexpect menu \"100 %\" ticked\n",
       "test.session:2: a menu choice is \"checked\" or \"unchecked\", not ticked"},
      {"dialogs remain\nopen-toolbar\n", "test.session:1: the dialogs' word is \"stay\", not remain"},
      {"open-toolbar\nclick-at 10 10 twice\n", "test.session:2: write \"click-at X Y [shift]\""},
      {"open-toolbar\nclick-page W 10 10 twice\n", "test.session:2: write \"click-page WINDOW X Y [shift]\""},
  };
  for (const auto& c : cases) {
    auto r = testing::play(c.text);
    EXPECT_EQ(r.code, 2) << c.text << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\nstderr: " << r.err;
    EXPECT_EQ(r.out, "") << c.text << ": nothing is played";
  }
}

// The words that aim at a point, and dialogs that stay open until their OK is pressed.
TEST(SessionPoints, ThePointWordsAndDialogsThatStay) {
  // A click on the empty part of the report's page activates it, as a click does; select does not.
  EXPECT_SESSION_PASSES(R"(report "Report : R" design
form "Form : F" design
open-toolbar
tab 2
select "Report : R"
press "Align Left"
expect sent menu 7205 to "Form : F"
click-page "Report : R" 100 4000
expect active "Report : R"
press "Align Left"
expect sent menu 7205 to "Report : R"
)");
  // Without "dialogs stay" the information box closes at once; with it, it waits for its OK.
  EXPECT_SESSION_PASSES(R"(form "Form : F" design
dialogs stay
open-toolbar
tab 3
press "Compile Form"
expect dialog msgInfo "Compile Information" *
wait 500
press OK
expect none dialog
)");
  const BadSession stops[] = {
      {"form \"Form : F\" design\nobject \"Form : F\" A at 0 0 500 500\nopen-toolbar\nclick-page \"Form : F\" 100 "
       "100\n",
       "test.session:4: the page of \"Form : F\" has A at 100 100: write click-object"},
      {"dialogs stay\nform \"Form : F\" design\nopen-toolbar\ntab 3\npress \"Compile Form\"\n",
       "test.session:5: the session ended with a msgInfo dialog open"},
      {"dialogs stay\nform \"Form : F\" design\nopen-toolbar\ntab 3\npress \"Compile Form\"\nkeys %rl\n",
       "test.session:6: keys are not typed while the msgInfo dialog is open"},
  };
  for (const auto& c : stops) {
    auto r = testing::play(c.text);
    EXPECT_EQ(r.code, 2) << c.text << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.text << "\nstderr: " << r.err;
  }
  // keys types into the active window and records no sent effect; click-at presses what is there.
  EXPECT_SESSION_PASSES(R"(form "Form : F" design
open-toolbar
keys "%rl"
expect none sent
point-at 100 100
expect pointer arrow
click-at 1461 1113
expect tab 2
)");
}

// Every command and expectation of the table is refused with a word too few or too many, and
// the message says how many it takes.
TEST(SessionErrors, EveryCommandTakesTheWordsOfItsRow) {
  auto words = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += " w";
    return out;
  };
  auto refused = [](const std::string& line, const std::string& head, const Command& c) {
    return checkSession("t", line).find("\"" + head + "\" takes " + c.wordCount() +
                                        (c.most == 1 ? " word" : " words")) != std::string::npos;
  };
  for (const Command& c : sessionCommands()) {
    SCOPED_TRACE(c.name);
    std::string name(c.name);
    if (c.least > 0) {
      EXPECT_TRUE(refused(name + words(c.least - 1), name, c));
    }
    if (c.most >= 0) {
      EXPECT_TRUE(refused(name + words(c.most + 1), name, c));
    }
  }
  for (const Command& e : sessionExpectations()) {
    SCOPED_TRACE(e.name);
    std::string line = "expect " + std::string(e.name);
    if (e.least > 0) {
      EXPECT_TRUE(refused(line + words(e.least - 1), line, e));
    }
    EXPECT_TRUE(refused(line + words(e.most + 1), line, e));
  }
}

TEST(SessionErrors, FailedExpectationNamesLineAndRunGoesOn) {
  auto r = testing::play("open-toolbar\nexpect dock 1 2 3 4\nexpect tab 2\nexpect toolbar open\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("test.session:2: expected dock 1 2 3 4, got dock 60 995 11880 230"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("test.session:3: expected tab 2, got tab 1"), std::string::npos) << r.err;
}

TEST(SessionErrors, UnusedAnswersFailTheRun) {
  auto r = testing::play("answer Yes\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("test.session:1: an answer for a msgQuestion was never asked for"), std::string::npos) << r.err;
}

// Numbers are compared as numbers wherever an expectation takes one: leading zeros change nothing.
TEST(SessionNumbers, CompareAsNumbers) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
object "Form : A" A at 0100 00200 300 0400
select "Form : A" A
open-toolbar
expect at StatusBar 3689 0040
expect dock 060 0995 11880 0230
expect tab 01
expect position "Form : A" A 100 200 0300 400
tab 2
press "Align Left"
expect sent menu 07205 to "Form : A"
)");
  auto r = testing::play("open-toolbar\nexpect at StatusBar 3689 041\nexpect dock 60 995 11880 0231\n");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("test.session:2: expected StatusBar at 3689 41, got 3689 40"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("test.session:3: expected dock 60 995 11880 231, got dock 60 995 11880 230"), std::string::npos)
      << r.err;
}

// Twips, menu numbers and the other figures are 32-bit in the host: a number outside that range
// stops the run rather than wrap around to one that happens to fit (2^32 + 3689 is 3689 there).
TEST(SessionNumbers, BeyondTheHostsRangeStopsTheRun) {
  const char* cases[] = {
      "app-window 0 0 4294967296 9000\n",
      "form \"Form : A\" design\nobject \"Form : A\" A at 0 0 2147483648 10\n",
      "form \"Form : A\" design\nobject \"Form : A\" A at -2147483649 0 10 10\n",
      ("form \"Form : A\" design\nobject \"Form : A\" A at 0 0 10 10\n"
       "expect position \"Form : A\" A 0 0 10 4294967306\n"),
      "open-toolbar\nexpect at StatusBar 4294971385 40\n",
      "open-toolbar\nexpect dock 60 995 11880 4294967526\n",
      "open-toolbar\ntab 4294967298\n",
      "open-toolbar\nexpect tab 4294967297\n",
      "open-toolbar\nhost-menu 4294967296\n",
      "compile-info 4294967310 1 1\n",
      "form \"Form : A\" design\nexpect sent menu 4294974501 to \"Form : A\"\n",
      "wait 99999999999999999999\n",
  };
  for (const char* text : cases) {
    auto r = testing::play(text);
    EXPECT_EQ(r.code, 2) << text << r.err;
    EXPECT_NE(r.err.find("is beyond the host's range"), std::string::npos) << text << "\nstderr: " << r.err;
  }
  // The largest the host holds is still taken.
  EXPECT_SESSION_PASSES(
      "form \"Form : A\" design\nobject \"Form : A\" A at -2147483648 2147483647 0 0\n"
      "expect position \"Form : A\" A -2147483648 2147483647 0 0\n");
}

TEST(Transcript, JsonLinesCarryTimeKindAndFields) {
  auto r = testing::play("open-toolbar\nwait 300\n", TranscriptFormat::Json);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("{\"t\":0,\"kind\":\"toolbar\",\"state\":\"open\"}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"kind\":\"dock\",\"window\":\"VANTORIX\",\"x\":60,\"y\":995,\"w\":11880,\"h\":230"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vantorix::app

namespace vantorix {
namespace {

// One rule for time: a wait is at most 2^31 - 1 ms, and the clock cannot run past its end.
TEST(SessionTime, AWaitBeyondTheLongestStopsTheRunAtOnce) {
  for (const char* text : {"wait 2147483648\n", "wait 9000000000000000000\n", "wait 1\nwait 9223372036854775807\n"}) {
    auto start = std::chrono::steady_clock::now();
    auto r = testing::play(text);
    EXPECT_EQ(r.code, 2) << text << r.err;
    EXPECT_NE(r.err.find("a wait is at most 2147483647 ms"), std::string::npos) << text << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << text;
  }
  auto r = testing::play("wait 2147483647\nwait 2147483647\n", app::TranscriptFormat::Json);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("\"t\":-"), std::string::npos) << "no time before the start";
}

}  // namespace
}  // namespace vantorix
