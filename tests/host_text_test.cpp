// Host text is Windows-1252: what sessions write in UTF-8 reaches the host in its code page, and
// what the host holds is shown in UTF-8 again, in the transcripts, the drawing and the desktop.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/scene.h"
#include "host/emu/code_page.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using host::emu::fromHostText;
using host::emu::toHostText;
using namespace std::string_literals;

struct RoundTrip {
  const char* utf8;
  std::string host;
};

TEST(CodePage, TextOfTheCodePageGoesThereAndBack) {
  const RoundTrip cases[] = {
      {"", ""},
      {"plain ASCII ~\x7F", "plain ASCII ~\x7F"},
      {"Größe",
       "Gr\xF6\xDF"
       "e"},
      {"café À ÿ", "caf\xE9 \xC0 \xFF"},
      {"\u00A0", "\xA0"},  // the first byte past the gap
      {"€ ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž", "\x80 \x82 \x83 \x84 \x85 \x86 \x87 \x88 \x89 \x8A \x8B \x8C \x8E"},
      {"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    auto host = toHostText(c.utf8);
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, c.host);
    EXPECT_EQ(fromHostText(c.host), c.utf8);
  }
  EXPECT_EQ(toHostText("a\0b"s), "a\0b"s);  // a NUL is a character like any other
  EXPECT_EQ(fromHostText("a\0b"s), "a\0b"s);
}

TEST(CodePage, RefusesWhatItCannotHoldAndSaysWhat) {
  const struct {
    std::string utf8;
    std::string lacks;
  } cases[] = {
      {"日本", "日"},
      {"Größe Ā", "Ā"},      // U+0100, just past Latin-1
      {"\u0081", "\u0081"},  // a C1 control: 0x81 is undefined, not U+0081
      {"x\u2028", "\u2028"},
      {"ok\xC3", "\xC3"},            // cut off
      {"\xC3(", "\xC3"},             // no continuation
      {"\x80", "\x80"},              // a stray continuation byte
      {"\xC0\xAF", "\xC0"},          // overlong '/'
      {"\xE0\x80\xAF", "\xE0"},      // overlong again
      {"\xED\xA0\x80", "\xED"},      // a surrogate
      {"\xF4\x90\x80\x80", "\xF4"},  // past U+10FFFF
      {"😀", "😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string lacks;
    EXPECT_FALSE(toHostText(c.utf8, &lacks));
    EXPECT_EQ(lacks, c.lacks);
  }
}

// Every byte as the C library's own table of the code page has it; the five it leaves
// undefined show as U+FFFD and nothing converts to them.
TEST(CodePage, EveryByteAsTheSystemsTableHasIt) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "this system has no CP1252";
  std::vector<int> undefined;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool known = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    std::string host(1, static_cast<char>(b));
    if (!known) {
      undefined.push_back(b);
      EXPECT_EQ(fromHostText(host), "\uFFFD");
      continue;
    }
    std::string utf8(out, static_cast<std::size_t>(outPtr - out));
    EXPECT_EQ(fromHostText(host), utf8);
    EXPECT_EQ(toHostText(utf8), host);
  }
  iconv_close(cd);
  EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
  EXPECT_FALSE(toHostText("\uFFFD"));
}

// ---------------------------------------------------------------- sessions

// A run whose host is kept for a look afterwards.
struct Kept {
  explicit Kept(std::string_view text, app::TranscriptFormat format = app::TranscriptFormat::Text) {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.format = format;
    o.out = &out;
    o.err = &err;
    o.closeAtEnd = false;
    session = std::make_unique<app::Session>("test.session", o);
    code = session->run(text);
  }
  std::ostringstream out, err;
  std::unique_ptr<app::Session> session;
  int code = -1;
};

// VANTORIX.INI as an editor on the platform saves it: "Größe" in Windows-1252.
constexpr const char* kGrosseProfile =
    "file C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\r\\nToolcount=1\\r\\nToolfile1=:WORK:A.FSL\\r\\n"
    "Toollabel1=Gr\\xF6\\xDF"
    "e\\r\\nTooltype1=FORM\\r\\n\"\n"
    "open-toolbar\ntab 4\n";

bool holdsText(const nlohmann::json& j, const std::string& text) {
  if (j.is_object()) {
    if (j.contains("text") && j["text"] == text) return true;
    for (const auto& [key, v] : j.items())
      if (holdsText(v, text)) return true;
  }
  if (j.is_array())
    for (const auto& v : j)
      if (holdsText(v, text)) return true;
  return false;
}

TEST(HostText, ALabelSavedInTheCodePageIsShownAsWritten) {
  {
    Kept k(std::string(kGrosseProfile) +
           "expect caption ToolButton1 Größe\nexpect profile Toollabel1 \"Größe\"\n"
           "expect caption ToolButton1 \"Gr\\xF6\\xDF"
           "e\"\n");
    EXPECT_EQ(k.code, 0) << k.err.str();
    EXPECT_NE(k.out.str().find("caption ToolButton1 \"Größe\""), std::string::npos) << k.out.str();
    EXPECT_NE(k.out.str().find("label ToolButton1 \"Größe\" DarkBlue"), std::string::npos) << k.out.str();
    // The desktop page gets the label in UTF-8, and the transcript's lines as it printed them.
    auto scene = nlohmann::json::parse(app::sceneJson(k.session->host(), {"[     0] caption ToolButton1 \"Größe\""}));
    EXPECT_TRUE(holdsText(scene, "Größe")) << scene.dump();
    EXPECT_EQ(scene["transcript"][0], "[     0] caption ToolButton1 \"Größe\"");
  }
  Kept json(kGrosseProfile, app::TranscriptFormat::Json);
  ASSERT_EQ(json.code, 0) << json.err.str();
  std::istringstream lines(json.out.str());
  int labels = 0;
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
    if (j.value("object", "") == "ToolButton1" && j.contains("text")) {
      EXPECT_EQ(j["text"], "Größe") << line;
      ++labels;
    }
  }
  EXPECT_EQ(labels, 2) << "the caption and the label";
}

// A failed expectation says both sides in UTF-8.
TEST(HostText, AFailedExpectationSaysTheHostsTextInUtf8) {
  auto r = testing::play(std::string(kGrosseProfile) + "expect caption ToolButton1 Grösse\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("test.session:4: expected caption \"Grösse\", got \"Größe\""), std::string::npos) << r.err;
}

// The platform's label rule counts host characters, one byte each: fifteen euro signs are too
// many, ten are not.
TEST(HostText, ALabelIsCountedInHostCharacters) {
  std::string fifteen, ten;
  for (int i = 0; i < 15; ++i) fifteen += "\\x80";
  for (int i = 0; i < 10; ++i) ten += "€";
  EXPECT_SESSION_PASSES(
      "alias WORK C:\\WORK\nfile C:\\WORK\\ORDERS.FSL\nopen-toolbar\ntab 4\n"
      "browse WORK \"\" ORDERS.FSL \"*.fsl\"\ntype \"" +
      fifteen + "\"\ntype " + ten +
      "\nright-click ToolButton1\nexpect dialog fileBrowser * *\nexpect dialog view * \"\"\n"
      "expect dialog msgInfo \"\" \"Label must be less than 11 characters\"\n"
      "expect dialog view * \"" +
      fifteen +
      "\"\nexpect none dialog\n"
      "expect profile Toollabel1 " +
      ten +
      "\nexpect caption ToolButton1 \"\\x80\\x80\\x80\\x80\\x80"
      "\\x80\\x80\\x80\\x80\\x80\"\n");
}

TEST(HostText, EscapesWriteRawBytesIntoFiles) {
  const struct {
    const char* word;
    std::string bytes;
  } cases[] = {
      {"\"Gr\\xF6\\xDF"
       "e\"",
       "Gr\xF6\xDF"
       "e"},
      {"Größe",
       "Gr\xF6\xDF"
       "e"},
      {"\"\\x00\\x81\\xff\\x0D\\x0a\"", "\x00\x81\xFF\r\n"s},
      {"\"\\x5C\\x22\"", "\\\""},
      {"\"a\\\\xF6\"", "a\\xF6"},  // an escaped backslash, then plain text
      {"C:\\xF6", "C:\\xF6"},      // outside quotes a backslash is ordinary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::string root = (fs::temp_directory_path() / ("vtb-bytes-" + std::to_string(::getpid()))).string();
    app::SessionOptions o;
    o.root = root;
    auto r = testing::play(std::string("file C:\\A.TXT ") + c.word + "\n", o);
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(fs::path(root) / "A.TXT", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, c.bytes);
    fs::remove_all(root);
  }
}

// The transcripts are UTF-8 whatever the host holds: a byte the code page leaves undefined
// shows as U+FFFD, and an expectation still compares the host's bytes.
TEST(HostText, AnUndefinedByteShowsAsTheReplacementCharacter) {
  std::string profile =
      "file C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\r\\nToolcount=1\\r\\nToolfile1=:WORK:A.FSL\\r\\n"
      "Toollabel1=a\\x81z\\r\\nTooltype1=FORM\\r\\n\"\nopen-toolbar\nexpect caption ToolButton1 \"a\\x81z\"\n";
  auto text = testing::play(profile);
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("caption ToolButton1 \"a\uFFFDz\""), std::string::npos) << text.out;
  auto json = testing::play(profile, app::TranscriptFormat::Json);
  EXPECT_NE(json.out.find("\"text\":\"a\uFFFDz\""), std::string::npos) << json.out;
  // The replacement character itself is no host text.
  auto r = testing::play(std::string(profile) + "expect caption ToolButton1 a\uFFFDz\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("test.session:4: the host's code page (Windows-1252) has no \"\uFFFD\""), std::string::npos)
      << r.err;
}

// Any text that would reach the host or be compared with its text, on any line; the run stops
// at that line before anything is played.
TEST(HostText, ACharacterTheCodePageLacksStopsTheRunAtItsLine) {
  const struct {
    const char* session;
    const char* error;
  } cases[] = {
      {"open-toolbar\ntab 4\ntype 日本\n",
       "test.session:3: the host's code page (Windows-1252) has no \"日\" (in \"日本\")"},
      {"file C:\\A.TXT \"€ and 日\"\n", "test.session:1: the host's code page (Windows-1252) has no \"日\""},
      {"answer Yes\nanswer \"Ĳ\"\n", "test.session:2: the host's code page (Windows-1252) has no \"Ĳ\""},
      {"open-toolbar\nexpect status \"→\"\n", "test.session:2: the host's code page (Windows-1252) has no \"→\""},
      {"expect profile Toollabel1 \"Größe Ā\"\n", "test.session:1: the host's code page (Windows-1252) has no \"Ā\""},
      {"browse WORK \"\" \"Ω.FSL\" \"*.fsl\"\n", "test.session:1: the host's code page (Windows-1252) has no \"Ω\""},
      {"popup \"日\"\n", "test.session:1: the host's code page (Windows-1252) has no \"日\""},
      {"form \"Form : 日\" design\n", "test.session:1: the host's code page (Windows-1252) has no \"日\""},
      {"open-toolbar\nexpect dialog view * \"\u0081\"\n",
       "test.session:2: the host's code page (Windows-1252) has no \"\u0081\""},
      // Bytes that are no UTF-8 are refused wherever they stand.
      {"open-toolbar # Gr\xF6\xDF"
       "e\n",
       "test.session:1: byte 0xF6 is no UTF-8"},
      {"type \"\\xF\"\n", "test.session:1: \\x takes two hex digits"},
      {"type \"\\xG0\"\n", "test.session:1: \\x takes two hex digits"},
  };
  for (const auto& c : cases) {
    auto r = testing::play(c.session);
    EXPECT_EQ(r.code, 2) << c.session << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.session << "\nstderr: " << r.err;
    EXPECT_EQ(r.out, "") << "nothing is played: " << c.session;
  }
}

// A snapshot's file is a real path, taken as written.
TEST(HostText, ASnapshotPathIsNotConverted) {
  fs::path dir = fs::temp_directory_path() / ("vtb-日本-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path png = dir / "ツール.png";
  auto r = testing::play("open-toolbar\nsnapshot " + app::quoteAlways(png.string()) + "\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(png));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantorix
