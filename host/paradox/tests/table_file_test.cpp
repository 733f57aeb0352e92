// Opening table files: only regular files are read, nothing waits on what is not one, and only
// the rows asked for are read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/paradox/table_reader.h"
#include "host/paradox/tests/test_tables.h"

namespace host::paradox {
namespace {

using namespace test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads TABLE on a thread of its own. Empty when the read has not come back within LIMIT: then
// UNBLOCK lets it go, so that the test fails instead of hanging.
std::optional<ColumnRead> readWithin(const fs::path& table, std::chrono::milliseconds limit,
                                     const std::function<void()>& unblock) {
  std::promise<ColumnRead> done;
  std::future<ColumnRead> result = done.get_future();
  std::thread reader([&] { done.set_value(readColumn(table, "")); });
  const bool inTime = result.wait_for(limit) == std::future_status::ready;
  if (!inTime) unblock();
  reader.join();
  if (!inTime) return std::nullopt;
  return result.get();
}

// A reader waiting to open FIFO, or to read from it, goes on once a writer has come and gone.
void releaseReaderOf(const fs::path& fifo) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

class TableFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratchPath("table-file");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TableFile, RefusesWhatIsNoRegularFileAtOnce) {
  const fs::path fifo = dir_ / "TABLABEL.DB";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir_ / "FOLDER.DB");
  fs::create_symlink(fifo, dir_ / "LINK.DB");
  struct Case {
    fs::path table;
    const char* error;
  };
  const Case cases[] = {
      {fifo, "TABLABEL.DB: cannot be read (it is a named pipe)"},
      {dir_ / "LINK.DB", "LINK.DB: cannot be read (it is a named pipe)"},
      {dir_ / "FOLDER.DB", "FOLDER.DB: cannot be read (it is a directory)"},
      {"/dev/null", "null: cannot be read (it is a device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table.string());
    const std::optional<ColumnRead> read = readWithin(c.table, 5s, [&] { releaseReaderOf(fifo); });
    ASSERT_TRUE(read) << "the read waited on " << c.table;
    EXPECT_EQ(read->error, c.error);
    EXPECT_TRUE(read->values.empty());
  }
}

TEST_F(TableFile, ReadsATableThroughALink) {
  const std::vector<std::string> labels = {"Hide", "Layout", "Design", "Tools"};
  {
    const std::string image = writtenTable(labels);
    std::ofstream(dir_ / "REAL.DB", std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  }
  fs::create_symlink(dir_ / "REAL.DB", dir_ / "LINK.DB");
  const ColumnRead read = readColumn(dir_ / "LINK.DB", "");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.values, labels);
}

TEST_F(TableFile, ReadsOnlyTheRowsAskedFor) {
  // A million records (20 MB); record 10 holds a byte that code page 1252 has no character
  // for, so a read that reaches it fails.
  std::string image = largeTable(1'000'000);
  const size_t recordSize = static_cast<size_t>(get16(image, kRecordSizeAt));
  image[blockAt(image, 1) + 6 + 9 * recordSize] = '\x81';
  const fs::path file = dir_ / "MILLION.DB";
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  struct Case {
    size_t maxRows;
    std::vector<std::string> values;
    const char* error;
  };
  const Case cases[] = {
      {0, {}, ""},
      {3, {"R1", "R2", "R3"}, ""},
      {9, {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}, ""},
      {10, {}, "record 10 holds text that is not valid in code page 1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at most " + std::to_string(c.maxRows) + " rows");
    const auto start = std::chrono::steady_clock::now();
    const ColumnRead read = readColumn(file, "", c.maxRows);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read.error, *c.error ? "MILLION.DB: " + std::string(c.error) : "");
    EXPECT_EQ(read.values, c.values);
    // Reading every record takes seconds; a few rows and the checks of the whole file do not.
    EXPECT_LT(took, 2s) << std::chrono::duration<double>(took).count() << " s";

    const ColumnRead fromBytes = readColumnFromBytes(image, "", c.maxRows);
    EXPECT_EQ(fromBytes.error, c.error);
    EXPECT_EQ(fromBytes.values, c.values);
  }
}

TEST_F(TableFile, ALimitPastTheLastRecordReadsThemAll) {
  const std::vector<std::string> labels = {"Hide", "Layout", "Design", "Tools"};
  const std::string image = writtenTable(labels);
  for (size_t maxRows : {size_t{4}, size_t{5}, SIZE_MAX}) {
    SCOPED_TRACE(maxRows);
    EXPECT_EQ(readColumnFromBytes(image, "", maxRows).values, labels);
  }
  EXPECT_EQ(readColumnFromBytes(image, "", 2).values, (std::vector<std::string>{"Hide", "Layout"}));
}

}  // namespace
}  // namespace host::paradox
