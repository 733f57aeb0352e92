// Writes into a drive while another thread swaps a folder of it with a link out of it: the
// write resolves from a descriptor on the drive's folder, so no swap leads it out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/run/drive_files.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// One write or removal tried TRIES times while a thread swaps C:\D with a link out of the drive.
struct Raced {
  int escapes = 0, done = 0, refused = 0;
  long swaps = 0;
};

template <class Try, class Escaped>
Raced race(const std::filesystem::path& root, int tries, Try attempt, Escaped escaped) {
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    std::string d = (root / "D").string(), l = (root / "L").string();
    while (!stop)
      if (::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, l.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
  });
  Raced r;
  for (int i = 0; i < tries; ++i) {
    (attempt() ? r.done : r.refused)++;
    if (escaped()) ++r.escapes;
  }
  stop = true;
  swapper.join();
  r.swaps = swaps;
  return r;
}

class WorldRace : public ::testing::Test {
 protected:
  WorldRace() {
    fs::create_directories(root / "D");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / "L");
    world.mapDrive('C', root);
  }
  testing::TempDir tmp;
  fs::path root = tmp.path() / "c", outside = tmp.path() / "outside";
  host::emu::World world;
};

TEST_F(WorldRace, AFolderSwappedForALinkOutNeverLeadsAWriteOut) {
  Raced r = race(
      root, 10000, [&] { return app::writeInDrive(world, "C:\\D\\F.TXT", "x").empty(); },
      [&] {
        std::error_code ec;
        return fs::remove(outside / "F.TXT", ec);
      });
  EXPECT_EQ(r.escapes, 0);
  // Both sides of the race were seen: the test raced, and writes inside still go through.
  EXPECT_GT(r.swaps, 100);
  EXPECT_GT(r.done, 0);
  EXPECT_GT(r.refused, 0);
}

TEST_F(WorldRace, AFolderSwappedForALinkOutNeverLeadsADeletionOut) {
  // Each try lays out three files: fewer tries.
  Raced r = race(
      root, 2000,
      [&] {
        // Both places hold the file; only the one inside may go.
        for (const fs::path& dir : {root / "D", root / "L"})
          std::ofstream(dir / "F.TXT") << "x";
        std::ofstream(outside / "F.TXT") << "keep";
        bool gone = false;
        return app::removeInDrive(world, "C:\\D\\F.TXT", gone).empty() && gone;
      },
      [&] { return !fs::exists(outside / "F.TXT"); });
  EXPECT_EQ(r.escapes, 0);
  EXPECT_GT(r.swaps, 100);
  EXPECT_GT(r.done, 0);
}

// Links inside the drive are followed, absolute or relative; a link out, or one that climbs
// above the drive's folder, is refused.
TEST(WorldLinks, LinksInsideTheDriveAreFollowedAndLinksOutRefused) {
  testing::TempDir tmp;
  fs::path root = tmp.path() / "c", outside = tmp.path() / "outside";
  fs::create_directories(root / "REAL");
  fs::create_directories(outside);
  fs::create_directory_symlink(root / "REAL", root / "ABS");
  fs::create_directory_symlink("REAL", root / "REL");
  fs::create_directory_symlink("../outside", root / "UP");
  fs::create_directory_symlink(outside, root / "OUT");
  host::emu::World world;
  world.mapDrive('C', root);
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {{"C:\\ABS\\A.TXT", true}, {"C:\\REL\\B.TXT", true}, {"C:\\UP\\C.TXT", false}, {"C:\\OUT\\D.TXT", false}};
  for (const auto& c : cases) {
    std::string why;
    int fd = app::openInDrive(world, c.path, O_WRONLY | O_CREAT | O_TRUNC, why);
    EXPECT_EQ(fd >= 0, c.ok) << c.path << ": " << why;
    if (fd >= 0) ::close(fd);
  }
  EXPECT_TRUE(fs::exists(root / "REAL" / "A.TXT"));
  EXPECT_TRUE(fs::exists(root / "REAL" / "B.TXT"));
  EXPECT_TRUE(fs::is_empty(outside));
}

// A full disk shows at the write or at its close: the write is a failure, not a 0-byte file.
TEST(WorldLinks, AWriteOnAFullDiskIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  testing::TempDir tmp;
  fs::path root = tmp.path() / "c";
  fs::create_directories(root);
  fs::create_symlink("/dev/full", root / "FULL");
  // /dev/full lies outside: a link to it is refused like any other link out; the drive on /dev
  // itself is the full disk.
  host::emu::World world;
  world.mapDrive('C', root);
  world.mapDrive('D', "/dev");
  EXPECT_FALSE(app::writeInDrive(world, "C:\\FULL", "a short note").empty());
  std::string why = app::writeInDrive(world, "D:\\full", "a short note");
  EXPECT_NE(why.find("no space"), std::string::npos) << why;
}

}  // namespace
}  // namespace vantorix
