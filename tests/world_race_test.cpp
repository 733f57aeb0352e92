// Writes into a drive while another thread swaps a folder of it with a link out of it: the
// write resolves from a descriptor on the drive's folder, so no swap leads it out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/run/drive_files.h"
#include "host/emu/drive_open.h"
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
        for (const fs::path& dir : {root / "D", root / "L"}) std::ofstream(dir / "F.TXT") << "x";
        std::ofstream(outside / "F.TXT") << "keep";
        bool gone = false;
        return app::removeInDrive(world, "C:\\D\\F.TXT", gone).empty() && gone;
      },
      [&] { return !fs::exists(outside / "F.TXT"); });
  EXPECT_EQ(r.escapes, 0);
  EXPECT_GT(r.swaps, 100);
  EXPECT_GT(r.done, 0);
}

TEST_F(WorldRace, AFolderSwappedForALinkOutNeverLeadsAProfileWriteOut) {
  // Each try syncs the file and its folder, which costs a disk's time: fewer tries than above.
  int n = 0;
  Raced r = race(
      root, 4000,
      [&] {
        // A new value each time, so that every try writes and renames.
        return host::emu::writeProfileInDrive(world, "C:\\D\\VANTORIX.INI", "Tools", "Toolcount", std::to_string(++n))
            .empty();
      },
      [&] {
        // The file or its temporary: anything that appeared outside escaped.
        bool any = false;
        for (const auto& e : fs::directory_iterator(outside)) any = fs::remove(e.path()) || any;
        return any;
      });
  EXPECT_EQ(r.escapes, 0);
  EXPECT_GT(r.swaps, 100);
  EXPECT_GT(r.done, 0);
  EXPECT_GT(r.refused, 0);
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

// A profile file is written through links that stay inside the drive (the link stays a link and
// the file it names changes); a link out of the drive, at the file or at a folder, is refused and
// nothing outside changes.
TEST(WorldLinks, AProfileWriteFollowsLinksInsideTheDriveOnly) {
  testing::TempDir tmp;
  fs::path root = tmp.path() / "c", outside = tmp.path() / "outside";
  fs::create_directories(root / "REAL");
  fs::create_directories(outside);
  std::ofstream(outside / "THEIRS.INI") << "[Tools]\r\nToolcount=7\r\n";
  fs::create_symlink(root / "REAL" / "P.INI", root / "ABS.INI");
  fs::create_symlink("REAL/Q.INI", root / "REL.INI");
  fs::create_directory_symlink("REAL", root / "DIR");
  fs::create_symlink(outside / "THEIRS.INI", root / "OUT.INI");
  fs::create_symlink("../outside/THEIRS.INI", root / "UP.INI");
  fs::create_directory_symlink(outside, root / "OUT");
  host::emu::World world;
  world.mapDrive('C', root);
  struct Case {
    const char* path;
    bool ok;
    fs::path lands;
  } cases[] = {{"C:\\ABS.INI", true, root / "REAL" / "P.INI"},
               {"C:\\REL.INI", true, root / "REAL" / "Q.INI"},
               {"C:\\DIR\\R.INI", true, root / "REAL" / "R.INI"},
               {"C:\\OUT.INI", false, {}},
               {"C:\\UP.INI", false, {}},
               {"C:\\OUT\\THEIRS.INI", false, {}}};
  for (const auto& c : cases) {
    std::string why = host::emu::writeProfileInDrive(world, c.path, "Tools", "Toolcount", "1");
    EXPECT_EQ(why.empty(), c.ok) << c.path << ": " << why;
    if (c.ok) {
      EXPECT_EQ(testing::readAll(c.lands), "[Tools]\r\nToolcount=1\r\n") << c.path;
    }
  }
  EXPECT_TRUE(fs::is_symlink(root / "ABS.INI"));
  EXPECT_TRUE(fs::is_symlink(root / "REL.INI"));
  EXPECT_EQ(testing::readAll(outside / "THEIRS.INI"), "[Tools]\r\nToolcount=7\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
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
