// Reads documents back with libwps's wps2text, an independent Write reader.
#include "wri_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// Binary mode keeps CR and LF as stored. A file that cannot be opened gives an empty string, so
// callers must check for that.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Line ends and trailing blanks are the only liberties a reader may take.
std::string normalise(std::string_view s) {
  // First pass: CR LF and a lone CR each become one LF, so both sides of a comparison split into
  // the same lines.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += s[i];
    }
  }
  std::string trimmed;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(" \t") + 1);
    trimmed += line + '\n';
    start = end + 1;
  }
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  return trimmed;
}

// wps2text's stdout for the file at `path`; fails the test if it cannot run it.
std::string wps2text(const std::string& path) {
  const std::string tool = VTB_WPS2TEXT;
  if (tool.empty()) {
    ADD_FAILURE() << "wps2text was not found when configuring: install libwps-tools and re-run cmake";
    return {};
  }
  // The quotes let paths hold spaces; neither path may hold a single quote itself.
  const std::string cmd = "'" + tool + "' '" + path + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot start " << cmd;
    return {};
  }
  std::string out;
  char buf[4096];
  // Output is drained to its end before pclose waits, so the tool cannot block on a full pipe.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  // WEXITSTATUS means something only after a normal exit, hence the order. A failure is recorded,
  // but the text is still returned for comparison.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << " failed, status " << status;
  return out;
}

std::string readBack(const std::string& doc) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Each test gets its own file. Parameterised names contain slashes, which would read as
  // directories: Texts/ReadBack and AsWritten/Empty give Texts_ReadBack_AsWritten_Empty.wri.
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + ".wri";
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string path = std::string(VTB_WRI_TMPDIR) + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // tool opens the file.
  std::ofstream(path, std::ios::binary).write(doc.data(), static_cast<std::streamsize>(doc.size()));
  return wps2text(path);
}

// Little-endian: bytes 31 BE give 0xBE31. The casts stop a signed char from extending its sign,
// and at() throws if the document is too short.
std::uint32_t u16(const std::string& d, std::size_t at) {
  return static_cast<std::uint8_t>(d.at(at)) | static_cast<std::uint8_t>(d.at(at + 1)) << 8;
}
std::uint32_t u32(const std::string& d, std::size_t at) { return u16(d, at) | u16(d, at + 2) << 16; }

// Every seventh paragraph is short, so run lengths vary and a fixed stride cannot pass by luck.
std::string manyParagraphs() {
  std::string s;
  for (int i = 1; i <= 400; ++i)
    s += "Paragraph " + std::to_string(i) + (i % 7 == 0 ? "\n" : ": align, size, group.\n");
  return s;
}

TEST(Readme, ReadsBackAsItsText) {
  // Without the check below, a missing text would compare equal to an empty document.
  const std::string text = slurp(VTB_README_TXT);
  ASSERT_FALSE(text.empty()) << VTB_README_TXT;
  ASSERT_TRUE(std::filesystem::exists(VTB_README_WRI)) << VTB_README_WRI;
  EXPECT_EQ(normalise(wps2text(VTB_README_WRI)), normalise(text));
}

struct Case {
  const char* name;
  std::string text;
};

// GoogleTest calls this to print a parameter, which keeps the long texts out of its messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadBack : public testing::TestWithParam<Case> {};

TEST_P(ReadBack, AsWritten) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(normalise(readBack(wri::writeWriDocument(text))), normalise(text));
}

// The empty text still yields one paragraph mark. The long one makes 6006 bytes with its CR LF, a
// single run across 47 text pages. GoogleTest needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Texts, ReadBack,
                         testing::Values(Case{"Empty", ""}, Case{"OneLine", "Bring to front"},
                                         Case{"BlankLinesAndIndent", "Tab 2\n\n\n  Undo\n  Group\n"},
                                         Case{"CrLfAndCr", "first\r\nsecond\rthird\r\n"},
                                         Case{"ManyParagraphs", manyParagraphs()},  // ~10 KB: many paragraph pages
                                         Case{"OneLongParagraph", std::string(6000, 'w') + " end"}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The reader forgives some slips in the layout; check the layout itself on
// a text whose paragraph runs fill many formatting pages.
TEST(Layout, HeaderAndParagraphPagesAgree) {
  const std::string text = manyParagraphs();
  const std::string d = wri::writeWriDocument(text);
  ASSERT_EQ(d.size() % 128, 0u);
  EXPECT_EQ(u16(d, 0), 0xBE31u);
  EXPECT_EQ(u16(d, 4), 0xAB00u);
  EXPECT_EQ(u16(d, 96) * 128u, d.size());  // pnMac

  const std::uint32_t fcMac = u32(d, 14);
  EXPECT_EQ(fcMac, 128 + text.size() + 400);  // LF became CR LF
  // The character page has no header field of its own: it is the first page boundary at or after
  // fcMac, so 129 to 256 both give page 2.
  const std::uint32_t pnChar = (fcMac + 127) / 128, pnPara = u16(d, 18), pnFfntb = u16(d, 28);
  EXPECT_EQ(u32(d, pnChar * 128), 128u);
  EXPECT_EQ(u32(d, pnChar * 128 + 4), fcMac);  // one character run, all of the text
  ASSERT_LT(pnChar, pnPara);

  // Pages follow on without a gap, one FOD per paragraph, each ending after an LF.
  std::uint32_t fc = 128, fods = 0;
  std::uint32_t page = pnPara;
  for (; page < pnFfntb && fc < fcMac; ++page) {
    const std::size_t at = page * 128;
    // fc carries over from the last FOD of the page before, so a gap or overlap between pages
    // shows here.
    EXPECT_EQ(u32(d, at), fc) << "page " << page;
    const unsigned cfod = static_cast<std::uint8_t>(d[at + 127]);
    ASSERT_GT(cfod, 0u);
    for (unsigned k = 0; k < cfod; ++k) {
      const std::uint32_t lim = u32(d, at + 4 + 6 * k);
      ASSERT_GT(lim, fc);
      EXPECT_EQ(d.substr(lim - 2, 2), "\r\n") << "FOD ends at " << lim;
      // A FOD is six bytes from byte 4 on: a 4-byte end, then this 2-byte offset, counted from
      // byte 4. Paragraph pages hold 110, and 4 + 110 + 12 property bytes end at 126, just before
      // the count byte.
      const std::uint32_t bfprop = u16(d, at + 8 + 6 * k);
      EXPECT_LE(4 + bfprop + static_cast<std::uint8_t>(d[at + 4 + bfprop]), 126u);  // FPROP stays on its page
      fc = lim;
      ++fods;
    }
  }
  // The loop stops when either pages or text run out, so both ends are checked.
  EXPECT_EQ(fc, fcMac);
  EXPECT_EQ(fods, 400u);
  EXPECT_EQ(page, pnFfntb);
  // 18 FODs fit a page, so 400 paragraphs take 23 pages, the last holding 4.
  EXPECT_GT(pnFfntb - pnPara, 1u);
}

TEST(Writer, FinalLineEndAddsNoParagraph) {
  // The line end closes the paragraph that the end of text would otherwise close. A second one
  // adds an empty paragraph, so that document differs.
  EXPECT_EQ(wri::writeWriDocument("Save\n"), wri::writeWriDocument("Save"));
  EXPECT_NE(wri::writeWriDocument("Save\n\n"), wri::writeWriDocument("Save"));
}

TEST(Writer, RejectsWhatWriteCannotHold) {
  EXPECT_THROW(wri::writeWriDocument("bell\a"), std::invalid_argument);
  // Header and text with its CR LF take 65537 pages, and the three that follow make 65540, above
  // the 16-bit limit of 65535.
  EXPECT_THROW(wri::writeWriDocument(std::string(65535 * 128, 'x')), std::length_error);
}

}  // namespace
