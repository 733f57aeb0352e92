// Profile files on disk: atomic replacement, locking and the failures a write must survive.

#include "host/profile/profile_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_dir.h"

namespace host::profile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps CRLF pairs and NUL bytes as they are on disk, so tests can compare whole files
// byte for byte. A file that cannot be opened gives an empty string rather than a failure.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes in place with no lock and no rename, so it sets the scene before the write under test.
// The stream's destructor flushes and closes the file before the caller goes on.
void spit(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// "p0_12": the key that writer 0 (of kind 'p') writes n-th. Appended piece by piece, as GCC 12
// at -O3 reports a false -Wrestrict inside "p" + std::string.
std::string keyOf(char kind, int writer, int n) {
  std::string key(1, kind);
  key += std::to_string(writer);
  key += '_';
  key += std::to_string(n);
  return key;
}

// Sorted because directory iteration has no defined order. Names starting with a dot are listed
// too, so a leftover ".app.ini.vtbnew" would show.
std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body in a forked child and gives its exit code (-1 when it died of a signal).
int runInChild(const std::function<int()>& body) {
  // Rights, resource limits and signal handling changed by body stay in the child and never reach
  // the test process.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Stays 100 when body throws, so an exception cannot pass for 0 (write refused), 1 (write went
    // through) or kChildSkipped.
    int rc = 100;
    try {
      rc = body();
    } catch (...) {
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit code for a child that could not set up its condition; it must differ from the codes the
// bodies and runInChild use themselves.
constexpr int kChildSkipped = 77;

class ProfileFile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty dir_, file_ would be the
  // bare name "app.ini", which the file functions refuse.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  // A test may have taken the folder's rights away; the folder goes with them given back.
  void TearDown() override {
    // The error_code form does not throw, so a problem here cannot hide the test's own result.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The folder holds exactly the profile file: no temporary left over.
  void expectOnlyTheFile() const { EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"app.ini"}); }

  // Must stay first: members are initialised in order of declaration, and dir_ and then file_ are
  // built from it.
  vantorix::testing::TempDir tmp_{"vtb-profile"};
  fs::path dir_ = tmp_.path();
  fs::path file_ = dir_ / "app.ini";
};

// Section and key match whatever their case, and the spelling first written stays:
// "OPTIONS"/"color" changes only the bytes after "Color=". Size lands at the end of [Options],
// while [Other] opens a new section at the end of the file.
TEST_F(ProfileFile, WritesCreateAndExtendTheFile) {
  EXPECT_EQ(readProfileString(file_, "s", "k"), "");
  ASSERT_TRUE(writeProfileString(file_, "Options", "Color", "blue"));
  ASSERT_TRUE(writeProfileString(file_, "options", "Size", "12"));
  ASSERT_TRUE(writeProfileString(file_, "Other", "x", ""));
  ASSERT_TRUE(writeProfileString(file_, "OPTIONS", "color", "red"));
  EXPECT_EQ(slurp(file_), "[Options]\r\nColor=red\r\nSize=12\r\n[Other]\r\nx=\r\n");
  EXPECT_EQ(readProfileString(file_, "options", "COLOR"), "red");
  expectOnlyTheFile();
}

TEST_F(ProfileFile, FileWithNulsSurvivesAWrite) {
  // The explicit length of 8 keeps both NULs; without it the string would end at the first one,
  // after "lead".
  const std::string before = std::string("lead\0in\0", 8) + "\n[s]\nk=1\n";
  spit(file_, before);
  ASSERT_TRUE(writeProfileString(file_, "s", "n", "2"));
  // Old lines keep their bare LF; only the added line ends in CRLF.
  EXPECT_EQ(slurp(file_), before + "n=2\r\n");
}

TEST_F(ProfileFile, UnreadableOrOddPathsReadEmpty) {
  EXPECT_EQ(readProfileString(dir_ / "missing.ini", "s", "k"), "");
  EXPECT_EQ(readProfileString(dir_, "s", "k"), "");  // a folder, not a file
  const fs::path fifo = dir_ / "fifo.ini";
  // No process opens the other end, so a blocking open for reading would wait for a writer
  // forever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readProfileString(fifo, "s", "k"), "") << "and above all, no hang";
  EXPECT_FALSE(writeProfileString(fifo, "s", "k", "v"));
  EXPECT_FALSE(writeProfileString(dir_ / "missing" / "x.ini", "s", "k", "v"));
  EXPECT_FALSE(writeProfileString(file_, "s", "k", "two\nlines"));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ProfileFile, KeepsModeAndFollowsLinks) {
  spit(file_, "[s]\r\nk=1\r\n");
  // Mode 0600 differs from what a new file gets under a common umask: 0666 with 022 gives 0644. A
  // replacement that forgot to copy the mode would show.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = dir_ / "link.ini";
  fs::create_symlink(file_, link);

  // The link is resolved first, so the rename lands on app.ini. Renaming over link.ini itself
  // would turn the link into a plain file.
  ASSERT_TRUE(writeProfileString(link, "s", "k", "2"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(file_), "[s]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFile, BareNameNeverMeansTheCurrentFolder) {
  EXPECT_EQ(resolveProfilePath("app.ini", "/win"), fs::path("/win/app.ini"));
  EXPECT_EQ(resolveProfilePath("sub/app.ini", "/win"), fs::path("sub/app.ini"));
  EXPECT_EQ(resolveProfilePath("/etc/app.ini", "/win"), fs::path("/etc/app.ini"));

  // The current folder belongs to the whole process, so results go into locals and the old folder
  // is restored before they are checked.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  spit("app.ini", "[s]\r\nk=here\r\n");
  const std::string read = readProfileString("app.ini", "s", "k");
  const bool wrote = writeProfileString("app.ini", "s", "k", "changed");
  const std::string after = slurp("app.ini");
  fs::current_path(cwd);

  EXPECT_EQ(read, "");
  EXPECT_FALSE(wrote);
  EXPECT_EQ(after, "[s]\r\nk=here\r\n");
}

TEST_F(ProfileFile, ReadOnlyFileRefused) {
  const std::string before = "[s]\r\nk=1\r\n";
  spit(file_, before);
  // The folder stays writable, so a rename over the file would succeed; the refusal has to come
  // from the check of the file's own write bits.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(writeProfileString(file_, "s", "k", "2"));
  EXPECT_EQ(slurp(file_), before);
  expectOnlyTheFile();
}

TEST_F(ProfileFile, ReadOnlyFolderRefused) {
  const std::string before = "[s]\r\nk=1\r\n";
  spit(file_, before);
  // Root ignores permission bits, so the write runs in a child that has dropped to "nobody".
  const bool privileged = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (privileged) {
    // With nobody as owner, the child can still enter and read the folder, and only the missing
    // write bit stands in its way.
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file_.c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const int rc = runInChild([&] {
    // Groups and gid go first: once setuid has given up root, the process may no longer change
    // them.
    if (privileged && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      return kChildSkipped;
    // The folder must be readable yet really not writable, or the test would show nothing.
    if (::access(dir_.c_str(), W_OK) == 0 || readProfileString(file_, "s", "k") != "1") return kChildSkipped;
    return writeProfileString(file_, "s", "k", "2") ? 1 : 0;
  });
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  if (rc == kChildSkipped)
    GTEST_SKIP() << "permission bits are not enforced for this user (root without a way to drop to nobody)";
  EXPECT_EQ(rc, 0) << "write into a read-only folder should fail";
  EXPECT_EQ(slurp(file_), before);
  expectOnlyTheFile();
}

TEST_F(ProfileFile, FullDiskLeavesTheOldFile) {
  const std::string before = "[s]\r\nk=1\r\n";
  spit(file_, before);
  const std::string big(16 * 1024, 'x');
  const int rc = runInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);  // so the write fails with EFBIG instead of killing the child
    // The 16 KiB value cannot fit in 4096 bytes, so writing the temporary fails part way and it
    // must be removed again. The limit binds only the child, which lets the parent repeat the
    // write below.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return kChildSkipped;
    return writeProfileString(file_, "s", "big", big) ? 1 : 0;
  });
  ASSERT_NE(rc, kChildSkipped);
  EXPECT_EQ(rc, 0) << "write past the file size limit should fail";
  EXPECT_EQ(slurp(file_), before);
  expectOnlyTheFile();

  ASSERT_TRUE(writeProfileString(file_, "s", "big", big)) << "the same write without the limit";
  EXPECT_EQ(readProfileString(file_, "s", "big"), big);
}

TEST_F(ProfileFile, HeldLockBoundsTheWait) {
  const std::string before = "[s]\r\nk=1\r\n";
  spit(file_, before);
  // An flock belongs to the open file, not to the process, so this separate open conflicts with
  // the writer's own even within one process.
  const int holder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(writeProfileString(file_, "s", "k", "2", 50ms));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 50ms);
  // The default wait is 1 s, so staying below it shows that the 50 ms passed in was the one used.
  EXPECT_LT(waited, 1s);
  EXPECT_EQ(slurp(file_), before);

  // A lock that comes free within the wait only delays the write.
  std::thread release([holder] {
    std::this_thread::sleep_for(30ms);
    ::close(holder);
  });
  // Uses the default wait of 1000 ms, well beyond the 30 ms after which the other thread closes
  // the holder and so drops its lock.
  EXPECT_TRUE(writeProfileString(file_, "s", "k", "3"));
  release.join();
  EXPECT_EQ(slurp(file_), "[s]\r\nk=3\r\n");
}

TEST_F(ProfileFile, LeftoverTemporaryIsReplaced) {
  spit(file_, "[s]\r\nk=1\r\n");
  // The exact name the writer builds for app.ini. As the temporary is created with O_EXCL, the
  // write succeeds only if it unlinks this one first.
  spit(dir_ / ".app.ini.vtbnew", "half a fi");
  ASSERT_TRUE(writeProfileString(file_, "s", "k", "2"));
  EXPECT_EQ(slurp(file_), "[s]\r\nk=2\r\n");
  expectOnlyTheFile();
}

TEST_F(ProfileFile, KilledWriterNeverLeavesATornFile) {
  // Other sections make each rewrite large; values of very different sizes make a torn file obvious.
  std::string base;
  for (int i = 0; i < 500; ++i) base += "[filler" + std::to_string(i) + "]\r\nkey=some value here\r\n";
  base += "[s]\r\nk=initial\r\n";
  const std::vector<std::string> values = {"a", std::string(3000, 'b'), std::string(40000, 'c'), std::string(250, 'd')};
  // Five texts are allowed: the starting one, for a kill before any rename, and one for each
  // value.
  std::set<std::string> complete = {base};
  for (const auto& value : values) complete.insert(applyProfileWrite(base, "s", "k", value));
  spit(file_, base);

  std::mt19937 rng(2024);
  std::set<std::string> seen;
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Starting at the round number varies the first value: round 5 begins with values[1], round
      // 6 with values[2]. Writing the value already in the file would return early without a
      // rename.
      for (std::size_t n = static_cast<std::size_t>(round);; ++n)
        writeProfileString(file_, "s", "k", values[n % values.size()]);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    // The child has been reaped by now, so no writer can replace the file during this read.
    const std::string now = slurp(file_);
    ASSERT_TRUE(complete.count(now)) << "round " << round << ": torn file of " << now.size() << " bytes";
    seen.insert(now);
  }
  // Otherwise no kill landed after a finished write and the test proved nothing.
  EXPECT_GT(seen.size(), 2u);

  // The last killed writer may have left its temporary, so the folder is checked only after this
  // write has cleared it. The dead writer's lock went with its descriptors.
  ASSERT_TRUE(writeProfileString(file_, "s", "k", "final"));
  EXPECT_EQ(readProfileString(file_, "s", "k"), "final");
  expectOnlyTheFile();
}

TEST_F(ProfileFile, ConcurrentProcessesLoseNoKey) {
  constexpr int kKeysEach = 150;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      // Never filled: the read returns at end of file, which comes only when every write end is
      // closed. That is why each child first closes its own copy.
      char byte;
      (void)::read(gate[0], &byte, 1);  // both start together once the parent closes the pipe
      // The count goes back as the exit status, which holds only 0 to 255, hence the cap at 99.
      int failures = 0;
      for (int n = 0; n < kKeysEach; ++n) {
        const std::string key = keyOf('p', writer, n);
        failures += writeProfileString(file_, "shared", key, std::to_string(n * 7)) ? 0 : 1;
      }
      ::_exit(std::min(failures, 99));
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that failed in one writer";
  }
  // If the lock did not span everything from reading to renaming, one writer could put back a text
  // read before the other's rename, and that key would be missing here.
  const std::string text = slurp(file_);
  for (int writer = 0; writer < 2; ++writer)
    for (int n = 0; n < kKeysEach; ++n) {
      const std::string key = keyOf('p', writer, n);
      ASSERT_EQ(readProfileStringFrom(text, "shared", key), std::to_string(n * 7)) << key;
    }
  expectOnlyTheFile();
}

// Each call opens the folder anew, so flock keeps threads of one process apart just as it does
// processes.
TEST_F(ProfileFile, ConcurrentThreadsLoseNoKey) {
  constexpr int kThreads = 4;
  constexpr int kKeysEach = 60;
  // Each thread touches only its own slot, and the slots are read after the joins, so no mutex is
  // needed.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < kKeysEach; ++n)
        if (!writeProfileString(file_, "shared", keyOf('t', t, n), "v")) ++failures[t];
    });
  for (auto& thread : threads) thread.join();

  const std::string text = slurp(file_);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    for (int n = 0; n < kKeysEach; ++n) ASSERT_EQ(readProfileStringFrom(text, "shared", keyOf('t', t, n)), "v");
  }
}

}  // namespace
}  // namespace host::profile
