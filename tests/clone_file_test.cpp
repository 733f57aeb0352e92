// The add-on's files reach a drive as files of their own: a reflink or a copy, never a link.
#include "app/run/clone_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vantorix::app::cloneFile;
using vantorix::testing::readAll;
using vantorix::testing::TempDir;

// Checks cloneFile by its results on disk: equal bytes, a separate inode, and an error text that
// is empty only on success. Later writes through this helper truncate in place, so a shared inode
// would show up in the source.
void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

TEST(CloneFile, GivesAFileOfItsOwnWithTheSameBytes) {
  TempDir dir;
  const fs::path from = dir.path() / "ADDON.FDL", to = dir.path() / "COPY.FDL";
  std::string bytes(300000, '\0');
  // i * 7 alone repeats every 256 bytes; i / 251 shifts it, so a misplaced block differs.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  write(from, bytes);
  for (const char* before : {"", "a longer file that was there before and is replaced whole"}) {
    // The old target is longer than the 300000 source bytes, so a tail left untruncated fails the
    // comparison.
    if (*before) write(to, std::string(400000, 'x') + before);
    ASSERT_EQ(cloneFile(from, to), "");
    EXPECT_EQ(readAll(to), bytes);
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(from.c_str(), &a), 0);
    // lstat does not follow a symbolic link, so one left here fails the regular file check.
    ASSERT_EQ(::lstat(to.c_str(), &b), 0);
    EXPECT_TRUE(S_ISREG(b.st_mode));
    EXPECT_NE(a.st_ino, b.st_ino) << "not a hard link";
    EXPECT_EQ(b.st_nlink, 1u);
  }
  write(to, "written in the drive");
  EXPECT_EQ(readAll(from), bytes) << "a write to the copy never shows in the add-on";
}

TEST(CloneFile, WritesNotThroughALinkNorFromAFileThatIsNot) {
  TempDir dir;
  const fs::path from = dir.path() / "ADDON.FDL", outside = dir.path() / "OUTSIDE", link = dir.path() / "LINK";
  write(from, "module");
  write(outside, "kept");
  fs::create_symlink(outside, link);
  EXPECT_NE(cloneFile(from, link), "");
  EXPECT_EQ(readAll(outside), "kept");
  EXPECT_NE(cloneFile(dir.path() / "MISSING", dir.path() / "TO"), "");
}

}  // namespace
