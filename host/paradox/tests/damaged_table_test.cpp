// Damaged tables: each must give an error (or the right values), never a crash or a hang.
// Run these under the sanitizer build too: pxlib overflows or loops on most of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/paradox/table_reader.h"
#include "host/paradox/tests/test_tables.h"

namespace host::paradox {
namespace {

using namespace test;

const std::vector<std::string> kLabels = {"Hide", "Layout", "Design", "Tools"};

// Positions in a table the project's writer makes (format 7, one 20-byte field).
constexpr size_t kTableNameAt = 0x82;
constexpr size_t kTableNameSlot = 261;
constexpr size_t kFieldNamesAt = kTableNameAt + kTableNameSlot;

struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
  const char* error;
};

TEST(DamagedTable, GivesTheReasonForEachKindOfDamage) {
  const std::string good = writtenTable(kLabels);
  const size_t block1 = blockAt(good, 1);
  const Damage cases[] = {
      {"a primary index, not a table", [](std::string& t) { t[0x04] = 1; }, "not a Paradox data table (file type 1)"},
      {"an unknown version", [](std::string& t) { t[kVersionAt] = 0x0F; }, "unknown Paradox file version 0x0F"},
      {"no block size", [](std::string& t) { t[0x05] = 0; }, "bad block size (0 KB) in the header"},
      {"no record size", [](std::string& t) { put16(t, kRecordSizeAt, 0); }, "bad record size 0 in the header"},
      {"records bigger than a block", [](std::string& t) { put16(t, kRecordSizeAt, 2043); },
       "bad record size 2043 in the header"},
      {"a negative record count", [](std::string& t) { put32(t, kRecordCountAt, 0xFFFFFFFF); },
       "negative record count in the header"},
      {"no fields", [](std::string& t) { put16(t, kFieldCountAt, 0); }, "bad field count 0 in the header"},
      {"a second field the record has no room for",
       [](std::string& t) {
         put16(t, kFieldCountAt, 2);
         t[kFirstFieldTypeAt + 2] = 0x01;
         t[kFirstFieldLengthAt + 2] = 5;
       },
       "the field lengths add up to more than the record size"},
      {"a field longer than the record", [](std::string& t) { t[kFirstFieldLengthAt] = 21; },
       "the field lengths add up to more than the record size"},
      {"a field of no length", [](std::string& t) { t[kFirstFieldLengthAt] = 0; }, "field 1 has length 0"},
      {"an unknown field type", [](std::string& t) { t[kFirstFieldTypeAt] = 0x07; },
       "field 1 has an unknown type 0x07"},
      {"an encryption key", [](std::string& t) { put32(t, kSecondEncryptionAt, 0x12345678); },
       "the table is encrypted"},
      {"the format 4 encryption marker in a format 3 header", [](std::string& t) { t[kVersionAt] = 3; },
       "damaged header (encryption marker in a format 3 table)"},
      {"a table name without its NUL",
       [](std::string& t) { t.replace(kTableNameAt, kTableNameSlot, kTableNameSlot, 'A'); },
       "damaged header (table name not terminated)"},
      {"field names without a NUL",
       [block1](std::string& t) { t.replace(kFieldNamesAt, block1 - kFieldNamesAt, block1 - kFieldNamesAt, 'B'); },
       "the header ends inside the field names"},
      {"a header larger than the file", [](std::string& t) { put16(t, kHeaderSizeAt, 0xF000); },
       "the file is truncated (it ends inside the header)"},
      {"more blocks than the file holds", [](std::string& t) { put16(t, kFileBlocksAt, 2); },
       "the file is truncated (data block 2 of 2 is missing or cut short)"},
      {"a block chained to itself", [block1](std::string& t) { put16(t, block1, 1); },
       "the data block chain loops back on itself"},
      {"a block chained past the last", [block1](std::string& t) { put16(t, block1, 2); },
       "the data block chain points past the last block"},
      {"a first block past the last", [](std::string& t) { put16(t, kFirstBlockAt, 7); },
       "the data block chain points past the last block"},
      {"a fill size of part of a record", [block1](std::string& t) { put16(t, block1 + 4, 61); },
       "data block 1 has a bad fill size"},
      {"a fill size past the block", [block1](std::string& t) { put16(t, block1 + 4, 0x7FFF); },
       "data block 1 has a bad fill size"},
      {"a fill size below an empty block", [block1](std::string& t) { put16(t, block1 + 4, -40 & 0xFFFF); },
       "data block 1 has a bad fill size"},
      // pxlib reads the fill size unsigned and would number the records after it wrongly
      {"an empty block in the chain",
       [block1](std::string& t) {
         put16(t, block1 + 4, -20 & 0xFFFF);
         put32(t, kRecordCountAt, 0);
       },
       "data block 1 has a bad fill size"},
      {"more records counted than stored", [](std::string& t) { put32(t, kRecordCountAt, 5); },
       "the header counts 5 records but the data blocks hold 4"},
  };
  ASSERT_TRUE(readColumnFromBytes(good, "").ok());
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string image = good;
    d.apply(image);
    // pxlib prints some complaints itself, past any error handler
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ColumnRead read = readColumnFromBytes(image, "");
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.error, d.error);
    EXPECT_TRUE(read.values.empty());
    EXPECT_EQ(printed, "");
  }
}

TEST(DamagedTable, RefusesEveryTruncation) {
  std::vector<std::pair<std::string, std::string>> tables = {{"written", writtenTable(kLabels)}};
  if (haveFixtures()) tables.emplace_back("STATES.DB", readFile(fixturesDir() / "STATES.DB"));
  for (const auto& [name, image] : tables) {
    for (size_t cut = 0; cut < image.size(); ++cut) {
      const ColumnRead read = readColumnFromBytes(image.substr(0, cut), "");
      ASSERT_FALSE(read.ok()) << name << " cut to " << cut << " bytes";
    }
  }
  const std::filesystem::path file = scratchPath("CUT.DB");
  {
    std::ofstream out(file, std::ios::binary);
    const std::string image = writtenTable(kLabels);
    out.write(image.data(), static_cast<std::streamsize>(image.size() - 100));
  }
  EXPECT_EQ(readColumn(file, "").error,
            file.filename().string() + ": the file is truncated (data block 1 of 1 is missing or cut short)");
  std::filesystem::remove(file);
}

TEST(DamagedTable, RefusesABlockChainThatLoopsBack) {
  std::vector<std::string> many;
  // Appended rather than "L" + std::string, which GCC 12 at -O3 takes for an overlapping copy.
  for (int i = 1; i <= 150; ++i) many.push_back(std::string("L").append(std::to_string(i)));
  std::string image = writtenTable(many);
  ASSERT_EQ(get16(image, kFileBlocksAt), 2);
  put16(image, blockAt(image, 2), 1);  // block 2 leads back to block 1
  EXPECT_EQ(readColumnFromBytes(image, "").error, "the data block chain loops back on itself");
}

TEST(DamagedTable, GivesTheReasonForDamageToARealFormat3Table) {
  VTB_REQUIRE_FIXTURES();
  const std::string states = readFile(fixturesDir() / "STATES.DB");
  ASSERT_EQ(get16(states, kFileBlocksAt), 2);
  const size_t block2 = blockAt(states, 2);
  const Damage cases[] = {
      {"block 2 leading back to block 1", [block2](std::string& t) { put16(t, block2, 1); },
       "the data block chain loops back on itself"},
      {"Abv widened from 2 to 20 bytes: the four fields then need 40 of 22", [](std::string& t) { t[0x59] = 20; },
       "the field lengths add up to more than the record size"},
      {"the format 4 encryption marker", [](std::string& t) { put32(t, 0x25, 0xFF00FF00); },
       "damaged header (encryption marker in a format 3 table)"},
      {"one record fewer in the header", [](std::string& t) { put32(t, kRecordCountAt, 52); },
       "the header counts 52 records but the data blocks hold 53"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string image = states;
    d.apply(image);
    EXPECT_EQ(readColumnFromBytes(image, "").error, d.error);
  }
}

TEST(DamagedTable, RefusesGarbage) {
  std::mt19937 random(20240917);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string good = writtenTable(kLabels);
  for (int round = 0; round < 300; ++round) {
    std::string noise(good.size(), '\0');
    for (char& c : noise) c = static_cast<char>(byte(random));
    ASSERT_FALSE(readColumnFromBytes(noise, "").ok()) << "all noise, round " << round;
    std::string header = good;
    for (size_t i = 0; i < static_cast<size_t>(kFirstFieldTypeAt); ++i) header[i] = static_cast<char>(byte(random));
    ASSERT_FALSE(readColumnFromBytes(header, "").ok()) << "noise header, round " << round;
  }
  const std::string text = "These are not the tables you are looking for.\n" + std::string(4000, ' ');
  EXPECT_EQ(readColumnFromBytes(text, "").error, "not a Paradox data table (file type 101)");
  EXPECT_EQ(readColumnFromBytes("", "").error, "the file is too short to be a Paradox table");
}

}  // namespace
}  // namespace host::paradox
