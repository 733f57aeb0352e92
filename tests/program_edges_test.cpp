// The program at its edges: standard output that cannot be written, session files that are no
// sessions. Each is exit 2 with its reason, never a run that seems to pass.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string err;
};

// The program with ARGS and what follows them in the shell (a redirection of standard output).
Ran run(const testing::TempDir& dir, const std::string& args) {
  std::string cmd = "'" + std::string(VTB_PROGRAM) + "' " + args + " 2>'" + (dir.path() / "err").string() + "'";
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::readAll(dir.path() / "err")};
}

TEST(ProgramEdges, StandardOutputThatCannotBeWrittenIsExitTwo) {
  testing::TempDir dir;
  fs::path session = dir.path() / "a.session";
  std::ofstream(session) << "file C:\\A.TXT x\n";
  const std::string s = "'" + session.string() + "'";
  for (const std::string& args : std::vector<std::string>{"run " + s + " >/dev/full", "run --json " + s + " >/dev/full",
                                                          "demo >/dev/full", "names >/dev/full", "run " + s + " >&-"}) {
    Ran r = run(dir, args);
    EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << args << "\n" << r.err;
  }
  EXPECT_EQ(run(dir, "run " + s + " >/dev/null").code, 0);
}

TEST(ProgramEdges, ASessionFileThatIsNoTextOrTooLargeIsRefused) {
  testing::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    return "'" + (dir.path() / name).string() + "'";
  };
  struct Case {
    std::string file;
    const char* reason;
  } cases[] = {
      {"/dev/zero", "larger than 64 MiB"},
      {write("nul.session", std::string("file C:\\A.TXT x\0\n", 17)), "a NUL byte"},
      {write("latin1.session", "file C:\\A.TXT \xe9t\xe9\n"), "not UTF-8"},
  };
  for (const auto& c : cases) {
    Ran r = run(dir, "run " + c.file + " >/dev/null");
    EXPECT_EQ(r.code, 2) << c.file;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
  }
  EXPECT_EQ(run(dir, "run " + write("ok.session", "file C:\\A.TXT \"\xc3\xa9t\xc3\xa9\"\n") + " >/dev/null").code, 0);
}

}  // namespace
}  // namespace vantorix
