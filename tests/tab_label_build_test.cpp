// TABLABEL.DB as the build writes it: mktablabel run as the build runs it, twice, compared.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// Where the table header keeps the time of its last update (little-endian seconds).
constexpr std::size_t kUpdateTimeAt = 0x60;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TabLabelBuild : public ::testing::Test {
 protected:
  // Runs mktablabel as the build does, into RUN/TABLABEL.DB (the same file name every run, as
  // the name goes into the header), with SOURCE_DATE_EPOCH set to EPOCH or unset when EPOCH is
  // null. Gives the exit code; the table's bytes land in bytes_, mktablabel's words in err_.
  int make(const std::string& run, const char* epoch) {
    const fs::path out = dir_ / run / "TABLABEL.DB";
    fs::create_directories(out.parent_path());
    const std::string env = epoch ? "env SOURCE_DATE_EPOCH='" + std::string(epoch) + "' " : "env -u SOURCE_DATE_EPOCH ";
    const std::string cmd = env + "'" VTB_MKTABLABEL "' '" + out.string() + "' Hide Layout Design Tools 2>'" +
                            (dir_ / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    bytes_ = fs::exists(out) ? slurp(out) : std::string();
    err_ = slurp(dir_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  vantorix::testing::TempDir tmp_{"vtb-tablabel-build"};
  const fs::path dir_ = tmp_.path();
  std::string bytes_, err_;
};

// Waits into the next second, so that a table stamped with the time of day would differ.
void nextSecond() {
  const std::time_t now = std::time(nullptr);
  while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(TabLabelBuild, GivesTheSameBytesEveryRun) {
  struct Case {
    const char* what;
    const char* epoch;
  };
  const Case cases[] = {{"without SOURCE_DATE_EPOCH", nullptr}, {"with SOURCE_DATE_EPOCH", "1700000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(make("first", c.epoch), 0) << err_;
    const std::string first = bytes_;
    ASSERT_GT(first.size(), kUpdateTimeAt + 4);
    nextSecond();
    ASSERT_EQ(make("second", c.epoch), 0) << err_;
    ASSERT_EQ(bytes_.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
      ASSERT_EQ(first[i], bytes_[i]) << "the runs differ first at byte 0x" << std::hex << i;
  }
}

TEST_F(TabLabelBuild, StampsTheTableWithSourceDateEpoch) {
  // Every byte of one time differs from the same byte of the other.
  const std::uint32_t times[] = {0x11223344, 0x55667788};
  std::vector<std::string> tables;
  for (std::uint32_t t : times) {
    ASSERT_EQ(make(std::to_string(t), std::to_string(t).c_str()), 0) << err_;
    std::uint32_t stamped = 0;
    for (std::size_t i = 0; i < 4; ++i)
      stamped |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_.at(kUpdateTimeAt + i))) << (8 * i);
    EXPECT_EQ(stamped, t);
    tables.push_back(bytes_);
  }
  // The time is the only thing SOURCE_DATE_EPOCH changes.
  ASSERT_EQ(tables[0].size(), tables[1].size());
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < tables[0].size(); ++i)
    if (tables[0][i] != tables[1][i]) differ.push_back(i);
  EXPECT_EQ(differ, (std::vector<std::size_t>{kUpdateTimeAt, kUpdateTimeAt + 1, kUpdateTimeAt + 2, kUpdateTimeAt + 3}));
}

TEST_F(TabLabelBuild, RefusesASourceDateEpochThatIsNoTime) {
  for (const char* epoch : {"yesterday", "-1", "+5", " 5", "17e8", "4294967296"}) {
    SCOPED_TRACE(epoch);
    EXPECT_EQ(make("refused", epoch), 2);
    EXPECT_NE(err_.find("SOURCE_DATE_EPOCH"), std::string::npos) << err_;
    EXPECT_TRUE(bytes_.empty()) << "a table was written";
  }
}

}  // namespace
}  // namespace vantorix
