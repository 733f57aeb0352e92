/*
 * Checks the built-in art after decoding, through the two public lookups. One table of expected
 * names, sizes and depths pins down the toolbar order, and further tests look at single pixels to
 * confirm the frame, ground and tab shapes. The tests share the decoded pictures and only read
 * them, so they can run in any order.
 */
#include "toolbar/pictures/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

using toolbar::pictures::allPictures;
using toolbar::pictures::picture;

// Pixels are 0xAARRGGBB. The drawn colours have alpha FF and kClear has alpha 0, so a clear pixel
// never compares equal to black.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kLightGrey = 0xFFC0C0C0u;
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kClear = 0x00000000u;

// Written out separately from the table in the library, so a change of order, size or depth there
// fails here until both agree.
struct Expected {
  std::string_view name;
  int width, height, bitsPerPixel;
};

// In toolbar order; the first twenty are the layout tools.
constexpr Expected kExpected[] = {
    {"Undo", 20, 17, 8},
    {"Align Left", 20, 17, 8},
    {"Align Centre", 20, 17, 8},
    {"Align Right", 20, 17, 8},
    {"Align Top", 20, 17, 8},
    {"Align Middle", 20, 17, 8},
    {"Align Bottom", 20, 17, 8},
    {"Size - Max Height", 20, 17, 8},
    {"Size - Max Width", 20, 17, 8},
    {"Size - Min Height", 20, 17, 8},
    {"Size - Min Width", 20, 17, 8},
    {"Adjust Spacing - Vert", 20, 17, 8},
    {"Adjust Spacing - Horiz", 20, 17, 8},
    {"Bring to Front", 20, 17, 8},
    {"Send to Back", 20, 17, 8},
    {"Center Horizontally", 20, 17, 8},
    {"Center Vertically", 20, 17, 8},
    {"Group selected objects", 20, 17, 8},
    {"Ungroup selected object", 20, 17, 8},
    {"Duplicate object", 20, 17, 8},
    {"Previous Page", 32, 32, 8},
    {"Next Page", 19, 21, 8},
    {"Show/Hide Horizontal Ruler", 19, 19, 24},
    {"Show/Hide Vertical Ruler", 19, 19, 8},
    {"Compile Form", 17, 19, 4},
    {"Designer Properties", 20, 20, 4},
    {"Deliver Form/Report", 32, 17, 8},
    {"Save Form/Report", 21, 21, 8},
    {"Info", 20, 20, 8},
    {"Close", 20, 17, 8},
    {"tab inactive", 59, 15, 8},
    {"tab active", 58, 14, 8},
};
// Must match the number of leading layout tool rows above, since the frame test takes that many
// pictures from the front of allPictures().
constexpr std::size_t kLayoutTools = 20;

// Pixels are stored row by row from the top left: in a picture 58 wide, x 1 and y 2 give index 2 *
// 58 + 1 = 117. There is no bounds check, so callers keep x and y inside the picture.
std::uint32_t at(const host::Picture& p, int x, int y) {
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

// Clear counts as a colour here, just as None takes up a colour line in the XPM.
std::set<std::uint32_t> colours(const host::Picture& p) { return {p.pixels.begin(), p.pixels.end()}; }

TEST(Pictures, EveryPictureHasItsSizeDepthAndAPaletteThatFits) {
  const auto all = allPictures();
  // Has to stop the test on a mismatch, because the loop indexes all[i] by the length of the
  // expected table.
  ASSERT_EQ(all.size(), std::size(kExpected));
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(std::string(e.name));
    const host::Picture* p = picture(e.name);
    ASSERT_NE(p, nullptr);
    // Compares addresses, not contents: this proves both the order and that the two lookups hand
    // out the same object.
    EXPECT_EQ(p, all[i]) << "out of toolbar order";
    EXPECT_EQ(p->name, e.name);
    EXPECT_EQ(p->width, e.width);
    EXPECT_EQ(p->height, e.height);
    EXPECT_EQ(p->bitsPerPixel, e.bitsPerPixel);
    ASSERT_EQ(p->pixels.size(), static_cast<std::size_t>(e.width * e.height));
    const std::size_t used = colours(*p).size();
    EXPECT_GE(used, 2u) << "a picture of one colour shows nothing";
    // A 24-bit picture has no palette limit to check, so it passes through both branches.
    if (e.bitsPerPixel == 4) {
      EXPECT_LE(used, 16u);
    } else if (e.bitsPerPixel == 8) {
      EXPECT_LE(used, 256u);
    }
  }
}

// Each name is a near miss: wrong case, a trailing space, or just the start of a real name.
TEST(Pictures, UnknownNamesFindNothing) {
  for (std::string_view name : {"", "align left", "Align Left ", "Redo", "tab"})
    EXPECT_EQ(picture(name), nullptr) << '"' << name << '"';
}

TEST(Pictures, LookupsShareTheOneDecodedCopy) {
  const host::Picture* first = picture("Info");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(picture("Info"), first);
  // Equal data pointers show that the pointer list is built once and not per call.
  EXPECT_EQ(allPictures().data(), allPictures().data());
}

// Black on light grey inside a black one-pixel frame, touched up only in grey and red.
TEST(Pictures, LayoutToolsAreFramedBlackOnLightGrey) {
  for (std::size_t i = 0; i < kLayoutTools; ++i) {
    const host::Picture& p = *allPictures()[i];
    SCOPED_TRACE(std::string(p.name));
    // Counts the pixels inside the frame by colour, to find the ground colour afterwards.
    std::map<std::uint32_t, int> inside;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::uint32_t c = at(p, x, y);
        const bool frame = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
        if (frame) {
          // ASSERT leaves the whole test at the first bad frame pixel, so later pictures go
          // unchecked in that run.
          ASSERT_EQ(c, kBlack) << "frame pixel " << x << "," << y;
          continue;
        }
        EXPECT_TRUE(c == kLightGrey || c == kBlack || c == kGrey || c == kRed)
            << std::hex << c << " at " << std::dec << x << "," << y;
        ++inside[c];
      }
    }
    // The last column and row inside the frame: for a 20 by 17 tool, r is 18 and b is 15.
    const int r = p.width - 2, b = p.height - 2;
    for (auto [x, y] : {std::pair{1, 1}, std::pair{r, 1}, std::pair{1, b}, std::pair{r, b}})
      EXPECT_EQ(at(p, x, y), kLightGrey) << "inner corner " << x << "," << y;
    const auto most = std::max_element(inside.begin(), inside.end(),
                                       [](const auto& l, const auto& h) { return l.second < h.second; });
    EXPECT_EQ(most->first, kLightGrey) << "the ground should be light grey";
    // operator[] adds a zero entry when black is absent, so a missing colour fails the check
    // instead of throwing.
    EXPECT_GT(inside[kBlack], 0) << "nothing drawn in black";
  }
}

// Both tabs are open at the top and stand on a dark bottom edge, with clear corners below the
// slanted sides so they can overlap their neighbours.
TEST(Pictures, TabsAreTrapezoidsOpenAtTheTop) {
  struct Case {
    std::string_view name;
    std::uint32_t fill;
  };
  for (const Case& c : {Case{"tab inactive", kWhite}, Case{"tab active", kLightGrey}}) {
    SCOPED_TRACE(std::string(c.name));
    const host::Picture& p = *picture(c.name);
    // For the inactive tab, 59 by 15, mid is 29 and bottom is 14, so the fill is sampled at rows 0
    // and 7 and the edge at row 14.
    const int mid = p.width / 2, bottom = p.height - 1;
    EXPECT_EQ(at(p, mid, 0), c.fill);
    EXPECT_EQ(at(p, mid, bottom / 2), c.fill);
    EXPECT_EQ(at(p, mid, bottom), kBlack);
    EXPECT_EQ(at(p, 0, bottom), kClear);
    EXPECT_EQ(at(p, p.width - 1, bottom), kClear);
    // Narrower at the bottom than at the top.
    auto span = [&](int y) {
      // Counts the pixels in a row that are not clear, which equals the tab's width there as long
      // as the row has no gaps.
      int n = 0;
      for (int x = 0; x < p.width; ++x) n += at(p, x, y) != kClear;
      return n;
    };
    EXPECT_EQ(span(0), p.width);
    EXPECT_LT(span(bottom), span(0));
  }
  // Two pixels in from the top and one in from each side, where the active tab's edges differ:
  // white on the left, black on the right.
  const host::Picture& active = *picture("tab active");
  EXPECT_EQ(at(active, 1, 2), kWhite) << "left edge lit";
  EXPECT_EQ(at(active, active.width - 2, 2), kBlack) << "right edge in shadow";
}

}  // namespace
