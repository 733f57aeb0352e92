// Faults from outside the toolbar: a Windows directory that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// Plays TEXT in a child process that cannot write C:\WINDOWS (as nobody when run as root, since
// root writes through permission bits); the child's exit code is the session's.
int playWithReadOnlyWindows(const std::string& text, std::string& err) {
  // The folder belongs to the parent. The child leaves through _exit, which runs no destructors,
  // so only the parent ever destroys tmp.
  testing::TempDir tmp("vtb-readonly");
  const fs::path& root = tmp.path();
  fs::create_directories(root / "WINDOWS");
  fs::create_directories(root / "VANTORIX");
  // Opened to everyone because the child may continue as user 65534, which does not own these
  // folders. WINDOWS loses only its write bits, so it can still be listed and entered.
  fs::permissions(root, fs::perms::all);
  fs::permissions(root / "VANTORIX", fs::perms::all);
  fs::permissions(root / "WINDOWS", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    // The group goes first: once the user is no longer root, setgid would be refused. Exit code 90
    // tells the test to skip rather than fail.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    std::ostringstream out, e;
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.root = root;
    o.out = &out;
    o.err = &e;
    int code = app::Session("ro.session", o).run(text);
    std::string msg = e.str();
    if (::write(pipeFds[1], msg.data(), msg.size()) < 0) code = 91;
    ::_exit(code);
  }
  ::close(pipeFds[1]);
  // Reading until end of file comes before waitpid, so a child whose message fills the pipe can
  // still finish. The end of file arrives only because the parent has closed its own write end.
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Write permission comes back before tmp is destroyed, since entries cannot be removed from a
  // folder without it.
  fs::permissions(root / "WINDOWS", fs::perms::all);
  // A child killed by a signal gives -1, so a crash cannot pass for the code 0 the test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Faults, AReadOnlyWindowsDirectoryFailsTheRegistrationAsTheUserIsTold) {
  std::string err;
  int code = playWithReadOnlyWindows(R"(alias WORK C:\WORK
file C:\WORK\ORDERS.FSL form
open-toolbar
tab 4
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
right-click ToolButton1
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect dialog msgStop "" "Cannot register new tool.  Error writing to VANTORIX.INI in the Windows directory."
expect none dialog
expect no-profile
expect caption ToolButton1 Undefined
expect color ToolButton1 DarkGray
)",
                                     err);
  if (code == 90) GTEST_SKIP() << "cannot drop to an unprivileged user here";
  EXPECT_EQ(code, 0) << err;
}

}  // namespace
}  // namespace vantorix
