// The toolbar form as it opens, compared object by object with the layout its tables give:
// kind, container, place, size, fill, frame, font, text and picture; and the pictures' motifs
// read off their pixels, so that two pictures of one size cannot trade places unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/emu/host.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

using host::Color;
using host::Frame;
using host::ObjectKind;
using host::emu::Node;
using host::emu::Rect;
using host::emu::Window;

// The toolbar opened, and left open for reading.
class Toolbar : public ::testing::Test {
 protected:
  // Runs a one-line session and keeps its host, so every test reads the window the program really
  // opened. A failed ASSERT here makes gtest skip the test body, so the tests may dereference
  // toolbar without checking it.
  void SetUp() override {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.out = &out_;
    o.err = &err_;
    // The tests read the window after run() has returned, so the session must not close it at its
    // end.
    o.closeAtEnd = false;
    session_ = std::make_unique<app::Session>("layout.session", o);
    ASSERT_EQ(session_->run("open-toolbar\n"), 0) << err_.str();
    // Only a window with both a def and the palette flag will do: pictureOf() looks pictures up in
    // that def. Should several match, the last in the list is kept.
    for (Window* w : session_->host().desktop().desktopList())
      if (w->def && w->palette) toolbar = w;
    ASSERT_NE(toolbar, nullptr);
  }
  // Null stands for an object that names no picture; pictureText() turns it into "", which is what
  // the tables hold for such an object.
  const host::Picture* pictureOf(const Node& n) const {
    return n.look.picture.empty() ? nullptr : toolbar->def->picture(n.look.picture);
  }
  // Not owned: it points into the host of session_, and is good only while that session lives.
  Window* toolbar = nullptr;

 private:
  // Declared before session_ so that they are destroyed after it: the session was given pointers
  // to both streams.
  std::ostringstream out_, err_;
  std::unique_ptr<app::Session> session_;
};

// A size of 0 points means no font. The weight is reduced to bold or not at 600, so Arial at 7
// points and weight 700 gives "Arial 7 bold", and at 400 "Arial 7".
std::string fontText(const host::Font& f) {
  if (f.points == 0) return "";
  return std::string(f.face) + " " + std::to_string(f.points) + (f.weight >= 600 ? " bold" : "");
}

// Width, height and depth, as "20x17x8". Two pictures of one size and depth give the same text,
// which is why the motifs are tested as well.
std::string pictureText(const host::Picture* p) {
  if (!p) return "";
  return std::to_string(p->width) + "x" + std::to_string(p->height) + "x" + std::to_string(p->bitsPerPixel);
}

// One object as the tables lay it out; "" for no font, no text or no picture.
struct Expected {
  // Compared with the node's callName(), so an object without a name of its own is listed here by
  // what callName() gives for it, such as "tab record".
  std::string name;  // its name, or how it is called
  ObjectKind kind;
  // Left, top, width and height in twips, measured from the container: a button's bitmap at {60,
  // 60, 360, 315} lies inside a button of 435 by 390 wherever that button stands.
  Rect r;
  Color fill = host::Transparent;
  Frame frame = Frame::None;
  std::string font{};
  // Checked for Text and Field objects only; on any other kind a value here would go unnoticed.
  std::string text{};
  std::string picture{};
  // The object's own flag, not whether it can be seen: the buttons in a hidden box are still
  // expected to be visible.
  bool visible = true;
  // In the order of the node's children, bottom first. compare() pairs the two by index, so a
  // change of order counts as a difference.
  std::vector<Expected> contents{};
};

constexpr Color kGrey = host::LightGray;

// The buttons of tabBox2 differ only in name and x. Button and bitmap share the name, and all the
// pictures have one size, so this table alone would not notice two of them swapped.
Expected toolButton(const char* status, host::Twips x) {
  return {status,
          ObjectKind::Button,
          {x, 15, 435, 390},
          kGrey,
          Frame::Raised,
          "",
          "",
          "",
          true,
          {{status, ObjectKind::Bitmap, {60, 60, 360, 315}, host::Transparent, Frame::None, "", "", "20x17x8"}}};
}

// Like toolButton(), but the bitmap's place and the picture's size differ from button to button
// and are passed in.
Expected commandButton(const char* status, host::Twips x, Rect bitmap, const char* picture) {
  return {status,
          ObjectKind::Button,
          {x, 15, 435, 390},
          kGrey,
          Frame::Raised,
          "",
          "",
          "",
          true,
          {{status, ObjectKind::Bitmap, bitmap, host::Transparent, Frame::None, "", "", picture}}};
}

// N counts from 1. The buttons stand 1623 apart, so the first is at 97, the second at 1720 and the
// sixth at 8212. The text has no name, and reads "Undefined" as no tool is set up in this session.
Expected userToolButton(int n) {
  return {"ToolButton" + std::to_string(n),
          ObjectKind::Button,
          {97 + 1623 * (n - 1), 30, 1185, 360},
          kGrey,
          Frame::Raised,
          "",
          "",
          "",
          true,
          {{"",
            ObjectKind::Text,
            {60, 67, 1065, 225},
            host::Transparent,
            Frame::None,
            "MS Sans Serif 8 bold",
            "Undefined"}}};
}

// N counts from 1, each record 915 wide: the fourth starts at 2745 and ends at 3660, inside the
// strip's 3675. Both pictures lie in every record, each with its own label field, and the names do
// not change with N. As built here the unselected picture shows and the selected one is hidden;
// page() swaps that for the first record.
Expected tabRecord(int n, const char* label) {
  return {
      "tab record",
      ObjectKind::Record,
      {915 * (n - 1), 0, 915, 291},
      host::White,
      Frame::None,
      "",
      "",
      "",
      true,
      {{"Tab1_Inactive",
        ObjectKind::Bitmap,
        {21, 6, 885, 255},
        host::Transparent,
        Frame::None,
        "",
        "",
        "59x15x8",
        true,
        {{"TabLabel1",
          ObjectKind::Field,
          {120, 15, 690, 195},
          host::Transparent,
          Frame::None,
          "MS Sans Serif 8",
          label}}},
       {"Tab1_Active",
        ObjectKind::Bitmap,
        {36, 6, 885, 255},
        host::Transparent,
        Frame::None,
        "",
        "",
        "58x14x8",
        false,
        {{"TabLabel1", ObjectKind::Field, {75, 7, 691, 195}, host::Transparent, Frame::None, "Arial 7 bold", label}}}}};
}

// The page's contents, bottom first, as the layout gives them when the form has opened: tab 1
// selected, so the first tab record shows its selected picture and the strip and the status line
// stand where tab 1 puts them.
std::vector<Expected> page() {
  std::vector<Expected> box2;
  // The steps are uneven (450, 420, 420, 465 and 430 for the first five), so each x is written
  // out. At a step of 420 the 435-wide buttons overlap by 15.
  const std::pair<const char*, host::Twips> tools[] = {
      {"Undo", 0},
      {"Align Left", 450},
      {"Align Centre", 870},
      {"Align Right", 1290},
      {"Align Top", 1755},
      {"Align Middle", 2185},
      {"Align Bottom", 2605},
      {"Size - Max Height", 3060},
      {"Size - Max Width", 3480},
      {"Size - Min Height", 3945},
      {"Size - Min Width", 4365},
      {"Adjust Spacing - Vert", 4840},
      {"Adjust Spacing - Horiz", 5260},
      {"Bring to Front", 5722},
      {"Send to Back", 6142},
      {"Center Horizontally", 6645},
      {"Center Vertically", 7065},
      {"Group selected objects", 7590},
      {"Ungroup selected object", 8010},
      {"Duplicate object", 8595},
  };
  for (auto [status, x] : tools) box2.push_back(toolButton(status, x));
  // A height of 0 makes this line horizontal. It was added last, so it must be the box's last
  // child.
  box2.push_back({"", ObjectKind::Line, {3637, 420, 5812, 0}, host::Transparent});

  // Of these pictures only that of "Close" is 20 by 17 like those of tabBox2, so it needs a motif
  // too. The two ruler pictures are both 19 by 19 and are told apart here by their depth, 24
  // against 8.
  std::vector<Expected> box3{
      {"ZoomButton",
       ObjectKind::Button,
       {172, 15, 435, 390},
       kGrey,
       Frame::Raised,
       "",
       "",
       "",
       true,
       {{"ZoomText", ObjectKind::Text, {30, 120, 390, 165}, host::Transparent, Frame::None, "Arial 7", "100 %"}}},
      commandButton("Previous Page", 697, {60, 22, 322, 345}, "32x32x8"),
      commandButton("Next Page", 1132, {60, 22, 337, 360}, "19x21x8"),
      commandButton("Show/Hide Horizontal Ruler", 1695, {59, 50, 346, 310}, "19x19x24"),
      commandButton("Show/Hide Vertical Ruler", 2130, {59, 50, 346, 310}, "19x19x8"),
      commandButton("Compile Form", 2722, {75, 45, 270, 315}, "17x19x4"),
      commandButton("Designer Properties", 3157, {60, 60, 360, 315}, "20x20x4"),
      commandButton("Deliver Form/Report", 3677, {60, 98, 360, 270}, "32x17x8"),
      commandButton("Save Form/Report", 4117, {44, 20, 391, 370}, "21x21x8"),
      commandButton("Info", 5010, {44, 35, 391, 355}, "20x20x8"),
      commandButton("Close", 5580, {59, 65, 346, 295}, "20x17x8"),
  };
  std::vector<Expected> box4;
  for (int n = 1; n <= 6; ++n) box4.push_back(userToolButton(n));

  std::vector<Expected> records;
  const char* labels[] = {"Hide", "Layout", "Design", "Tools"};
  for (int n = 1; n <= 4; ++n) records.push_back(tabRecord(n, labels[n - 1]));
  // Tab 1 is selected once the form has opened.
  records[0].contents[0].visible = false;
  records[0].contents[1].visible = true;

  // With tab 1 selected all four boxes are hidden, yet their contents are compared like the rest.
  // The status line ends at 3689 + 11700 = 15389, the same right edge as tabBox4 and tabBox2 at 15
  // + 15374.
  return {
      {"tabBox4", ObjectKind::Box, {15, 15, 15374, 435}, kGrey, Frame::Inset, "", "", "", false, box4},
      {"tabBox2", ObjectKind::Box, {15, 15, 15374, 435}, kGrey, Frame::Inset, "", "", "", false, box2},
      {"tabBox3", ObjectKind::Box, {15, 15, 15344, 435}, kGrey, Frame::Inset, "", "", "", false, box3},
      {"vertical line", ObjectKind::Line, {15, 15, 0, 442}},
      // Tab 1 moves the status line up beside the strip, to y 40.
      {"StatusBar", ObjectKind::Text, {3689, 40, 11700, 180}, kGrey, Frame::Single, "Arial 7 bold", ""},
      {"horizontal line", ObjectKind::Line, {15, 15, 15329, 0}},
      // And the strip to the form's corner.
      {"tab1", ObjectKind::MultiRecord, {0, 0, 3675, 306}, kGrey, Frame::None, "", "", "", true, records},
      {"tabBox1", ObjectKind::Box, {15, 126, 315, 585}, host::Transparent, Frame::None, "", "", "", false},
  };
}

// Compares N and its contents with WANT; WHERE names the path down to it.
void compare(const Node& n, const Expected& want, const std::string& where,
             const std::function<const host::Picture*(const Node&)>& pictureOf) {
  // Walks both trees in step. The traces nest, so a failure deep down names its whole path, such
  // as "tabBox2 / Undo #0 / Undo #0". The lookup is passed in because a picture is found through
  // the window's def, which a node alone does not give.
  SCOPED_TRACE(where);
  EXPECT_EQ(n.callName(), want.name);
  EXPECT_EQ(n.kind, want.kind);
  EXPECT_EQ(n.r, want.r);
  EXPECT_EQ(host::colorName(n.look.fill), host::colorName(want.fill));
  EXPECT_EQ(static_cast<int>(n.look.frame), static_cast<int>(want.frame));
  EXPECT_EQ(fontText(n.look.font), want.font);
  if (n.kind == ObjectKind::Text || n.kind == ObjectKind::Field) {
    EXPECT_EQ(n.text, want.text);
  }
  // Colour and width are the same for every line of the form, so they are fixed here and are not
  // part of Expected.
  if (n.kind == ObjectKind::Line) {
    EXPECT_EQ(n.look.color, host::Black);
    EXPECT_EQ(n.look.lineWidth, 15);
  }
  EXPECT_EQ(pictureText(pictureOf(n)), want.picture);
  EXPECT_EQ(n.visible, want.visible);
  // The loop below indexes the children by the expected count, so a mismatch has to stop here.
  // ASSERT leaves only this call; the siblings are still compared by the caller.
  ASSERT_EQ(n.children.size(), want.contents.size());
  for (std::size_t i = 0; i < want.contents.size(); ++i)
    compare(*n.children[i], want.contents[i], where + " / " + want.contents[i].name + " #" + std::to_string(i),
            pictureOf);
}

// Compares the page itself first, then each of its children with the entry of page() at the same
// index; compare() goes down from there.
TEST_F(Toolbar, EveryObjectIsAsTheLayoutGivesIt) {
  const auto want = page();
  const Node& p = *toolbar->page;
  EXPECT_EQ(p.r, (Rect{0, 0, 15404, 726}));
  EXPECT_EQ(p.look.fill, host::LightGray);
  ASSERT_EQ(p.children.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    compare(*p.children[i], want[i], want[i].name, [this](const Node& n) { return pictureOf(n); });
}

// The colours the layout gives the texts when the form opens.
TEST_F(Toolbar, TextsAreInTheirColours) {
  // compare() looks at the foreground colour of lines only, so the texts are checked here.
  const Node& page = *toolbar->page;
  EXPECT_EQ(page.child("StatusBar")->look.color, host::Black);
  EXPECT_EQ(page.child("tabBox3")->child("ZoomButton")->child("ZoomText")->look.color, host::Black);
  // The text has no name to ask for, so it is reached as the button's first, and only, child.
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(page.child("tabBox4")->child("ToolButton" + std::to_string(n))->children.front()->look.color,
              host::DarkGray);
}

// ---------------------------------------------------------------- the motifs

constexpr std::uint32_t kBlack = 0xFF000000u;
// Art::is() compares all 32 bits, so a shade one step off, such as 0xFF818181, counts as no grey
// at all.
constexpr std::uint32_t kGreyPixel = 0xFF808080u;
constexpr std::uint32_t kRed = 0xFFFF0000u;

// A picture's pixels inside its one-pixel frame.
struct Art {
  // Only referred to, not copied: the picture must outlive the Art made from it.
  const host::Picture& p;
  // Pixels are stored row by row from the top: in a picture 20 wide, (3, 2) is element 43. Nothing
  // checks the range, so callers keep x and y within the picture.
  bool is(int x, int y, std::uint32_t c) const { return p.pixels[static_cast<std::size_t>(y) * p.width + x] == c; }
  bool dark(int x, int y) const { return is(x, y, kBlack); }
  // The inner range is half open: in a picture of 20 by 17, x runs from 1 to 18 with x1() at 19,
  // and y from 1 to 15 with y1() at 16. The box from bounds() is inclusive instead.
  int x0() const { return 1; }
  int x1() const { return p.width - 1; }
  int y0() const { return 1; }
  int y1() const { return p.height - 1; }
  // Looks at the top and bottom rows only; the sides are not tested.
  bool framed() const {
    for (int x = 0; x < p.width; ++x)
      if (!dark(x, 0) || !dark(x, p.height - 1)) return false;
    return true;
  }
  // The box around the inner pixels of colour C: {x0, y0, x1, y1}, x1 and y1 inclusive.
  std::array<int, 4> bounds(std::uint32_t c) const {
    // Starts inside out, so an absent colour leaves -1 at the far end, which has() tests. Its
    // extent is then negative, -21 across in a picture 20 wide: a test for "at least" fails by
    // itself, but one for "at most" needs a second condition beside it.
    std::array<int, 4> b{p.width, p.height, -1, -1};
    for (int y = y0(); y < y1(); ++y)
      for (int x = x0(); x < x1(); ++x)
        if (is(x, y, c)) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    return b;
  }
  bool has(std::uint32_t c) const { return bounds(c)[2] >= 0; }
  // The dark rows: each one's first and last dark pixel.
  std::vector<std::pair<int, int>> rowEnds() const {
    // Clear rows are left out, so an index here is not a y; back() is the lowest dark row. Gaps
    // between a row's first and last dark pixel are not noticed.
    std::vector<std::pair<int, int>> ends;
    for (int y = y0(); y < y1(); ++y) {
      int first = -1, last = -1;
      for (int x = x0(); x < x1(); ++x)
        if (dark(x, y)) {
          if (first < 0) first = x;
          last = x;
        }
      if (first >= 0) ends.push_back({first, last});
    }
    return ends;
  }
  // The dark rows as lines: each one unbroken, with a clear row between any two; empty when the
  // picture is not drawn so.
  std::vector<std::pair<int, int>> lines() const {
    std::vector<std::pair<int, int>> out;
    if (has(kGreyPixel) || has(kRed)) return out;
    // Far enough above the picture that the first dark row is never taken for the neighbour of an
    // earlier one.
    int last = -10;
    for (int y = y0(); y < y1(); ++y) {
      int first = -1, end = -1, runs = 0;
      for (int x = x0(); x < x1(); ++x)
        if (dark(x, y)) {
          // The first dark pixel always starts a run. At x 1 its left neighbour is the frame,
          // which may be dark too, and the run would otherwise go uncounted.
          if (first < 0 || !dark(x - 1, y)) ++runs;
          if (first < 0) first = x;
          end = x;
        }
      if (first < 0) continue;
      // One broken row, or two dark rows touching, such as 3 and 4, discards everything found so
      // far, not just that row.
      if (runs != 1 || y == last + 1) return {};
      out.push_back({first, end});
      last = y;
    }
    return out;
  }
  // The dark pixels mirror each other about row Y.
  bool mirrored(int y) const {
    // Compares outwards from Y until the nearer edge is reached; rows beyond that on the farther
    // side have no partner and are not looked at.
    for (int d = 1; y - d >= y0() && y + d < y1(); ++d)
      for (int x = x0(); x < x1(); ++x)
        if (dark(x, y - d) != dark(x, y + d)) return false;
    return true;
  }
  // A row of at least seven separate dots: the edge of a dotted frame.
  bool dotted() const {
    for (int y = y0(); y < y1(); ++y) {
      int runs = 0;
      // Counts the dark pixels whose left neighbour is clear. A dot at x 1 beside a dark frame is
      // therefore not counted, unlike in lines().
      for (int x = x0(); x < x1(); ++x) runs += dark(x, y) && !dark(x - 1, y);
      if (runs >= 7) return true;
    }
    return false;
  }
  // The longest unbroken dark run along the rows, or down the columns when ROWS is false. The
  // frame is left out, so a 20 by 17 picture gives at most 18 across and 15 down; the limits in
  // kMotifs are to be read against these.
  int longestRun(bool rows) const {
    int best = 0;
    int outer = rows ? p.height : p.width, inner = rows ? p.width : p.height;
    for (int a = 1; a < outer - 1; ++a) {
      int run = 0;
      for (int b = 1; b < inner - 1; ++b) {
        run = (rows ? dark(b, a) : dark(a, b)) ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  }
  // The inner row with the most dark pixels.
  int darkestRow() const {
    // Starting MOST at -1 lets even a row without dark pixels win, so a picture with none yields
    // row 1 and not -1. On a tie the topmost row stays.
    int best = -1, most = -1;
    for (int y = y0(); y < y1(); ++y) {
      int n = 0;
      for (int x = x0(); x < x1(); ++x) n += dark(x, y);
      if (n > most) most = n, best = y;
    }
    return best;
  }
  // Rows (or columns) holding a dark run of at least LENGTH.
  int bars(bool rows, int length) const {
    // Counts rows or columns, not shapes: a bar two pixels thick counts twice. Each row adds at
    // most one, however many long runs it holds.
    int count = 0;
    int outer = rows ? p.height : p.width, inner = rows ? p.width : p.height;
    for (int a = 1; a < outer - 1; ++a) {
      int run = 0, best = 0;
      for (int b = 1; b < inner - 1; ++b) {
        run = (rows ? dark(b, a) : dark(a, b)) ? run + 1 : 0;
        best = std::max(best, run);
      }
      count += best >= length;
    }
    return count;
  }
  // Where the black and grey shapes overlap, which is drawn.
  std::uint32_t onTop() const {
    // Takes the middle of the area common to both bounding boxes: black from 2 to 9 and grey from
    // 6 to 13 each way share 6 to 9, and pixel (7, 7) decides. Without a common area, or with a
    // colour absent, the result is 0, which equals neither colour.
    auto b = bounds(kBlack), g = bounds(kGreyPixel);
    int x0 = std::max(b[0], g[0]), y0 = std::max(b[1], g[1]), x1 = std::min(b[2], g[2]), y1 = std::min(b[3], g[3]);
    if (x0 > x1 || y0 > y1) return 0;
    return p.pixels[static_cast<std::size_t>((y0 + y1) / 2) * p.width + (x0 + x1) / 2];
  }
};

// False for an empty list, so its negation is true there. The motifs that use !allEqual()
// therefore also ask for at least four lines, as lines() is empty for a picture not drawn in
// lines.
bool allEqual(const std::vector<int>& v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [&](int x) { return x == v[0]; });
}

struct Motif {
  // Must be the button's callName(), by which the test finds the picture; SAYS appears only in
  // failure messages.
  const char* button;
  const char* says;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they know
  // comes from the Art.
  bool (*holds)(const Art&);
};

// What each picture shows, told by its shapes. Each holds of its own picture and of no other
// picture of its size.
const Motif kMotifs[] = {
    {"Undo", "a framed arrow pointing left at the top, its hook coming down on the right",
     [](const Art& a) {
       // The arrow's tip is the leftmost dark column, and all its dark pixels must lie in the
       // upper half, above row 8 of 17. The hook shows in the lowest dark row, which must start
       // right of a third of the width, at x 7 or more of 20.
       auto ends = a.rowEnds();
       auto b = a.bounds(kBlack);
       bool headHigh = true;
       for (int y = a.y0(); y < a.y1(); ++y)
         if (a.dark(b[0], y) && y >= a.p.height / 2) headHigh = false;
       return a.framed() && !a.has(kGreyPixel) && !a.has(kRed) && headHigh && !ends.empty() &&
              ends.back().first > a.p.width / 3;
     }},
    {"Align Left", "lines flush left, of different lengths",
     [](const Art& a) {
       std::vector<int> l, r;
       for (auto [f, e] : a.lines()) l.push_back(f), r.push_back(e);
       return l.size() >= 4 && allEqual(l) && !allEqual(r);
     }},
    {"Align Centre", "lines centred, of different lengths",
     [](const Art& a) {
       // M holds the sum of both ends, twice the centre, so half a pixel is not lost: lines from 3
       // to 14 and from 4 to 12 give 17 and 16, where halving would make both 8.
       std::vector<int> l, m;
       for (auto [f, e] : a.lines()) l.push_back(f), m.push_back(f + e);
       return l.size() >= 4 && allEqual(m) && !allEqual(l);
     }},
    {"Align Right", "lines flush right, of different lengths",
     [](const Art& a) {
       std::vector<int> l, r;
       for (auto [f, e] : a.lines()) l.push_back(f), r.push_back(e);
       return l.size() >= 4 && allEqual(r) && !allEqual(l);
     }},
    {"Align Top", "the dark line in the upper half, the bars hanging from it",
     [](const Art& a) {
       // The same test as for "Align Bottom" except for the half in which the darkest row lies, so
       // the two always exclude each other.
       return a.framed() && a.longestRun(true) >= 14 && a.darkestRow() < a.p.height / 2 && !a.has(kGreyPixel) &&
              a.longestRun(false) >= 10;
     }},
    {"Align Middle", "a grey line across the middle through the bars",
     [](const Art& a) {
       // The grey must fill a single row in the middle third, 6 to 10 of 17 rows. The long
       // vertical run asks for bars beside it.
       auto g = a.bounds(kGreyPixel);
       return a.has(kGreyPixel) && g[1] == g[3] && g[1] > a.p.height / 3 && g[1] < a.p.height * 2 / 3 &&
              g[2] - g[0] >= 12 && a.longestRun(false) >= 8;
     }},
    {"Align Bottom", "the dark line in the lower half, the bars standing on it",
     [](const Art& a) {
       return a.framed() && a.longestRun(true) >= 14 && a.darkestRow() >= a.p.height / 2 && !a.has(kGreyPixel) &&
              a.longestRun(false) >= 10;
     }},
    {"Size - Max Height", "a vertical two-headed arrow",
     [](const Art& a) {
       return !a.has(kGreyPixel) && !a.has(kRed) && a.longestRun(false) >= 12 && a.longestRun(true) < 10;
     }},
    {"Size - Max Width", "a horizontal two-headed arrow",
     [](const Art& a) {
       // The one row with a run of 14 is the shaft. Its place in the middle and the mirrored heads
       // set it apart from the long line of "Align Top" and "Align Bottom".
       int shaft = a.darkestRow();
       return !a.has(kGreyPixel) && !a.has(kRed) && a.bars(true, 14) == 1 && a.longestRun(false) < 10 &&
              a.mirrored(shaft) && shaft > a.p.height / 3 && shaft < a.p.height * 2 / 3;
     }},
    {"Size - Min Height", "arrowheads meeting at a grey horizontal line",
     [](const Art& a) {
       auto g = a.bounds(kGreyPixel);
       bool unbroken = true;  // no bar crosses it, as the bars of "Align Middle" do
       for (int x = g[0]; x <= g[2] && a.has(kGreyPixel); ++x) unbroken = unbroken && !a.dark(x, g[1]);
       return a.has(kGreyPixel) && g[1] == g[3] && g[2] - g[0] >= 10 && unbroken && a.longestRun(false) >= 6;
     }},
    {"Size - Min Width", "arrowheads meeting at a grey vertical line",
     [](const Art& a) {
       // At least 11 rows tall and at most two columns wide. The lower limit also rules out a
       // picture without grey, whose extent is negative.
       auto g = a.bounds(kGreyPixel);
       return a.has(kGreyPixel) && !a.has(kRed) && g[3] - g[1] >= 10 && g[2] - g[0] <= 1 && a.longestRun(true) >= 6;
     }},
    {"Adjust Spacing - Vert", "two horizontal bars and a vertical arrow",
     [](const Art& a) {
       // Four full rows, not four bars: each of the two bars brings two. No column may hold a run
       // of 10, which is what the turned picture, "Adjust Spacing - Horiz", has.
       return a.bars(true, 12) == 4 && a.bars(false, 10) == 0 && !a.has(kGreyPixel) && !a.has(kRed);
     }},
    {"Adjust Spacing - Horiz", "two vertical bars and a horizontal arrow",
     [](const Art& a) {
       return a.bars(false, 10) == 4 && a.bars(true, 12) == 0 && !a.has(kGreyPixel) && !a.has(kRed);
     }},
    {"Bring to Front", "a black square over a grey one",
     [](const Art& a) {
       // Both square motifs ask for grey at least 6 by 6 and differ only in the colour that
       // onTop() finds where the squares overlap.
       auto g = a.bounds(kGreyPixel);
       return !a.has(kRed) && g[2] - g[0] >= 5 && g[3] - g[1] >= 5 && a.onTop() == kBlack;
     }},
    {"Send to Back", "a grey square over a black one",
     [](const Art& a) {
       auto g = a.bounds(kGreyPixel);
       return !a.has(kRed) && g[2] - g[0] >= 5 && g[3] - g[1] >= 5 && a.onTop() == kGreyPixel;
     }},
    {"Center Horizontally", "vertical bars on a red horizontal line",
     [](const Art& a) {
       // The red must lie in one single row, at least 13 pixels long; "Center Vertically" has its
       // red upright, so it fails the first condition.
       auto r = a.bounds(kRed);
       return a.has(kRed) && r[1] == r[3] && r[2] - r[0] >= 12;
     }},
    {"Center Vertically", "horizontal bars on a red vertical line",
     [](const Art& a) {
       auto r = a.bounds(kRed);
       return a.has(kRed) && r[3] - r[1] >= 12 && r[2] - r[0] <= 1;
     }},
    {"Group selected objects", "two squares in a dotted frame, nothing red",
     [](const Art& a) { return !a.has(kRed) && !a.has(kGreyPixel) && a.dotted(); }},
    {"Ungroup selected object", "the dotted frame with a red cross",
     [](const Art& a) {
       // Red at least 5 by 5 is what separates this from "Group selected objects", which has the
       // dotted frame as well but allows no red.
       auto r = a.bounds(kRed);
       return a.has(kRed) && !a.has(kGreyPixel) && a.dotted() && r[2] - r[0] >= 4 && r[3] - r[1] >= 4;
     }},
    {"Duplicate object", "a grey-filled square, a red arrow and a second square",
     [](const Art& a) { return a.has(kRed) && a.has(kGreyPixel); }},
    {"Close", "an unframed black return arrow",
     [](const Art& a) { return !a.framed() && !a.has(kGreyPixel) && !a.has(kRed); }},
};

// Collects the pictures as the buttons show them, then tries each motif on its own picture and on
// all others of that width and height. The 20 tools and "Close" are all 20 by 17, so each of the
// 21 motifs must fail on 20 pictures. A new or loosened motif has to be checked against all of
// them.
TEST_F(Toolbar, EachPictureShowsItsMotifAndNoOtherPictureOfItsSizeDoes) {
  std::map<std::string, const host::Picture*> shown;  // by button, as the form shows it
  for (const char* box : {"tabBox2", "tabBox3"})
    for (const auto& b : toolbar->page->child(box)->children)
      for (const auto& c : b->children)
        if (c->kind == ObjectKind::Bitmap) shown[b->callName()] = pictureOf(*c);
  for (const Motif& m : kMotifs) {
    SCOPED_TRACE(std::string(m.button) + ": " + m.says);
    // A name that no button has makes the map add a null entry, which the ASSERT below catches, so
    // a misspelt button in kMotifs fails the test.
    const host::Picture* own = shown[m.button];
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(m.holds(Art{*own})) << "its own picture does not show it";
    for (const auto& [other, p] : shown) {
      // Depth is not compared: pictures equal in width and height must differ in motif even when
      // their bits per pixel differ.
      if (other == m.button || !p || p->width != own->width || p->height != own->height) continue;
      EXPECT_FALSE(m.holds(Art{*p})) << "the picture of \"" << other << "\" shows it too";
    }
  }
}

}  // namespace
}  // namespace vantorix
