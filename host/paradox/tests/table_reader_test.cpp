// Reading good tables: real ones written by the database itself, and the project's own.
#include "host/paradox/table_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/paradox/tests/test_tables.h"

namespace host::paradox {
namespace {

using namespace test;

const std::vector<std::string> kLabels = {"Hide", "Layout", "Design", "Tools"};

struct FixtureCase {
  const char* file;
  const char* field;
  size_t count;
  std::vector<std::pair<size_t, std::string>> some;  // (record index, value)
};

TEST(ReadFixtureTable, GivesTheStoredValues) {
  VTB_REQUIRE_FIXTURES();
  const FixtureCase cases[] = {
      {"SERVER.DB", "", 4, {{0, "G"}, {1, "G"}, {2, "P"}, {3, "P"}}},
      // after a 255-byte field: offsets of later fields count every field before them
      {"SERVER.DB", "handler", 4, {{0, "OUTPUT_MAIL_LIST"}, {3, "OUTPUT_FILTERED_MAIL_LIST"}}},
      {"STORE.DB", "", 4, {{0, "A"}, {3, "D"}}},
      {"STORE.DB", "STORE CITY", 4, {{1, "Reno"}, {3, "Los Angeles"}}},
      {"STATES.DB", "", 53, {{0, "AK"}, {52, "WY"}}},
      {"STATES.DB", "abv", 53, {{23, "MI"}, {24, "MN"}}},
      // two data blocks: record 25 is the first of the second
      {"STATES.DB", "State", 53, {{0, "Alaska"}, {23, "Michigan"}, {24, "Minnesota"}, {52, "Wyoming"}}},
      {"case.db", "", 1, {{0, "case"}}},
      {"paradox-ascii.db", "", 0, {}},
      // code page 0: the bytes as stored, not taken for any code page
      {"ROMAN8.db", "", 1, {{0, "\xEB\xF8\xBE\xF4"}}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " field \"" + c.field + "\"");
    const ColumnRead read = readColumn(fixturesDir() / c.file, c.field);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.values.size(), c.count);
    for (const auto& [index, value] : c.some) EXPECT_EQ(read.values[index], value) << "record " << index + 1;
  }
}

TEST(ReadFixtureTable, RefusesAnEncryptedTable) {
  VTB_REQUIRE_FIXTURES();
  const ColumnRead read = readColumn(fixturesDir() / "encrypted.db", "");
  EXPECT_FALSE(read.ok());
  EXPECT_TRUE(read.values.empty());
  EXPECT_EQ(read.error, "encrypted.db: the table is encrypted");
}

TEST(ReadColumn, NamesTheFileItCannotRead) {
  const std::filesystem::path missing = scratchPath("no-such-dir") / "NO-SUCH.DB";
  EXPECT_EQ(readColumn(missing, "").error, "NO-SUCH.DB: no such file");
  const std::filesystem::path dir = scratchPath("DIR.DB");
  std::filesystem::create_directories(dir);
  const std::string error = readColumn(dir, "").error;
  EXPECT_EQ(error.rfind(dir.filename().string() + ": cannot be read", 0), 0u) << error;
  std::filesystem::remove(dir);
}

TEST(ReadColumn, PicksTheFieldByNameWithoutRegardToCase) {
  const std::string image = writtenTable(kLabels);
  EXPECT_EQ(readColumnFromBytes(image, "").values, kLabels);
  EXPECT_EQ(readColumnFromBytes(image, "TABLABEL").values, kLabels);
  const ColumnRead wrong = readColumnFromBytes(image, "TabLabels");
  EXPECT_EQ(wrong.error, "the table has no field named \"TabLabels\"");
}

TEST(ReadColumn, ReadsOnlyAlphaFields) {
  std::string image = writtenTable(kLabels);
  image[kFirstFieldTypeAt] = 0x03;  // a short integer
  EXPECT_EQ(readColumnFromBytes(image, "TabLabel").error, "field TabLabel is not an alpha field");
}

TEST(ReadColumn, ConvertsFromTheTablesCodePage) {
  const std::string image = writtenTable({"Größe", "€uro"});  // stored as 1252 bytes
  EXPECT_EQ(readColumnFromBytes(image, "").values, (std::vector<std::string>{"Größe", "€uro"}));

  struct CodePageCase {
    int codePage;
    std::vector<std::string> values;
  };
  const CodePageCase cases[] = {
      {0,
       {"Gr\xF6\xDF"
        "e",
        "\x80uro"}},  // no code page: bytes as stored
      {9999,
       {"Gr\xF6\xDF"
        "e",
        "\x80uro"}},             // one this system does not know: the same
      {850, {"Gr÷▀e", "Çuro"}},  // the header decides, whatever wrote the bytes
  };
  for (const CodePageCase& c : cases) {
    SCOPED_TRACE("code page " + std::to_string(c.codePage));
    std::string changed = image;
    put16(changed, kCodePageAt, c.codePage);
    const ColumnRead read = readColumnFromBytes(changed, "");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.values, c.values);
  }
}

TEST(ReadColumn, ConvertsACharacterThatFillsAOneByteField) {
  // UTF-8 longer than the field: pxlib's own conversion writes past its buffer here.
  std::string image = writtenTable(kLabels);
  image[kFirstFieldLengthAt] = 1;  // the record keeps its 20 bytes
  const size_t records = blockAt(image, 1) + 6;
  image[records] = '\xE9';
  image[records + 20] = '\x80';
  const ColumnRead read = readColumnFromBytes(image, "");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.values, (std::vector<std::string>{"é", "€", "D", "T"}));

  // Shift-JIS: a lead byte with nothing after it is no character at all.
  put16(image, kCodePageAt, 932);
  image[records] = '\x82';
  EXPECT_EQ(readColumnFromBytes(image, "").error, "record 1 holds text that is not valid in code page 932");
}

TEST(ReadColumn, ReadsValuesThatFillTheirField) {
  const std::vector<std::string> full = {"abcdefghijklmnopqrst", "x", "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"};
  EXPECT_EQ(readColumnFromBytes(writtenTable(full), "").values, full);
}

TEST(ReadColumn, IgnoresBytesPastTheLastBlock) {
  const std::string image = writtenTable(kLabels) + std::string(3000, '\xAB');
  const ColumnRead read = readColumnFromBytes(image, "");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.values, kLabels);
}

TEST(ReadColumn, ReadsATableWithoutRecords) {
  const ColumnRead read = readColumnFromBytes(writtenTable({}), "TabLabel");
  EXPECT_TRUE(read.ok()) << read.error;
  EXPECT_TRUE(read.values.empty());
}

TEST(ReadColumn, FollowsTheBlockChainInItsOrder) {
  std::vector<std::string> many;
  for (int i = 1; i <= 150; ++i) many.push_back("Label " + std::to_string(i));
  std::string image = writtenTable(many);
  ASSERT_EQ(get16(image, kFileBlocksAt), 2);  // 102 records fit a 2 KB block
  EXPECT_EQ(readColumnFromBytes(image, "").values, many);

  // Chain block 2 first: its 48 records come before block 1's 102.
  put16(image, kFirstBlockAt, 2);
  put16(image, blockAt(image, 2), 1);
  put16(image, blockAt(image, 1), 0);
  std::vector<std::string> reordered(many.begin() + 102, many.end());
  reordered.insert(reordered.end(), many.begin(), many.begin() + 102);
  EXPECT_EQ(readColumnFromBytes(image, "").values, reordered);
}

}  // namespace
}  // namespace host::paradox
