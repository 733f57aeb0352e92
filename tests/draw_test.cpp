// Drawing windows to PNG: what a person looking at the picture would see.
#include "app/draw/draw.h"
#include "host/emu/designer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/draw/fonts.h"
#include "host/emu/host.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::Color;
using host::emu::Host;
using host::emu::Mode;
using host::emu::Node;
using host::emu::WindowKind;
using vantorix::app::DrawOptions;
using vantorix::app::drawWindow;

constexpr Color kPageColor = 0x336699;

struct Image {
  int width = 0, height = 0;
  std::vector<Color> rgb;  // row-major 0xRRGGBB
  // Outside the picture: no colour drawing can make, so the check fails instead of crashing.
  Color at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000;
    return rgb[static_cast<std::size_t>(y) * width + x];
  }
};

// Pixels of every colour but BACKGROUND: their bounds and count.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 inclusive
  int count = 0;
};
Ink inkOf(const Image& img, Color background) {
  Ink ink;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) != background) {
        ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x), std::max(ink.y1, y), ink.count + 1};
      }
  return ink;
}

Image readPng(const fs::path& file) {
  Image img;
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
      auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < img.width; ++x) img.rgb.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(s);
  return img;
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.page->look.fill = kPageColor;
    w.pos.w = 4500;  // 300 x 200 pixels at scale 1: room for every case, quick to write
    w.pos.h = 3000;
  }
  // A design object as the designer makes it (white, single frame), in the page or in CONTAINER.
  Node& object(std::string_view name, host::emu::Rect r, Color fill, std::string_view container = "") {
    Node& n = h.addDesignObject(w, name, container, r);
    n.look.fill = fill;
    return n;
  }

  Image draw(int scale = 1) {
    std::string error;
    EXPECT_TRUE(drawWindow(w, png, DrawOptions{.scale = scale}, error)) << error;
    Image img = readPng(png);
    EXPECT_GT(img.width, 0) << "no picture read back from " << png;
    return img;
  }

  Host h;
  // A form in run mode: the designer's own marks would lie over what these tests look at.
  host::emu::Window& w = h.openWindow("T", WindowKind::Form, Mode::Run);
  vantorix::testing::TempDir tmp{"vantorix-draw"};
  fs::path png = tmp.path() / "picture.png";
};

// A design window as a designer shows it: its caption above the form, the page's edge, each
// object's kind and name, the selection's handles and a group dotted round.
TEST_F(DrawTest, ADesignWindowShowsItsCaptionSelectionAndGroups) {
  w.mode = Mode::Design;
  w.pos.w = 3000;
  w.pos.h = 1500;
  w.page->r = {0, 0, 3000, 1500};
  object("A", {300, 300, 600, 300}, host::White);
  object("B", {1500, 300, 600, 300}, host::White);
  h.select(w, {"A", "B"});
  ASSERT_TRUE(host::emu::groupSelection(h, w).empty());
  Image img = draw();
  const int bar = 18;  // 270 twips of caption at 15 a pixel
  EXPECT_EQ(img.height, 100 + bar);
  EXPECT_EQ(img.at(100, 2), host::DarkBlue) << "the caption's bar";
  // The group (300..2100 x 300..600 twips) is selected: a black handle at each corner, the
  // members have none; its edge is dotted in dark blue.
  for (auto [x, y] : {std::pair{20, 20}, {139, 20}, {20, 39}, {139, 39}})
    EXPECT_EQ(img.at(x, y + bar), host::Black) << x << "," << y;
  EXPECT_NE(img.at(61, 21 + bar), host::Black) << "no handle on a member";
  EXPECT_EQ(img.at(72, 20 + bar), host::DarkBlue);
  EXPECT_NE(img.at(74, 20 + bar), host::DarkBlue) << "dotted, not drawn through";
  EXPECT_EQ(img.at(0, 60 + bar), host::DarkGray) << "the page's edge";
  // Each object's kind and name in grey at its top left.
  bool tagged = false;
  for (int x = 22; x < 55 && !tagged; ++x)
    for (int y = 22; y < 29 && !tagged; ++y) {
      Color c = img.at(x, y + bar);
      tagged = c != host::White && c != host::Black;
    }
  EXPECT_TRUE(tagged) << "the name of A";
}

TEST_F(DrawTest, PictureIsTheWindowAtTheScaleRoundedUp) {
  struct Case {
    host::Twips w, h;
    int scale;
    int pxW, pxH;
  } cases[] = {
      {11880, 230, 1, 792, 16},
      {11880, 230, 2, 1584, 31},
      {9360, 4320, 3, 1872, 864},
      {16, 1, 1, 2, 1},
  };
  for (const auto& c : cases) {
    w.pos.w = c.w;
    w.pos.h = c.h;
    Image img = draw(c.scale);
    EXPECT_EQ(img.width, c.pxW) << c.w << " twips at scale " << c.scale;
    EXPECT_EQ(img.height, c.pxH) << c.h << " twips at scale " << c.scale;
  }
}

TEST_F(DrawTest, BoxIsFilledInsideAOneHostPixelFrame) {
  object("box1", {1500, 1500, 1500, 750}, host::Red);
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    Image img = draw(s);
    int x0 = 100 * s, x1 = 200 * s, mid = 125 * s;
    EXPECT_EQ(img.at(150 * s, mid), host::Red);
    EXPECT_EQ(img.at(x0 - 1, mid), kPageColor);
    EXPECT_EQ(img.at(x0, mid), host::Black);
    EXPECT_EQ(img.at(x0 + s - 1, mid), host::Black);
    EXPECT_EQ(img.at(x0 + s, mid), host::Red);
    EXPECT_EQ(img.at(x1 - 1, mid), host::Black);
    EXPECT_EQ(img.at(x1, mid), kPageColor);
    EXPECT_EQ(img.at(150 * s, 100 * s - 1), kPageColor);
    EXPECT_EQ(img.at(150 * s, 150 * s), kPageColor);
  }
}

TEST_F(DrawTest, HiddenObjectAndWhatItHoldsAreNotDrawn) {
  Node& outer = object("box1", {1500, 1500, 1500, 1500}, host::Red);
  Node& inner = object("box2", {300, 300, 600, 600}, host::Blue, "box1");
  // At (130, 130) the inner box, at (110, 110) only the outer.
  Image img = draw();
  EXPECT_EQ(img.at(130, 130), host::Blue);
  EXPECT_EQ(img.at(110, 110), host::Red);

  inner.visible = false;
  img = draw();
  EXPECT_EQ(img.at(130, 130), host::Red);

  inner.visible = true;
  outer.visible = false;
  img = draw();
  EXPECT_EQ(img.at(130, 130), kPageColor);
  EXPECT_EQ(img.at(110, 110), kPageColor);
}

TEST_F(DrawTest, ChildIsCutOffAtItsContainerAndTheWindowAtItsEdge) {
  object("box1", {1500, 1500, 1500, 1500}, host::White);
  Node& child = object("box2", {750, 300, 1500, 300}, host::Blue, "box1");
  child.look.frame = host::Frame::None;
  // The child would reach x = 250; its container ends at 200.
  Image img = draw();
  EXPECT_EQ(img.at(190, 130), host::Blue);
  EXPECT_EQ(img.at(199, 130), host::Blue);
  EXPECT_EQ(img.at(200, 130), kPageColor);
  EXPECT_EQ(img.at(240, 130), kPageColor);

  // A window narrower than the page cuts the container off mid-fill; no frame is drawn there.
  w.pos.w = 2250;
  img = draw();
  ASSERT_EQ(img.width, 150);
  EXPECT_EQ(img.at(100, 110), host::Black);
  EXPECT_EQ(img.at(149, 110), host::White);
}

TEST_F(DrawTest, TextInksOnlyItsOwnRectangleAlignedAsItsLookSays) {
  Node& t = object("text1", {1500, 1500, 1500, 900}, host::Transparent);  // 100..200 x 100..160 px
  t.kind = host::ObjectKind::Text;
  t.look.frame = host::Frame::None;
  t.look.font = {"Arial", 20, 700};
  t.look.color = host::Black;

  t.text = "WWWWWWWWWWWWWWWWWWWW";
  Ink ink = inkOf(draw(), kPageColor);
  EXPECT_GT(ink.count, 500);
  EXPECT_GE(ink.x0, 100);
  EXPECT_GE(ink.y0, 100);
  EXPECT_LE(ink.y1, 159);
  EXPECT_EQ(ink.x1, 199) << "a text longer than its object is cut off at the object's edge";

  t.text = "HH";
  using Measure = int (*)(const Ink&);
  struct Case {
    host::Align align;
    Measure measure;
    int lo, hi;
  } cases[] = {
      {host::Align::Left, [](const Ink& i) { return i.x0; }, 100, 104},
      {host::Align::Center, [](const Ink& i) { return (i.x0 + i.x1) / 2; }, 148, 151},
      {host::Align::Right, [](const Ink& i) { return i.x1; }, 195, 199},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("align " + std::to_string(static_cast<int>(c.align)));
    t.look.align = c.align;
    ink = inkOf(draw(), kPageColor);
    EXPECT_GE(c.measure(ink), c.lo);
    EXPECT_LE(c.measure(ink), c.hi);
    EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 130, 1.5) << "capitals sit in the middle of the object";
    // 20 points are 26.7 px to the em; the capitals of Liberation Sans Bold are 0.69 em high.
    EXPECT_NEAR(ink.y1 - ink.y0 + 1, 18.4, 1);
  }
}

// Runs of rows holding ink, top down: the lines of a text.
std::vector<std::pair<int, int>> inkedRows(const Image& img, Color background) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < img.height; ++y) {
    bool inked = false;
    for (int x = 0; x < img.width && !inked; ++x) inked = img.at(x, y) != background;
    if (!inked) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.emplace_back(y, y);
  }
  return runs;
}

TEST_F(DrawTest, TextLinesStackEachInItsOwnFontAndTheStackIsCentred) {
  Node& t = object("text1", {1500, 1500, 1500, 1500}, host::Transparent);  // 100..200 px both ways
  t.kind = host::ObjectKind::Text;
  t.look.frame = host::Frame::None;
  t.look.align = host::Align::Center;
  t.look.font = {"Arial", 10, 700};  // for lines the table does not reach
  static constexpr host::Font kLineFonts[] = {{"Arial", 20, 700}, {"Arial", 8, 700}};
  t.look.lineFonts = kLineFonts;
  t.text = "HH\r\nHH\r\nHH";

  Image img = draw();
  auto rows = inkedRows(img, kPageColor);
  ASSERT_EQ(rows.size(), 3u);
  // Capitals are 0.69 em: 18.4 px at 20 points, 7.3 at 8, 9.2 at 10.
  const double capitals[] = {18.4, 7.3, 9.2};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_NEAR(rows[i].second - rows[i].first + 1, capitals[i], 1) << "line " << i + 1;
  EXPECT_NEAR((rows.front().first + rows.back().second) / 2.0, 150, 3);
}

TEST_F(DrawTest, TextThatIsNotUtf8StillShowsAndLeavesTheRestDrawn) {
  Node& t = object("text1", {1500, 1500, 1500, 450}, host::Transparent);  // rows 100..129
  t.kind = host::ObjectKind::Text;
  t.look.frame = host::Frame::None;
  t.look.font = {"Arial", 10, 400};
  t.text = "caf\xE9 \xED\xA0\x80";                    // Latin-1, then an encoded surrogate
  object("box1", {1500, 2250, 750, 750}, host::Red);  // rows 150..199, stacked after the text

  Image img = draw();
  auto rows = inkedRows(img, kPageColor);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_GE(rows[0].first, 100);
  EXPECT_LE(rows[0].second, 129);
  EXPECT_EQ(rows[1], std::make_pair(150, 199));
  EXPECT_EQ(img.at(125, 175), host::Red);
}

// Host text is Windows-1252: "Gr\xF6\xDF" "e" is drawn as cairo draws "Größe" in the same font, not as
// "Gr??e". The ink is measured against cairo's own rendering of the UTF-8 text.
TEST_F(DrawTest, HostTextIsDrawnInItsCodePage) {
  constexpr int kScale = 4;
  const host::Font font{"Arial", 20, 400};
  auto inkWidth = [&](const std::string& utf8) {
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 400);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_face(cr, vantorix::app::fonts::fontFace(font.face, vantorix::app::fonts::Weight::Normal));
    cairo_set_font_size(cr, font.points * 20.0 / 15 * kScale);
    cairo_move_to(cr, 20, 200);
    cairo_show_text(cr, utf8.c_str());
    cairo_surface_flush(s);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    Ink ink = inkOf(readPng(png), host::White);
    return ink.x1 - ink.x0 + 1;
  };
  const struct {
    std::string host, utf8, wrong;
  } cases[] = {
      {"Gr\xF6\xDF"
       "e",
       "Größe", "Gr??e"},
      {"\x80\x89\x99", "€‰™", "???"},
  };
  Node& t = object("text1", {150, 150, 4200, 1500}, host::Transparent);
  t.kind = host::ObjectKind::Text;
  t.look.frame = host::Frame::None;
  t.look.font = font;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    int want = inkWidth(c.utf8);
    ASSERT_GT(std::abs(want - inkWidth(c.wrong)), 2) << "the case cannot tell the two apart";
    t.text = c.host;
    Ink ink = inkOf(draw(kScale), kPageColor);
    EXPECT_NEAR(ink.x1 - ink.x0 + 1, want, 1);
  }
}

TEST_F(DrawTest, LinesRunAlongTheirRectangleAsThickAsTheirWidth) {
  struct Case {
    host::emu::Rect r;
    host::Twips lineWidth;
    int scale;
    Ink expected;  // bounds only
  } cases[] = {
      {{1500, 1500, 1500, 0}, 30, 1, {100, 100, 199, 101}},
      {{1500, 1500, 1500, 0}, 30, 2, {200, 200, 399, 203}},
      {{1500, 1500, 0, 1500}, 5, 1, {100, 100, 100, 199}},  // thinner than a pixel still shows
      {{1500, 1500, 0, 1500}, 15, 3, {300, 300, 302, 599}},
  };
  Node& line = object("line1", {}, host::Transparent);
  line.kind = host::ObjectKind::Line;
  line.look.color = host::Black;
  for (const auto& c : cases) {
    line.r = c.r;
    line.look.lineWidth = c.lineWidth;
    Ink ink = inkOf(draw(c.scale), kPageColor);
    SCOPED_TRACE("line " + std::to_string(c.r.w) + " x " + std::to_string(c.r.h) + " at scale " +
                 std::to_string(c.scale));
    EXPECT_EQ(ink.x0, c.expected.x0);
    EXPECT_EQ(ink.y0, c.expected.y0);
    EXPECT_EQ(ink.x1, c.expected.x1);
    EXPECT_EQ(ink.y1, c.expected.y1);
    EXPECT_EQ(ink.count, (ink.x1 - ink.x0 + 1) * (ink.y1 - ink.y0 + 1)) << "solid";
  }
}

const host::Picture kDots{
    .name = "dots",
    .width = 3,
    .height = 2,
    .bitsPerPixel = 24,
    .pixels = {0xFFFF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
};
const host::Picture* dotsOnly(std::string_view name) { return name == "dots" ? &kDots : nullptr; }
const host::FormDefinition kPictureForm{
    .name = "PICS",
    .title = "Pictures",
    .width = 9360,
    .height = 4320,
    .mouseActivate = true,
    .pageWidth = 9360,
    .pageHeight = 4320,
    .pageColor = kPageColor,
    .page = {},
    .picture = &dotsOnly,
    .create = nullptr,
};

TEST_F(DrawTest, BitmapShowsItsPictureCrispAtItsOwnSizeThroughTransparentPixels) {
  w.def = &kPictureForm;
  Node& bmp = object("bmp1", {1500, 1500, 900, 900}, host::Transparent);
  bmp.kind = host::ObjectKind::Bitmap;
  bmp.look.frame = host::Frame::None;
  bmp.look.picture = "dots";

  Image img = draw(2);  // each picture pixel a 2 x 2 block from (200, 200)
  struct Case {
    int x, y;
    Color expected;
  } cases[] = {
      {200, 200, host::Red},  {201, 201, host::Red},  {202, 200, 0x00FF00},   {203, 201, 0x00FF00},
      {204, 200, kPageColor}, {205, 201, kPageColor}, {200, 202, host::Blue}, {205, 203, host::Red},
      {206, 200, kPageColor}, {200, 204, kPageColor},
  };
  for (const auto& c : cases) EXPECT_EQ(img.at(c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;

  bmp.look.picture = "no such picture";
  EXPECT_EQ(inkOf(draw(2), kPageColor).count, 0);
}

TEST_F(DrawTest, PictureThatCannotBeWrittenIsReported) {
  const fs::path& dir = tmp.path();
  struct Case {
    fs::path file;
    int scale;
    std::string reason;
  } cases[] = {
      {dir / "vantorix-no-such-dir" / "x.png", 1, "No such file or directory"},
      {dir, 1, "cannot write " + dir.string()},
      {png, 0, "scale"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(drawWindow(w, c.file, DrawOptions{.scale = c.scale}, error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(png));
}

TEST(DrawFonts, HostFacesResolveToInstalledFamilies) {
  using vantorix::app::fonts::Weight;
  struct Case {
    std::string_view face;
    Weight weight;
    std::string family;
  } cases[] = {
      {"Arial", Weight::Normal, "Liberation Sans"},
      {"arial", Weight::Bold, "Liberation Sans"},
      {"Times New Roman", Weight::Normal, "Liberation Serif"},
      {"MS Sans Serif", Weight::Bold, "Liberation Sans"},
      {"", Weight::Normal, "Liberation Sans"},
  };
  for (const auto& c : cases) {
    auto m = vantorix::app::fonts::match(c.face, c.weight);
    EXPECT_EQ(m.family, c.family) << c.face;
    EXPECT_EQ(m.weight, c.weight) << c.face;
  }
  EXPECT_EQ(vantorix::app::fonts::weightOf(700), Weight::Bold);
  EXPECT_EQ(vantorix::app::fonts::weightOf(400), Weight::Normal);
}

}  // namespace
