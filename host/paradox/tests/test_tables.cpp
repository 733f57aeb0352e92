#include "host/paradox/tests/test_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/temp_dir.h"
#include "tools-dev/mktablabel/tab_label_writer.h"

namespace host::paradox::test {

std::filesystem::path fixturesDir() { return VTB_PARADOX_FIXTURES; }

bool haveFixtures() { return std::filesystem::is_directory(fixturesDir()); }

std::string fixtureSkipReason() {
  return "no real Paradox tables at " + fixturesDir().string() + " (set VTB_PARADOX_FIXTURES to their folder)";
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path scratchPath(const std::string& name) {
  // One folder for the run's scratch files, removed when the run ends.
  static const vantorix::testing::TempDir dir("vtb-paradox");
  return dir.path() / name;
}

std::string writtenTable(const std::vector<std::string>& labels) {
  const std::filesystem::path file =
      scratchPath("vtb-paradox-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
  const std::string why = tools::mktablabel::writeTabLabelTable(file, labels);
  if (!why.empty()) throw std::runtime_error("writing a test table: " + why);
  std::string image = readFile(file);
  std::filesystem::remove(file);
  return image;
}

std::string largeTable(int records) {
  const std::string small = writtenTable({"R"});
  const size_t headerSize = static_cast<size_t>(get16(small, kHeaderSizeAt));
  const size_t blockSize = static_cast<size_t>(static_cast<unsigned char>(small.at(0x05))) * 1024;
  const size_t recordSize = static_cast<size_t>(get16(small, kRecordSizeAt));
  const int perBlock = static_cast<int>((blockSize - 6) / recordSize);
  const int blocks = (records + perBlock - 1) / perBlock;
  if (blocks > 0xFFFF) throw std::runtime_error("largeTable: more records than 65535 blocks hold");
  std::string image = small.substr(0, headerSize);
  put32(image, kRecordCountAt, static_cast<uint32_t>(records));
  for (size_t at : {kNextBlockAt, kFileBlocksAt, kLastBlockAt, kMaxBlocksAt}) put16(image, at, blocks);
  put16(image, kFirstBlockAt, blocks > 0 ? 1 : 0);
  image.resize(headerSize + static_cast<size_t>(blocks) * blockSize, '\0');
  for (int r = 0; r < records; ++r) {
    const int block = r / perBlock + 1;
    const size_t at = blockAt(image, block);
    if (r % perBlock == 0) {
      const int inBlock = std::min(perBlock, records - r);
      put16(image, at, block < blocks ? block + 1 : 0);  // next
      put16(image, at + 2, block - 1);                   // previous
      put16(image, at + 4, static_cast<int>(static_cast<size_t>(inBlock - 1) * recordSize));
    }
    // Appended: GCC 12 at -O3 takes "R" + std::string for an overlapping copy (-Wrestrict).
    const std::string value = std::string("R").append(std::to_string(r + 1));
    image.replace(at + 6 + static_cast<size_t>(r % perBlock) * recordSize, value.size(), value);
  }
  return image;
}

int get16(const std::string& image, size_t at) {
  return static_cast<unsigned char>(image.at(at)) | (static_cast<unsigned char>(image.at(at + 1)) << 8);
}

uint32_t get32(const std::string& image, size_t at) {
  return static_cast<uint32_t>(get16(image, at)) | (static_cast<uint32_t>(get16(image, at + 2)) << 16);
}

void put16(std::string& image, size_t at, int value) {
  image.at(at) = static_cast<char>(value & 0xFF);
  image.at(at + 1) = static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& image, size_t at, uint32_t value) {
  put16(image, at, static_cast<int>(value & 0xFFFF));
  put16(image, at + 2, static_cast<int>(value >> 16));
}

size_t blockAt(const std::string& image, int block) {
  const size_t blockSize = static_cast<size_t>(static_cast<unsigned char>(image.at(0x05))) * 1024;
  return static_cast<size_t>(get16(image, kHeaderSizeAt)) + static_cast<size_t>(block - 1) * blockSize;
}

}  // namespace host::paradox::test
