// The vantorix program as a person runs it: exit codes, where its words go, the examples.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with ARGS (our own words, single-quoted) and collects both streams. With
// INPUT, the program's standard input is a pipe that INPUT comes through.
Result program(const std::string& args, const char* input = nullptr) {
  testing::TempDir tmp("vtb-program");
  const fs::path& dir = tmp.path();
  std::string feed;
  if (input) {
    std::ofstream(dir / "in", std::ios::binary) << input;
    feed = "cat '" + (dir / "in").string() + "' | ";
  }
  std::string cmd = feed + "'" + std::string(VTB_PROGRAM) + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                    (dir / "err").string() + "'";
  int status = std::system(cmd.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  return r;
}

const fs::path kExamples = fs::path(VTB_SOURCE_DIR) / "examples";

// The example sessions' file names, in order.
std::vector<std::string> exampleSessions() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(kExamples))
    if (e.path().extension() == ".session") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Each example is a test of its own, named for its file, so that a failure says which.
class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, Passes) {
  auto r = program("run '" + (kExamples / GetParam()).string() + "'");
  EXPECT_EQ(r.code, 0) << GetParam() << "\n" << r.err;
  EXPECT_FALSE(r.out.empty()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Sessions, Example, ::testing::ValuesIn(exampleSessions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return testing::caseName(fs::path(info.param).stem().string());
                         });

TEST(Program, ThereAreExampleSessions) { EXPECT_FALSE(exampleSessions().empty()) << kExamples; }

TEST(Program, DemoPlaysCleanly) {
  auto r = program("demo");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("toolbar open"), std::string::npos);
  EXPECT_NE(r.out.find("sent menu 7205 to \"Form : ORDERS.FSL\""), std::string::npos);
  EXPECT_NE(r.out.find("toolbar closed"), std::string::npos);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

struct Invocation {
  const char* args;
  int code;
  const char* outHas;  // "" when standard output must stay empty
  const char* errHas;  // "" when standard error must stay empty
};

TEST(Program, ConventionsOfTheCommandLine) {
  testing::TempDir tmp("vtb-bad");
  fs::path bad = tmp.path() / "bad.session";
  std::ofstream(bad) << "open-toolbar\nexpect dock 1 2 3 4\n";
  std::string failing = "run '" + bad.string() + "'";
  const Invocation cases[] = {
      {"--help", 0, "usage: vantorix run FILE", ""},
      {"--version", 0, "vantorix 1.1.0", ""},
      {"help session", 0, "\n  file PATH [TEXT]  ", ""},
      {"help session", 0, "\n  expect caption NAME TEXT  ", ""},
      {"help sessions", 2, "", "help takes only \"session\""},
      {"", 2, "", "usage:"},
      {"frobnicate", 2, "", "unknown command frobnicate"},
      {"run /no/such/file.session", 2, "", "/no/such/file.session: cannot read the session file"},
      // A control byte in a name would act on the terminal: it is shown escaped.
      {"run \"$(printf '/no/such/\\033[31m')\"", 2, "", "/no/such/\\x1b[31m: cannot read the session file"},
      {"\"$(printf 'run\\007')\"", 2, "", "unknown command run\\x07"},
      {"run", 2, "", "run takes one session file"},
      {"draw --tab 9 -o x.png", 2, "", "--tab takes 1, 2, 3 or 4"},
      // Each verb takes its own options; one of another verb's is refused, naming who takes it.
      {"run x.session --port 5", 2, "", "run does not take --port; desktop takes it"},
      {"desktop --json", 2, "", "desktop does not take --json; run and demo take it"},
      {"draw --root /tmp -o x.png", 2, "", "draw does not take --root; run, demo and desktop take it"},
      {"run x.session --frob", 2, "", "unknown option --frob"},
      {"desktop --port", 2, "", "--port needs N"},
      {"names tables", 2, "", "names takes only \"markdown\""},
      {failing.c_str(), 1, "toolbar open", ":2: expected dock 1 2 3 4, got dock 60 995 11880 230"},
  };
  for (const auto& c : cases) {
    auto r = program(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    if (*c.outHas)
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << c.args << "\n" << r.out;
    else
      EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
    if (*c.errHas)
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.args << "\n" << r.err;
    else
      EXPECT_TRUE(r.err.empty()) << c.args << "\n" << r.err;
  }
}

TEST(Program, RunReadsFilesAndPipesButNoDirectory) {
  testing::TempDir tmp("vtb-sessions");
  const fs::path& dir = tmp.path();
  std::ofstream(dir / "ok.session") << "open-toolbar\n";
  const std::string d = dir.string();
  struct Case {
    std::string args;
    const char* input;  // through a pipe on standard input; null: none
    int code;
    std::string outHas, errHas;  // "" when the stream must stay empty
  };
  const Case cases[] = {
      {"run '" + d + "/ok.session'", nullptr, 0, "toolbar open", ""},
      // A directory read as a file would play an empty session and pass.
      {"run '" + d + "'", nullptr, 2, "", d + ": cannot read the session file: it is a directory"},
      {"run '" + d + "/'", nullptr, 2, "", d + "/: cannot read the session file: it is a directory"},
      {"run '" + d + "/ok.session/x'", nullptr, 2, "", "/ok.session/x: cannot read the session file: Not a directory"},
      {"run '" + d + "/missing.session'", nullptr, 2, "",
       "/missing.session: cannot read the session file: No such file"},
      {"run /dev/stdin", "open-toolbar\n", 0, "toolbar open", ""},
      // As a shell's process substitution hands it over: a pipe named /dev/fd/N.
      {"run /dev/fd/3 3<&0", "open-toolbar\nexpect dock 1 2 3 4\n", 1, "toolbar open", "/dev/fd/3:2: expected dock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = program(c.args, c.input);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.outHas.empty())
      EXPECT_TRUE(r.out.empty()) << r.out;
    else
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    if (c.errHas.empty())
      EXPECT_TRUE(r.err.empty()) << r.err;
    else
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

TEST(Program, DrawWritesAPictureOfTheTab) {
  testing::TempDir tmp("vtb-draw");
  fs::path png = tmp.path() / "tab3.png";
  auto r = program("draw --tab 3 --scale 2 -o '" + png.string() + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  std::string bytes = slurp(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace vantorix

namespace vantorix {
namespace {

// A user's form module whose handler ends the program with status 0: the run ends with status
// 2 and the reason, and the expectations after it are never taken for held.
TEST(Program, AFormModuleThatEndsTheProgramEndsTheRunWithStatusTwo) {
  const fs::path dir = fs::temp_directory_path() / ("vtb-exits-" + std::to_string(::getpid()));
  fs::create_directories(dir / "root" / "WORK");
  fs::copy_file(VTB_EXIT_ON_OPEN, dir / "root" / "WORK" / "MINE.FDL", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "exits.session") << R"(alias WORK C:\WORK
file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile1=:WORK:MINE.FDL\nToollabel1=Mine\nTooltype1=FORM\n"
open-toolbar
tab 4
press ToolButton1
expect window Exits open
)";
  Result r = program("run '" + (dir / "exits.session").string() + "' --root '" + (dir / "root").string() + "'");
  fs::remove_all(dir);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("vantorix: the form \"Exits\": its code ended the program"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("expectations held"), std::string::npos) << r.out;
}

// The checker's verdict is kept in the user's cache folder, and --no-check-cache keeps none.
TEST(Program, APassingCheckIsKeptUnlessNoCheckCache) {
  const fs::path dir = fs::temp_directory_path() / ("vtb-cache-" + std::to_string(::getpid()));
  const char* was = std::getenv("XDG_CACHE_HOME");
  const std::string before = was ? was : "";
  auto verdicts = [&](const char* flag) {
    fs::remove_all(dir);
    ::setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    Result r =
        program(std::string("draw --tab 2 ") + flag + " -o '" + (dir.parent_path() / "vtb-cache.png").string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "vantorix", ec))
      n += e.path().filename().string().starts_with("check-");
    return n;
  };
  EXPECT_EQ(verdicts(""), 1u);
  EXPECT_EQ(verdicts("--no-check-cache"), 0u);
  if (was)
    ::setenv("XDG_CACHE_HOME", before.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
  fs::remove_all(dir);
  fs::remove(dir.parent_path() / "vtb-cache.png");
}

}  // namespace
}  // namespace vantorix
