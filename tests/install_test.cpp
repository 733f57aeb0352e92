// The installed program: `cmake --install` into a folder of its own, then the demo from there,
// as a package's files are staged (DESTDIR) and as they are installed for use (--prefix).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int shell(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appended piece by piece: GCC 12 at -O3 takes "'" + std::string for an overlapping copy.
std::string inQuotes(const fs::path& p) {
  std::string s = "'";
  s += p.string();
  s += '\'';
  return s;
}

class Install : public ::testing::Test {
 protected:
  // The demo's transcript from PROGRAM, or "" when it did not exit 0 (its words in err_).
  std::string demo(const fs::path& program) {
    const int code = shell(inQuotes(program) + " demo >" + inQuotes(dir_ / "out") + " 2>" + inQuotes(dir_ / "err"));
    err_ = slurp(dir_ / "err");
    return code == 0 ? slurp(dir_ / "out") : "";
  }

  vantorix::testing::TempDir tmp_{"vtb-install"};
  const fs::path dir_ = tmp_.path();
  std::string err_;
};

TEST_F(Install, TheInstalledProgramPlaysTheDemo) {
  const std::string inBuildTree = demo(VTB_PROGRAM);
  ASSERT_FALSE(inBuildTree.empty()) << err_;
  struct Case {
    const char* what;
    std::string destdir;  // "" when installing straight into the prefix
    fs::path prefix;
    fs::path program;
  };
  const Case cases[] = {
      {"--prefix", "", dir_ / "usr", dir_ / "usr" / "bin" / "vantorix"},
      {"staged with DESTDIR", (dir_ / "stage").string(), "/opt/vantorix",
       dir_ / "stage" / "opt" / "vantorix" / "bin" / "vantorix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string env = c.destdir.empty() ? "env -u DESTDIR " : "env DESTDIR=" + inQuotes(c.destdir) + " ";
    const fs::path log = dir_ / "install.log";
    ASSERT_EQ(shell(env + inQuotes(VTB_CMAKE_COMMAND) + " --install " + inQuotes(VTB_BUILD_DIR) + " --prefix " +
                    inQuotes(c.prefix) + " >" + inQuotes(log) + " 2>&1"),
              0)
        << slurp(log);
    ASSERT_TRUE(fs::exists(c.program)) << slurp(log);
    // The same session from the installed files, the tab label table among them, plays the same.
    EXPECT_EQ(demo(c.program), inBuildTree) << err_;
    EXPECT_TRUE(err_.empty()) << err_;
  }
}

}  // namespace
}  // namespace vantorix
