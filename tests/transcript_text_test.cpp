// What the transcript prints is the text as the person wrote it (UTF-8, never read as host text
// a second time), no byte of a session acts on the terminal, and every --json line is UTF-8.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/emu/code_page.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

TEST(TranscriptText, EchoedLinesAndHeadingsShowTheTextAsWritten) {
  auto r = testing::play("# Caf\xc3\xa9 \xc3\x84rger\nraise \"Caf\xc3\xa9\"\n");
  EXPECT_NE(r.out.find("## Caf\xc3\xa9 \xc3\x84rger\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("> raise \"Caf\xc3\xa9\"\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xc3\x83"), std::string::npos) << r.out;  // "Ã", the mark of UTF-8 read twice
}

TEST(TranscriptText, ControlBytesNeverReachTheTerminalRaw) {
  // A raw ESC in a heading and in a quoted word (written as an escape) of an echoed line.
  for (auto format : {app::TranscriptFormat::Text, app::TranscriptFormat::Json}) {
    auto r = testing::play("# a\x1b[2Jb\nraise \"x\\x1b[31my\"\n", format);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
}

TEST(TranscriptText, JsonLinesAreUtf8EvenForPathsThatAreNot) {
  app::SessionOptions options;
  options.confine = true;  // the real path lands in the run's folder
  options.format = app::TranscriptFormat::Json;
  auto r = testing::play("open-toolbar\nsnapshot \"shot\\xff.png\"\n", options);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_NE(r.out.find("\"snapshot\""), std::string::npos) << r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(host::emu::firstNonUtf8(line)) << line;
}

TEST(TranscriptText, ASnapshotInTheHostsFormsIsResolvedInTheWorldOrRefused) {
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"Q:\\\\SHOTS\\\\TAB.PNG", "drive Q: does not exist"},
      {"\":NOALIAS:X.PNG\"", "alias NOALIAS is not defined"},
      {"\"a\\x00b.png\"", "a path holds no NUL"},
  };
  for (const auto& c : cases) {
    auto r = testing::play(std::string("open-toolbar\nsnapshot ") + c.path + "\n");
    EXPECT_EQ(r.code, 2) << c.path;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.path << ": " << r.err;
  }
  // In the world, it lands in the run's drive.
  auto r = testing::play("open-toolbar\nsnapshot C:\\\\SHOTS\\\\TAB.PNG\n");
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace vantorix
