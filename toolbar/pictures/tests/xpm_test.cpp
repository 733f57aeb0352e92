/*
 * Feeds small hand-made XPM arrays to decodeXpm and checks the pixels or the exception that comes
 * back. Accepted input covers the colour notations, wide keys, extensions and the palette limit;
 * rejected input is a table of single defects. A last test reads the error text, since that is
 * what points to the broken line of art.
 */
#include "toolbar/pictures/xpm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using toolbar::pictures::decodeXpm;
using toolbar::pictures::XpmError;
using Lines = std::vector<const char*>;

// The first row reads grey, black, clear, red, so a space works as a key. Twelve digits keep the
// high byte of each group of four, making #00000000FFFF plain blue, and "light grey" is looked up
// with its space removed.
TEST(Xpm, DecodesEveryColourNotation) {
  const Lines xpm = {
      "4 2 8 1",
      ". c #C0C0C0",
      "# c black",
      "  c None",
      "r c #F00",
      "b c #00000000FFFF",
      "l c light grey",
      "s s border c #123456",  // a symbol name before the colour
      "m m white",             // only a mono colour given
      ".# r",
      "blsm",
  };
  const host::Picture p = decodeXpm(xpm, "probe", 8);
  EXPECT_EQ(p.name, "probe");
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.bitsPerPixel, 8);
  const std::vector<std::uint32_t> expected = {
      0xFFC0C0C0, 0xFF000000, 0x00000000, 0xFFFF0000,  //
      0xFF0000FF, 0xFFD3D3D3, 0xFF123456, 0xFFFFFFFF,
  };
  EXPECT_EQ(p.pixels, expected);
}

// Two characters per pixel split the row "a.aa" into "a." and "aa", white then 010203. The lines
// after the row are accepted only because the header ends in XPMEXT.
TEST(Xpm, ReadsWideKeysAHotSpotAndExtensions) {
  const Lines xpm = {
      "2 1 2 2 0 0 XPMEXT", "aa c #010203", "a. c #FFFFFF", "a.aa", "XPMEXT note drawn by hand", "XPMENDEXT",
  };
  const host::Picture p = decodeXpm(xpm, "wide", 24);
  EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF010203}));
}

TEST(Xpm, PaletteIsCappedByDepth) {
  // Seventeen colours: one too many for four bits, fine for eight.
  std::vector<std::string> text = {"17 1 17 1"};
  std::string row;
  for (int i = 0; i < 17; ++i) {
    // Keys run from 'a' to 'q' and i becomes the blue byte, giving seventeen distinct colours.
    const char key = static_cast<char>('a' + i);
    char line[16];
    std::snprintf(line, sizeof line, "%c c #%06X", key, i);
    text.push_back(line);
    row += key;
  }
  text.push_back(row);
  // Pointers are taken only once text is complete: a later push_back could move the strings and
  // leave them dangling.
  Lines xpm;
  for (const auto& s : text) xpm.push_back(s.c_str());
  EXPECT_THROW(decodeXpm(xpm, "many", 4), XpmError);
  EXPECT_EQ(decodeXpm(xpm, "many", 8).pixels.size(), 17u);
}

// The depth defaults to 8, so a case names one only when the depth itself is the defect.
struct Malformed {
  const char* why;
  Lines lines;
  int bitsPerPixel = 8;
};

TEST(Xpm, RejectsMalformedInput) {
  const Malformed cases[] = {
      {"no lines at all", {}},
      {"row too short", {"3 2 1 1", ". c #C0C0C0", "...", ".."}},
      {"row too long", {"3 2 1 1", ". c #C0C0C0", "....", "..."}},
      {"row not a whole number of wide keys", {"2 1 1 2", ".. c #C0C0C0", "..."}},
      {"unknown colour key in a row", {"3 1 1 1", ". c #C0C0C0", ".x."}},
      {"too few rows", {"2 3 1 1", ". c #C0C0C0", "..", ".."}},
      {"too few colour lines", {"2 1 3 1", ". c #C0C0C0", ".."}},
      {"lines after the last row", {"2 1 1 1", ". c #C0C0C0", "..", ".."}},
      {"null line", {"2 1 1 1", ". c #C0C0C0", nullptr}},
      {"header missing fields", {"2 1 1", ". c #C0C0C0", ".."}},
      {"header not numbers", {"2 one 1 1", ". c #C0C0C0", ".."}},
      {"header with a lone hot spot coordinate", {"2 1 1 1 0", ". c #C0C0C0", ".."}},
      {"zero width", {"0 1 1 1", ". c #C0C0C0", ""}},
      {"negative height", {"2 -1 1 1", ". c #C0C0C0"}},
      {"absurd size", {"100000 1 1 1", ". c #C0C0C0", "."}},
      {"no colours", {"1 1 0 1", "."}},
      {"zero characters per pixel", {"1 1 1 0", ". c #C0C0C0", "."}},
      {"colour line shorter than its key", {"1 1 1 2", ".", ".."}},
      {"key defined twice", {"1 1 2 1", ". c #C0C0C0", ". c #000000", "."}},
      {"unknown colour name", {"1 1 1 1", ". c chartreuse-ish", "."}},
      {"five hex digits", {"1 1 1 1", ". c #12345", "."}},
      {"not hex", {"1 1 1 1", ". c #GGGGGG", "."}},
      {"empty colour value", {"1 1 1 1", ". c", "."}},
      {"value before any key", {"1 1 1 1", ". #C0C0C0", "."}},
      {"only a symbol, no colour", {"1 1 1 1", ". s ground", "."}},
      {"depth not 4, 8 or 24", {"1 1 1 1", ". c #C0C0C0", "."}, 16},
  };
  // A case that fails to throw prints its reason, which identifies the table row.
  for (const Malformed& c : cases) {
    EXPECT_THROW(decodeXpm(c.lines, "bad", c.bitsPerPixel), XpmError) << c.why;
  }
}

// Rows count from zero at the first pixel row, so ".q.", the fourth line of the array, is reported
// as row 1.
TEST(Xpm, ErrorsNameThePictureAndTheRow) {
  const Lines xpm = {"3 2 1 1", ". c #C0C0C0", "...", ".q."};
  try {
    decodeXpm(xpm, "Align Left", 8);
    FAIL() << "accepted an unknown key";
  } catch (const XpmError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("Align Left"), std::string::npos) << what;
    EXPECT_NE(what.find("row 1"), std::string::npos) << what;
    EXPECT_NE(what.find("'q'"), std::string::npos) << what;
  }
}

}  // namespace
