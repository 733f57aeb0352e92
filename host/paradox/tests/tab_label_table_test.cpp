// The shipped tab label table, and the writer that makes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/paradox/table_reader.h"
#include "host/paradox/tests/test_tables.h"
#include "tools-dev/mktablabel/tab_label_writer.h"

namespace host::paradox {
namespace {

std::vector<std::string> configuredLabels() {
  std::vector<std::string> labels;
  std::istringstream in(VTB_TAB_LABELS);
  for (std::string label; std::getline(in, label, '|');) labels.push_back(label);
  return labels;
}

TEST(ShippedTabLabels, ReadBackAsTheConfiguredLabels) {
  const std::vector<std::string> labels = configuredLabels();
  ASSERT_FALSE(labels.empty());
  const ColumnRead read = readColumn(VTB_TABLABEL_DB, "TabLabel");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.values, labels);
  const std::string image = test::readFile(VTB_TABLABEL_DB);
  EXPECT_EQ(test::get16(image, test::kCodePageAt), tools::mktablabel::kCodePage);
}

TEST(TabLabelWriter, RefusesLabelsTheFieldCannotHold) {
  const std::filesystem::path out = test::scratchPath("refused.DB");
  struct Refusal {
    std::vector<std::string> labels;
    const char* error;
  };
  const Refusal cases[] = {
      {{"Hide", ""}, "label 2 is empty"},
      {{"abcdefghijklmnopqrstu"}, "label 1 (\"abcdefghijklmnopqrstu\") is longer than the field's 20 bytes"},
      {{"ok", "日本"}, "label 2 (\"日本\") is not UTF-8 text that code page 1252 can hold"},
      {{"\xC3"}, "label 1 (\"\xC3\") is not UTF-8 text that code page 1252 can hold"},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.error);
    EXPECT_EQ(tools::mktablabel::writeTabLabelTable(out, r.labels), r.error);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
  }
}

// pxlib fills these with addresses on its stack, which move from run to run; the writer makes
// them give the file offset of what they point at, so the table's bytes stay put.
TEST(TabLabelWriter, HeaderPointersGiveTheOffsetsOfWhatTheyPointAt) {
  const std::string image = test::writtenTable({"Hide", "Layout"});
  const size_t tableNamePtrAt = test::kFirstFieldTypeAt + 2;  // after the one field's type and length
  const size_t tableNameAt = image.find("vtb-paradox-");
  const size_t fieldNameAt = image.find(std::string("TabLabel") + '\0', tableNameAt);
  ASSERT_NE(fieldNameAt, std::string::npos);
  EXPECT_EQ(test::get32(image, test::kFieldInfoPtrAt), test::kFirstFieldTypeAt);
  EXPECT_EQ(test::get32(image, test::kTableNamePtrPtrAt), tableNamePtrAt);
  EXPECT_EQ(test::get32(image, tableNamePtrAt), tableNameAt);
  EXPECT_EQ(test::get32(image, tableNamePtrAt + 4), fieldNameAt);
}

TEST(TabLabelWriter, ReplacesAnOlderTable) {
  const std::filesystem::path out = test::scratchPath("replaced.DB");
  ASSERT_EQ(tools::mktablabel::writeTabLabelTable(out, {"One", "Two", "Three"}), "");
  ASSERT_EQ(tools::mktablabel::writeTabLabelTable(out, {"Übersicht"}), "");
  EXPECT_EQ(readColumn(out, "TabLabel").values, std::vector<std::string>{"Übersicht"});
  // A refused run leaves the table that was there.
  EXPECT_NE(tools::mktablabel::writeTabLabelTable(out, {""}), "");
  EXPECT_EQ(readColumn(out, "TabLabel").values, std::vector<std::string>{"Übersicht"});
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace host::paradox
