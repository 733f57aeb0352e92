// The vantorix program as a person runs it: exit codes, where its words go, the examples.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  fs::path dir = fs::temp_directory_path() / ("vtb-program-" + std::to_string(::getpid()));
  fs::create_directories(dir);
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
  fs::remove_all(dir);
  return r;
}

TEST(Program, EveryExampleSessionPasses) {
  int played = 0;
  for (const auto& e : fs::directory_iterator(fs::path(VTB_SOURCE_DIR) / "examples")) {
    if (e.path().extension() != ".session") continue;
    ++played;
    auto r = program("run '" + e.path().string() + "'");
    EXPECT_EQ(r.code, 0) << e.path() << "\n" << r.err;
    EXPECT_FALSE(r.out.empty()) << e.path();
  }
  EXPECT_GT(played, 0) << "no example sessions found";
}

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
  fs::path bad = fs::temp_directory_path() / ("vtb-bad-" + std::to_string(::getpid()) + ".session");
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
  fs::remove(bad);
}

TEST(Program, RunReadsFilesAndPipesButNoDirectory) {
  const fs::path dir = fs::temp_directory_path() / ("vtb-sessions-" + std::to_string(::getpid()));
  fs::create_directories(dir);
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
      {"run '" + d + "/missing.session'", nullptr, 2, "", "/missing.session: cannot read the session file: No such file"},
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
  fs::remove_all(dir);
}

TEST(Program, DrawWritesAPictureOfTheTab) {
  fs::path png = fs::temp_directory_path() / ("vtb-draw-" + std::to_string(::getpid()) + ".png");
  auto r = program("draw --tab 3 --scale 2 -o '" + png.string() + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  std::string bytes = slurp(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  fs::remove(png);
}

}  // namespace
}  // namespace vantorix
