// Drawing windows to PNG: what a person looking at the picture would see.
#include "app/draw/draw.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/draw/fonts.h"
#include "host/emu/designer.h"
#include "host/emu/host.h"
#include "session_fixture.h"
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
    // A palette has neither frame nor caption: picture pixels are the form's twips / 15.
    w.palette = true;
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
  w.palette = false;
  w.mode = Mode::Design;
  w.pos.w = 3000;
  w.pos.h = 1500;
  w.page->r = {0, 0, 3000, 1500};
  object("A", {300, 300, 600, 300}, host::White);
  object("B", {1500, 300, 600, 300}, host::White);
  host::emu::selectObjects(w, {"A", "B"});
  ASSERT_TRUE(host::emu::groupSelection(h.recorder(), w).empty());
  Image full = draw();
  // The form lies in a frame of one pixel, below the 270 twips (18 pixels) of the caption.
  EXPECT_EQ(full.width, 200 + 2);
  EXPECT_EQ(full.height, 100 + 18 + 2);
  EXPECT_EQ(full.at(100, 0), host::Black) << "the frame";
  EXPECT_EQ(full.at(0, 60), host::Black) << "the frame";
  EXPECT_EQ(full.at(100, 3), host::DarkBlue) << "the caption's bar";
  auto at = [&](int x, int y) { return full.at(x + 1, y + 19); };
  // The group (300..2100 x 300..600 twips) is selected: a black handle at each corner, the
  // members have none; its edge is dotted in dark blue.
  for (auto [x, y] : {std::pair{20, 20}, {139, 20}, {20, 39}, {139, 39}})
    EXPECT_EQ(at(x, y), host::Black) << x << "," << y;
  EXPECT_NE(at(61, 21), host::Black) << "no handle on a member";
  EXPECT_EQ(at(72, 20), host::DarkBlue);
  EXPECT_NE(at(74, 20), host::DarkBlue) << "dotted, not drawn through";
  EXPECT_EQ(at(0, 60), host::DarkGray) << "the page's edge";
  // Each object's kind and name in grey at its top left.
  bool tagged = false;
  for (int x = 22; x < 55 && !tagged; ++x)
    for (int y = 22; y < 29 && !tagged; ++y) {
      Color c = at(x, y);
      tagged = c != host::White && c != host::Black;
    }
  EXPECT_TRUE(tagged) << "the name of A";
}

// The form shows at the zoom its menu bar has checked, 100 % when none is; the window, its frame
// and caption keep their size, and the pointer reaches what the picture shows where it shows it.
TEST_F(DrawTest, ADesignWindowShowsItsFormAtTheCheckedZoom) {
  w.palette = false;
  w.mode = Mode::Design;
  w.bar = host::emu::MenuBar(true);
  w.pos = {3000, 3000, 3000, 1500};
  w.page->r = {0, 0, 3000, 1500};
  object("A", {300, 300, 600, 300}, host::Red);  // 20..60 x 20..40 pixels at 100 %
  struct Case {
    const char* check;  // nothing: no zoom checked
    int percent;
    int redX, redY;  // a pixel of A at this zoom only
  } cases[] = {{nullptr, 100, 50, 30},
               {"100 %", 100, 50, 30},
               {"50 %", 50, 25, 15},
               {"200 %", 200, 100, 70},
               {"400 %", 400, 150, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check ? c.check : "no zoom checked");
    for (const char* z : {"25 %", "50 %", "100 %", "200 %", "400 %"})
      w.bar.set(z, c.check && z == std::string(c.check));
    EXPECT_EQ(host::emu::designZoom(w), c.percent);
    Image full = draw();
    EXPECT_EQ(full.width, 202);
    EXPECT_EQ(full.height, 120);
    auto at = [&](int x, int y) { return full.at(x + 1, y + 19); };
    EXPECT_EQ(at(c.redX, c.redY), host::Red);
    auto inA = [&](int x, int y) {
      return x >= 20 * c.percent / 100 && x < 60 * c.percent / 100 && y >= 20 * c.percent / 100 &&
             y < 40 * c.percent / 100;
    };
    for (const auto& other : cases) {
      if (inA(other.redX, other.redY)) continue;
      EXPECT_NE(at(other.redX, other.redY), host::Red) << "where A lies at " << other.percent << " %";
    }
    // The pointer on that pixel is on A; the form's twips come back unzoomed.
    host::emu::Point screen{w.pos.x + c.redX * 15, w.pos.y + c.redY * 15};
    h.pointer().pointTo(screen);
    ASSERT_NE(h.pointer().pointed(), nullptr);
    EXPECT_EQ(h.pointer().pointed()->name, "A");
    host::emu::Point f = host::emu::formPoint(w, screen);
    EXPECT_EQ(f.x, c.redX * 15 * 100 / c.percent);
    EXPECT_EQ(host::emu::formDistance(w, 300), 300 * 100 / c.percent);
  }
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

// ---------------------------------------------------------------- what the desktop shows

// Plays SESSION and, after its line AT, draws the window PICK finds at SCALE (each scale in turn);
// FIELD, when given, gets the window's prompt field.
std::vector<Image> drawnDuring(std::string_view session, int at,
                               const std::function<const host::emu::Window*(Host&)>& pick, std::vector<int> scales,
                               host::emu::Rect* field = nullptr) {
  std::vector<Image> images;
  fs::path png = fs::temp_directory_path() / ("vantorix-seen-" + std::to_string(::getpid()) + ".png");
  vantorix::app::SessionOptions o;
  o.afterLine = [&](const vantorix::app::SessionLine& line, Host& host) {
    if (line.number != at) return;
    const host::emu::Window* w = pick(host);
    ASSERT_NE(w, nullptr) << "no window to draw after line " << at;
    if (field) *field = vantorix::app::promptField(*w);
    for (int scale : scales) {
      std::string error;
      ASSERT_TRUE(drawWindow(*w, png, DrawOptions{.scale = scale}, error)) << error;
      images.push_back(readPng(png));
    }
  };
  auto run = vantorix::testing::play(session, o);
  EXPECT_EQ(run.code, 0) << run.err << "\n" << run.out;
  std::error_code ec;
  fs::remove(png, ec);
  EXPECT_EQ(images.size(), scales.size()) << "line " << at << " was not reached";
  return images;
}

const host::emu::Window* toolbarOf(Host& h) { return h.desktop().find("VANTORIX"); }
const host::emu::Window* dialogOf(Host& h) { return h.desktop().modal(); }

// Pixels of COLOUR in the rectangle [x0, x1) x [y0, y1).
int count(const Image& img, int x0, int y0, int x1, int y1, const std::function<bool(Color)>& is) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += is(img.at(x, y));
  return n;
}
bool dark(Color c) { return ((c >> 16) & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96; }

// The label prompt: its title in the caption, the question above the field, the field white and
// sunk in with the text it was given.
TEST(SeenOnTheDesktop, TheLabelPromptShowsItsTitleQuestionAndField) {
  host::emu::Rect field;
  auto images = drawnDuring(R"(alias WORK C:\WORK
file C:\WORK\ORDERS.FSL
open-toolbar
tab 4
type "Much too long a label"
browse WORK "" ORDERS.FSL "*.fsl"
right-click ToolButton1
wait 0
press Cancel
)",
                            8, dialogOf, {1, 2}, &field);
  ASSERT_EQ(images.size(), 2u);
  ASSERT_FALSE(field.empty());
  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    const Image& img = images[static_cast<std::size_t>(s - 1)];
    const int left = s, top = 19 * s;  // frame and caption
    auto px = [&](host::Twips t) { return t * s / 15; };
    EXPECT_EQ(img.at(img.width / 2, 0), host::Black) << "the frame";
    // The title, white on the caption's blue, centred.
    int title = count(img, left, s, img.width - left, top, [](Color c) { return c == host::White; });
    EXPECT_GT(title, 40 * s);
    EXPECT_GT(count(img, img.width / 3, s, 2 * img.width / 3, top, [](Color c) { return c == host::White; }),
              title / 2);
    // The question in the band above the field.
    EXPECT_GT(count(img, left + px(field.x), top + px(field.y) - px(300), left + px(field.x + field.w),
                    top + px(field.y) - px(60), dark),
              50 * s);
    // The field: white inside an edge dark above, with the text the prompt was given in it.
    int fx = left + px(field.x), fy = top + px(field.y);
    EXPECT_EQ(img.at(fx + 3 * s, fy), host::DarkGray);
    EXPECT_EQ(img.at(fx + px(field.w) - 3 * s, fy + px(field.h) - 1), host::White) << "the lit edge below";
    EXPECT_EQ(img.at(fx + px(field.w) - 5 * s, fy + px(field.h) / 2), host::White);
    EXPECT_GT(count(img, fx + s, fy + s, fx + px(field.w) - s, fy + px(field.h) - s, dark), 60 * s);
  }
}

// The zoom popup: the checked zoom carries a check mark at its left, the others none.
TEST(SeenOnTheDesktop, TheZoomPopupChecksTheCurrentZoom) {
  auto images = drawnDuring(R"(form "Form : A.FSL" design
open-toolbar
tab 3
popup "200 %"
press ZoomButton
press ZoomButton
wait 0
popup dismiss
)",
                            7, dialogOf, {1});
  ASSERT_EQ(images.size(), 1u);
  const Image& img = images[0];
  ASSERT_EQ(img.height, 5 * 16 + 2) << "five rows of 240 twips in a frame, no caption";
  for (int row = 0; row < 5; ++row) {
    int marks = count(img, 2, 1 + row * 16 + 2, 12, 1 + row * 16 + 14, [](Color c) { return c == host::Black; });
    if (row == 3)
      EXPECT_GT(marks, 8) << "the check mark of 200 %";
    else
      EXPECT_EQ(marks, 0) << "row " << row;
  }
}

// The zoom caption reads "200 %" whole: its ink ends inside the caption's own rectangle, clear
// of the edge that would cut it, and spans nearly all the room the text takes when nothing cuts it.
// The status line's text ends a host pixel above the toolbar's lower edge, which cuts the box.
TEST(SeenOnTheDesktop, TheZoomCaptionIsWholeAndTheStatusTextClearOfTheEdge) {
  auto images = drawnDuring(R"(form "Form : A.FSL" design
open-toolbar
tab 3
popup "200 %"
press ZoomButton
hover "Deliver Form/Report"
expect status "Deliver Form/Report"
)",
                            7, toolbarOf, {1, 2, 3});
  ASSERT_EQ(images.size(), 3u);
  for (int s : {1, 2, 3}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    const Image& img = images[static_cast<std::size_t>(s - 1)];
    auto px = [&](host::Twips t) { return static_cast<int>(std::lround(t * s / 15.0)); };
    // ZoomText: page (217, 150), 390 x 165 twips; the caption's glyphs are black or grey, the
    // button's face light grey.
    int x0 = px(217), x1 = px(217 + 390), y0 = px(150), y1 = px(150 + 165);
    int inkL = 1 << 30, inkR = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (img.at(x, y) != host::LightGray && img.at(x, y) != host::White && img.at(x, y) != host::DarkGray) {
          inkL = std::min(inkL, x);
          inkR = std::max(inkR, x);
        }
    ASSERT_GE(inkR, 0);
    EXPECT_GE(inkL, x0);
    EXPECT_LE(inkR, x1 - 1) << "the \"%\" ends inside the caption's rectangle";
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(probe);
    cairo_set_font_face(cr, vantorix::app::fonts::fontFace("Arial", vantorix::app::fonts::Weight::Normal));
    cairo_set_font_size(cr, 7 * 20.0 / 15 * s);
    cairo_text_extents_t te;
    cairo_text_extents(cr, "200 %", &te);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    EXPECT_GE(inkR - inkL + 1, 0.9 * te.width) << "ink " << inkL << ".." << inkR << " of " << te.width;
    // StatusBar: page (3689, 450), 11700 x 180, cut at the toolbar's lower edge (615).
    int sx0 = px(3689) + 3 * s, sx1 = sx0 + 150 * s;
    EXPECT_GT(count(img, sx0, px(450), sx1, img.height, dark), 40 * s) << "the status text";
    EXPECT_EQ(count(img, sx0, img.height - s, sx1, img.height, [](Color c) { return c != host::LightGray; }), 0)
        << "the lowest host pixel of the toolbar holds no text";
  }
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
