#pragma once

// Table images for the reader's tests, and the header positions the tests damage.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host::paradox::test {

inline constexpr size_t kRecordSizeAt = 0x00;
inline constexpr size_t kHeaderSizeAt = 0x02;
inline constexpr size_t kRecordCountAt = 0x06;
inline constexpr size_t kNextBlockAt = 0x0A;
inline constexpr size_t kFileBlocksAt = 0x0C;
inline constexpr size_t kFirstBlockAt = 0x0E;
inline constexpr size_t kLastBlockAt = 0x10;
inline constexpr size_t kFieldCountAt = 0x21;
inline constexpr size_t kMaxBlocksAt = 0x3A;
inline constexpr size_t kTableNamePtrPtrAt = 0x30;
inline constexpr size_t kFieldInfoPtrAt = 0x34;
inline constexpr size_t kVersionAt = 0x39;
inline constexpr size_t kSecondEncryptionAt = 0x5C;
inline constexpr size_t kCodePageAt = 0x6A;
inline constexpr size_t kFirstFieldTypeAt = 0x78;  // format 4.0 and later
inline constexpr size_t kFirstFieldLengthAt = 0x79;

std::filesystem::path fixturesDir();
bool haveFixtures();
std::string fixtureSkipReason();
std::string readFile(const std::filesystem::path& file);

// A path in the temporary folder that no other test process uses; NAME ends it.
std::filesystem::path scratchPath(const std::string& name);

// A table written by the project's own writer, through a scratch file.
std::string writtenTable(const std::vector<std::string>& labels);

// A table of RECORDS records holding "R1", "R2", ..., laid out block by block after the header
// of one the writer wrote: a large table without a pxlib call per record.
std::string largeTable(int records);

int get16(const std::string& image, size_t at);
uint32_t get32(const std::string& image, size_t at);
void put16(std::string& image, size_t at, int value);
void put32(std::string& image, size_t at, uint32_t value);

// Where data block BLOCK (from 1) of IMAGE starts.
size_t blockAt(const std::string& image, int block);

}  // namespace host::paradox::test

#define VTB_REQUIRE_FIXTURES()                                                                              \
  do {                                                                                                      \
    if (!::host::paradox::test::haveFixtures()) GTEST_SKIP() << ::host::paradox::test::fixtureSkipReason(); \
  } while (false)
