#include "app/draw/draw.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "app/draw/fonts.h"
#include "app/draw/png.h"
#include "host/emu/code_page.h"
#include "host/emu/designer.h"

namespace vantorix::app {

namespace {
// Cairo's ARGB32 holds colours premultiplied by their alpha.
std::uint32_t premultiplied(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  if (a == 0xFF) return argb;
  if (a == 0) return 0;
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul((argb >> 16) & 0xFF) << 16 | mul((argb >> 8) & 0xFF) << 8 | mul(argb & 0xFF);
}

using host::Color;
using host::Frame;
using host::ObjectKind;
using host::Twips;
using host::emu::Node;
using host::emu::Rect;

constexpr Twips kTwipsPerPixel = 15;
constexpr int kMaxImageSide = 32767;  // cairo's limit for an image surface
constexpr Color kWindowBackground = host::White;
constexpr Color kTitleBar = host::DarkBlue;
constexpr Color kButtonFace = host::LightGray;
// A text prompt's text object holds the question on its first line and the field below it.
constexpr Twips kQuestionHeight = 240, kFieldTop = 300, kFieldHeight = 330;
// What a text object shows when its look names no font.
constexpr host::Font kDefaultFont{"MS Sans Serif", 8, 400};

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, x1 and y1 just outside
  int w() const { return x1 - x0; }
  int h() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
Box intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool isPrompt(const host::emu::Window& w) { return w.dialog && w.dialog->request.kind == host::emu::DialogKind::View; }
// The prompt's text object: the one the dialog made for its text, on the page.
const Node* promptText(const host::emu::Window& w) {
  if (!isPrompt(w) || !w.page) return nullptr;
  for (const auto& c : w.page->children)
    if (c->kind == ObjectKind::Text && c->label == "text") return c.get();
  return nullptr;
}

struct CairoDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using Context = std::unique_ptr<cairo_t, CairoDeleter>;

void setSource(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

class Painter {
 public:
  // VISIBLE: the pixels of the picture that the window's rectangle shows.
  Painter(cairo_t* cr, const host::emu::Window& window, int scale, Box visible)
      : cr_(cr),
        window_(window),
        scale_(scale),
        design_(window.isDesign() && !window.def),
        zoom_(host::emu::designZoom(window) / 100.0),
        visible_(visible) {}

  // OX, OY: where the node's parent lies in the window, twips.
  void drawNode(const Node& n, Twips ox, Twips oy) {
    if (!n.visible) return;
    Rect abs{ox + n.r.x, oy + n.r.y, n.r.w, n.r.h};
    if (n.kind == ObjectKind::Line) {
      drawLine(n, abs);
      return;
    }
    Box box = pixels(abs);
    if (box.empty()) return;  // nothing inside can show either
    drawBody(n, box);
    if (!n.children.empty()) {
      cairo_save(cr_);
      clipTo(box);
      Box outer = visible_;
      visible_ = intersect(visible_, box);
      // A button pushed in carries its face a host pixel down and to the right.
      if (n.pushed) cairo_translate(cr_, scale_, scale_);
      for (const auto& c : n.children) drawNode(*c, abs.x, abs.y);
      visible_ = outer;
      cairo_restore(cr_);
    }
    if (design_) drawDesignMarks(n, box);
  }

  // The frame round the whole picture and the caption bar with the title, at the desktop's own
  // size whatever the form's zoom. A dialog shows its title, empty or not; a window without a
  // title is named by its form.
  void drawChrome(int width, int height) {
    double zoom = zoom_;
    zoom_ = 1.0;
    int f = px(host::emu::frameWidth(window_)), c = px(host::emu::captionHeight(window_));
    if (c > 0) {
      fill({f, f, width - f, f + c}, kTitleBar);
      Node caption;
      caption.text = window_.dialog ? window_.title : window_.name();
      caption.look.color = host::White;
      caption.look.font = {"MS Sans Serif", 8, 700};
      caption.look.align = window_.dialog ? host::Align::Center : host::Align::Left;
      drawText(caption, {f + 2 * scale_, f, width - f - 2 * scale_, f + c});
    }
    if (f > 0) edges({0, 0, width, height}, host::Black, host::Black, f);
    zoom_ = zoom;
  }

 private:
  // What a designer shows over the objects of a design window: the page's edge, each object's
  // kind and name, groups dotted round, and the selection with a handle at each corner.
  void drawDesignMarks(const Node& n, const Box& box) {
    if (&n == window_.form.get()) return;
    if (&n == window_.page) {
      frameBox(box, host::DarkGray);
      return;
    }
    if (n.kind == ObjectKind::Group) dotted(box);
    if (!n.name.empty()) {
      Node tag;
      tag.text = std::string(kindWord(n.kind)) + " " + n.name;
      tag.look.color = host::DarkGray;
      tag.look.font = {"Arial", 6, 400};
      tag.r = n.r;
      int tagHeight = std::min(box.h(), px(150));
      // A group's name goes along its bottom edge, clear of its first member's.
      if (n.kind == ObjectKind::Group) {
        tag.look.align = host::Align::Right;
        tag.look.color = host::DarkBlue;
        drawText(tag, {box.x0, box.y1 - tagHeight, box.x1, box.y1});
      } else {
        drawText(tag, {box.x0, box.y0, box.x1, box.y0 + tagHeight});
      }
    }
    if (std::find(window_.selection.begin(), window_.selection.end(), n.id) != window_.selection.end()) {
      int h = std::max(3, px(75));
      for (int x : {box.x0, box.x1 - h})
        for (int y : {box.y0, box.y1 - h}) fill({x, y, x + h, y + h}, host::Black);
    }
  }
  static std::string_view kindWord(ObjectKind k) {
    static constexpr std::string_view kWords[] = {"page",         "box",    "button", "text",    "bitmap", "line",
                                                  "multi-record", "record", "field",  "graphic", "group"};
    return kWords[static_cast<std::size_t>(k)];
  }
  void frameBox(const Box& b, Color c) {
    fill({b.x0, b.y0, b.x1, b.y0 + scale_}, c);
    fill({b.x0, b.y1 - scale_, b.x1, b.y1}, c);
    fill({b.x0, b.y0, b.x0 + scale_, b.y1}, c);
    fill({b.x1 - scale_, b.y0, b.x1, b.y1}, c);
  }
  void dotted(const Box& b) {
    for (int x = b.x0; x < b.x1; x += 4 * scale_) {
      fill({x, b.y0, std::min(b.x1, x + 2 * scale_), b.y0 + scale_}, host::DarkBlue);
      fill({x, b.y1 - scale_, std::min(b.x1, x + 2 * scale_), b.y1}, host::DarkBlue);
    }
    for (int y = b.y0; y < b.y1; y += 4 * scale_) {
      fill({b.x0, y, b.x0 + scale_, std::min(b.y1, y + 2 * scale_)}, host::DarkBlue);
      fill({b.x1 - scale_, y, b.x1, std::min(b.y1, y + 2 * scale_)}, host::DarkBlue);
    }
  }

  // Twips of the form to pixels: a design window's form is shown at its zoom.
  int px(Twips t) const {
    return static_cast<int>(std::lround(static_cast<double>(t) * scale_ * zoom_ / kTwipsPerPixel));
  }
  Box pixels(const Rect& r) const { return {px(r.x), px(r.y), px(r.x + r.w), px(r.y + r.h)}; }

  void setColor(Color c) { setSource(cr_, c); }
  void fill(const Box& b, Color c) {
    if (c == host::Transparent || b.empty()) return;
    setColor(c);
    cairo_rectangle(cr_, b.x0, b.y0, b.w(), b.h());
    cairo_fill(cr_);
  }
  void clipTo(const Box& b) {
    cairo_rectangle(cr_, b.x0, b.y0, b.w(), b.h());
    cairo_clip(cr_);
  }
  Box inset(const Box& b, int by) const { return {b.x0 + by, b.y0 + by, b.x1 - by, b.y1 - by}; }

  // One edge per side, E pixels thick; the bottom and right edges are laid over the corners.
  void edges(const Box& b, Color topLeft, Color bottomRight, int e) {
    fill({b.x0, b.y0, b.x1, std::min(b.y1, b.y0 + e)}, topLeft);
    fill({b.x0, b.y0, std::min(b.x1, b.x0 + e), b.y1}, topLeft);
    fill({b.x0, std::max(b.y0, b.y1 - e), b.x1, b.y1}, bottomRight);
    fill({std::max(b.x0, b.x1 - e), b.y0, b.x1, b.y1}, bottomRight);
  }

  // A host pixel is SCALE pixels here, so frames keep their weight when the picture grows.
  void frame(const Box& b, Frame f) {
    switch (f) {
      case Frame::None:
        return;
      case Frame::Single:
        edges(b, host::Black, host::Black, scale_);
        return;
      case Frame::Inset:
        edges(b, host::DarkGray, host::White, scale_);
        return;
      case Frame::Raised:
        edges(b, host::White, host::DarkGray, scale_);
        return;
    }
  }

  void drawBody(const Node& n, const Box& box) {
    switch (n.kind) {
      case ObjectKind::Page:
      case ObjectKind::Box:
      case ObjectKind::Record:
      case ObjectKind::MultiRecord:
      case ObjectKind::Graphic:
      case ObjectKind::Group:
        fill(box, n.look.fill);
        frame(box, n.look.frame);
        return;
      case ObjectKind::Text:
        if (&n == promptText(window_)) {
          drawPrompt(n, box);
          return;
        }
        [[fallthrough]];
      case ObjectKind::Field:
        fill(box, n.look.fill);
        frame(box, n.look.frame);
        drawText(n, n.look.frame == Frame::None ? box : inset(box, scale_));
        return;
      case ObjectKind::Button:
        drawButtonFace(n, box);
        return;
      case ObjectKind::Bitmap:
        fill(box, n.look.fill);
        drawPicture(n, box);
        frame(box, n.look.frame);
        return;
      case ObjectKind::Line:
        return;  // drawn by drawLine
    }
  }

  // The question, the prompt's title, on the first line; below it the field with the text the
  // prompt was given, white and sunk in.
  void drawPrompt(const Node& n, const Box& box) {
    Node question;
    question.text = window_.dialog->request.title;
    question.look.font = n.look.font;
    drawText(question, {box.x0, box.y0, box.x1, std::min(box.y1, box.y0 + px(kQuestionHeight))});
    Box field{box.x0, box.y0 + px(kFieldTop), box.x1, std::min(box.y1, box.y0 + px(kFieldTop + kFieldHeight))};
    fill(field, host::White);
    frame(field, Frame::Inset);
    drawText(n, inset(field, scale_));
  }

  // The checked item of a popup menu carries a check mark at its left.
  bool checkedItem(const Node& n) const {
    if (!window_.dialog || window_.dialog->request.kind != host::emu::DialogKind::Popup) return false;
    for (const auto& [text, checked] : window_.dialog->request.items)
      if (checked && text == n.label) return true;
    return false;
  }
  void drawCheckMark(const Box& box) {
    double h = box.h(), x = box.x0 + 4.0 * scale_, y = box.y0 + h / 2;
    setColor(host::Black);
    cairo_set_line_width(cr_, 2.0 * scale_);
    cairo_move_to(cr_, x, y);
    cairo_line_to(cr_, x + h * 0.2, y + h * 0.22);
    cairo_line_to(cr_, x + h * 0.55, y - h * 0.25);
    cairo_stroke(cr_);
  }

  // Black outline, a light edge above and left, a double shadow below and right; pushed in, a
  // shadow above and left only.
  void drawButtonFace(const Node& n, const Box& box) {
    fill(box, n.look.fill == host::Transparent ? kButtonFace : n.look.fill);
    edges(box, host::Black, host::Black, scale_);
    Box in = inset(box, scale_);
    if (n.pushed) {
      fill({in.x0, in.y0, in.x1, in.y0 + scale_}, host::DarkGray);
      fill({in.x0, in.y0, in.x0 + scale_, in.y1}, host::DarkGray);
      Box face = inset(in, scale_);
      drawText(n, {face.x0 + scale_, face.y0 + scale_, face.x1 + scale_, face.y1 + scale_});
      return;
    }
    edges(in, host::White, host::DarkGray, scale_);
    Box shadow = inset(in, scale_);
    fill({shadow.x0, shadow.y1 - scale_, shadow.x1, shadow.y1}, host::DarkGray);
    fill({shadow.x1 - scale_, shadow.y0, shadow.x1, shadow.y1}, host::DarkGray);
    drawText(n, inset(in, scale_));
    if (checkedItem(n)) drawCheckMark(box);
  }

  // The em is the font's points at 20 twips each, so P points are P * 4/3 * SCALE pixels.
  void useFont(const host::Font& f) {
    std::string_view face = f.face.empty() ? kDefaultFont.face : f.face;
    int points = f.points > 0 ? f.points : kDefaultFont.points;
    cairo_set_font_face(cr_, fonts::fontFace(face, fonts::weightOf(f.weight)));
    cairo_set_font_size(cr_, points * 20.0 / kTwipsPerPixel * scale_ * zoom_);
  }

  // Text is cut off at the edge of SPACE and kept a host pixel clear of it where it fits. Its
  // lines stack, each as tall as its font, and the stack is centred in the object.
  void drawText(const Node& n, const Box& space) {
    if (n.text.empty() || n.look.color == host::Transparent || space.empty()) return;
    Box area = inset(space, scale_);
    // Host text, in UTF-8 for cairo, which draws nothing more at all after invalid UTF-8.
    std::string text = host::emu::fromHostText(n.text);
    struct Run {
      std::string text;
      const host::Font* font;
      double ascent, height, advance, capital;
    };
    std::vector<Run> runs;
    double block = 0;
    for (std::string_view line : splitLines(text)) {
      std::size_t i = runs.size();
      const host::Font& font = i < n.look.lineFonts.size() ? n.look.lineFonts[i] : n.look.font;
      useFont(font);
      cairo_font_extents_t fe;
      cairo_font_extents(cr_, &fe);
      Run run{std::string(line), &font, fe.ascent, fe.ascent + fe.descent, 0, 0};
      cairo_text_extents_t te;
      cairo_text_extents(cr_, run.text.c_str(), &te);
      run.advance = te.x_advance;
      cairo_text_extents(cr_, "H", &te);
      run.capital = -te.y_bearing;
      block += run.height;
      runs.push_back(std::move(run));
    }

    cairo_save(cr_);
    clipTo(space);
    setColor(n.look.color);
    double top = area.y0 + (area.h() - block) / 2;
    // A stack taller than its room would reach below it, and where the window cuts the object
    // off (the toolbar's lower edge cuts the status line) even touch that edge: it is raised to
    // end a host pixel above both, as far as the first line's capitals stay inside.
    double bottom = std::min(area.y1, intersect(space, visible_).y1 - scale_);
    if (!runs.empty() && top + block > bottom)
      top = std::max(bottom - block, space.y0 - (runs.front().ascent - runs.front().capital));
    for (const Run& run : runs) {
      // A line that does not fit the host pixel of clearance may use it. The substitute fonts run
      // a few per cent wider than the host's own: a line that overflows even then by less than a
      // tenth is condensed to fit ("200 %" in the zoom button); anything longer is cut off.
      const Box& room = run.advance > area.w() ? space : area;
      double squeeze = run.advance > room.w() && run.advance < room.w() * 1.1 ? room.w() / run.advance : 1.0;
      double width = run.advance * squeeze;
      double x = room.x0;
      if (n.look.align == host::Align::Center) x = room.x0 + (room.w() - width) / 2;
      if (n.look.align == host::Align::Right) x = room.x1 - width;
      useFont(*run.font);
      cairo_save(cr_);
      cairo_translate(cr_, std::round(x), std::round(top + run.ascent));
      cairo_scale(cr_, squeeze, 1.0);
      cairo_move_to(cr_, 0, 0);
      cairo_show_text(cr_, run.text.c_str());
      cairo_restore(cr_);
      top += run.height;
    }
    cairo_restore(cr_);
  }

  // A line runs along its rectangle: down a zero width, across a zero height, else corner to corner.
  void drawLine(const Node& n, const Rect& abs) {
    if (n.look.color == host::Transparent || (abs.w == 0 && abs.h == 0)) return;
    int t = std::max(1, px(n.look.lineWidth));
    int x0 = px(std::min(abs.x, abs.x + abs.w)), x1 = px(std::max(abs.x, abs.x + abs.w));
    int y0 = px(std::min(abs.y, abs.y + abs.h)), y1 = px(std::max(abs.y, abs.y + abs.h));
    if (abs.w == 0 || abs.h == 0) {
      fill(abs.w == 0 ? Box{x0, y0, x0 + t, y1} : Box{x0, y0, x1, y0 + t}, n.look.color);
      return;
    }
    setColor(n.look.color);
    cairo_set_line_width(cr_, t);
    cairo_move_to(cr_, px(abs.x) + 0.5, px(abs.y) + 0.5);
    cairo_line_to(cr_, px(abs.x + abs.w) - 0.5, px(abs.y + abs.h) - 0.5);
    cairo_stroke(cr_);
  }

  // Pictures show at their own size, one picture pixel to a host pixel, from the rectangle's
  // top left corner and cut off at its edges: stretching pixel art by odd ratios blurs its lines.
  void drawPicture(const Node& n, const Box& box) {
    const host::FormDefinition* def = window_.def;
    if (!def || !def->picture || n.look.picture.empty()) return;
    const host::Picture* pic = def->picture(n.look.picture);
    if (!pic || pic->width <= 0 || pic->height <= 0 ||
        pic->pixels.size() < static_cast<std::size_t>(pic->width) * static_cast<std::size_t>(pic->height))
      return;
    Surface img(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic->width, pic->height));
    if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(img.get());
    unsigned char* data = cairo_image_surface_get_data(img.get());
    int stride = cairo_image_surface_get_stride(img.get());
    for (int y = 0; y < pic->height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < pic->width; ++x) row[x] = premultiplied(pic->pixels[y * pic->width + x]);
    }
    cairo_surface_mark_dirty(img.get());

    cairo_save(cr_);
    clipTo(box);
    cairo_translate(cr_, box.x0, box.y0);
    cairo_scale(cr_, scale_, scale_);
    cairo_set_source_surface(cr_, img.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, 0, 0, pic->width, pic->height);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

  cairo_t* cr_;
  const host::emu::Window& window_;
  int scale_;
  bool design_;
  double zoom_;
  Box visible_;  // what the window and the containers drawn into leave of the picture
};

// Whole pixels covering the twips; a part of a pixel still takes one.
std::int64_t imageSide(Twips t, int scale) {
  return (static_cast<std::int64_t>(t) * scale + kTwipsPerPixel - 1) / kTwipsPerPixel;
}

}  // namespace

namespace {
// The window's rectangle with its frame and caption, as the screen shows it now: while its
// updates are delayed, where it stood when the delay began.
Rect shownOuter(const host::emu::Window& window) {
  Rect outer = host::emu::outerRect(window);
  const Rect& shown = window.shownPos();
  outer.x += shown.x - window.pos.x;
  outer.y += shown.y - window.pos.y;
  outer.w += shown.w - window.pos.w;
  outer.h += shown.h - window.pos.h;
  return outer;
}

}  // namespace

std::pair<int, int> drawingSize(const host::emu::Window& window, int scale) {
  Rect outer = shownOuter(window);
  std::int64_t w = imageSide(outer.w, scale), h = imageSide(outer.h, scale);
  return {static_cast<int>(std::min<std::int64_t>(w, INT32_MAX)),
          static_cast<int>(std::min<std::int64_t>(h, INT32_MAX))};
}

namespace {
// The window drawn whole on a cairo surface: frame and caption, then the form inside the
// window's rectangle; null with the reason in ERROR.
Surface drawSurface(const host::emu::Window& window, const DrawOptions& options, std::string& error) {
  if (options.scale < 1) {
    error = "the scale must be at least 1, not " + std::to_string(options.scale);
    return nullptr;
  }
  if (window.shownPos().w <= 0 || window.shownPos().h <= 0) {
    error = "the window has no area";
    return nullptr;
  }
  Rect outer = shownOuter(window);
  const Rect& shown = window.shownPos();
  std::int64_t w = imageSide(outer.w, options.scale), h = imageSide(outer.h, options.scale);
  if (w > kMaxImageSide || h > kMaxImageSide) {
    error = "the picture would be " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
            std::to_string(kMaxImageSide) + " a side";
    return nullptr;
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
  Context cr(cairo_create(surface.get()));
  // Edges fall on whole pixels; only text is smoothed.
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  // Text is drawn the same on every machine, whatever its font settings say: grey smoothing,
  // no hinting, metrics unrounded.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(fo, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_set_font_options(cr.get(), fo);
  cairo_font_options_destroy(fo);
  setSource(cr.get(), kWindowBackground);
  cairo_paint(cr.get());
  // The window's rectangle inside the frame and below the caption, in pixels of the picture.
  int x0 = static_cast<int>(imageSide(shown.x - outer.x, options.scale));
  int y0 = static_cast<int>(imageSide(shown.y - outer.y, options.scale));
  Box client{x0, y0, x0 + static_cast<int>(imageSide(shown.w, options.scale)),
             y0 + static_cast<int>(imageSide(shown.h, options.scale))};
  Painter chrome(cr.get(), window, options.scale, {0, 0, static_cast<int>(w), static_cast<int>(h)});
  chrome.drawChrome(static_cast<int>(w), static_cast<int>(h));
  if (const Node* form = window.shownForm()) {
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), client.x0, client.y0, client.w(), client.h());
    cairo_clip(cr.get());
    cairo_translate(cr.get(), client.x0, client.y0);
    Painter painter(cr.get(), window, options.scale, {0, 0, client.w(), client.h()});
    painter.drawNode(*form, 0, 0);
    cairo_restore(cr.get());
  }
  if (cairo_status_t st = cairo_status(cr.get()); st != CAIRO_STATUS_SUCCESS) {
    error = std::string("drawing failed: ") + cairo_status_to_string(st);
    return nullptr;
  }
  cr.reset();
  cairo_surface_flush(surface.get());
  return surface;
}

Surface surfaceOf(const Image& image) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  unsigned char* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < image.height; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width,
                static_cast<std::size_t>(image.width) * 4);
  cairo_surface_mark_dirty(s.get());
  return s;
}

bool writeSurface(cairo_surface_t* surface, const std::filesystem::path& png, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(png.c_str(), "wb"), std::fclose);
  if (!f) {
    error = "cannot write " + png.string() + ": " + std::strerror(errno);
    return false;
  }
  int failed = 0;
  auto put = [&](std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size()) return true;
    failed = errno;
    return false;
  };
  std::string why;
  bool written = writeRgbPng(surface, put, why);
  if (written && std::fclose(f.release()) != 0) {
    failed = errno;
    written = false;
  }
  if (!written) {
    // The system's reason where there is one: it says more than the encoder's.
    error = "cannot write " + png.string() + ": " + (failed ? std::strerror(failed) : why);
    return false;
  }
  return true;
}
}  // namespace

bool drawWindow(const host::emu::Window& window, const std::filesystem::path& png, const DrawOptions& options,
                std::string& error) {
  Surface surface = drawSurface(window, options, error);
  return surface && writeSurface(surface.get(), png, error);
}

bool drawImage(const host::emu::Window& window, const DrawOptions& options, Image& image, std::string& error) {
  Surface surface = drawSurface(window, options, error);
  if (!surface) return false;
  image.width = cairo_image_surface_get_width(surface.get());
  image.height = cairo_image_surface_get_height(surface.get());
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFF;
  }
  return true;
}

bool writePng(const Image& image, const std::filesystem::path& png, std::string& error) {
  Surface s = surfaceOf(image);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot make a " + std::to_string(image.width) + " x " + std::to_string(image.height) + " picture";
    return false;
  }
  return writeSurface(s.get(), png, error);
}

bool readPng(const std::filesystem::path& png, Image& image, std::string& error) {
  Surface s(cairo_image_surface_create_from_png(png.c_str()));
  cairo_status_t st = cairo_surface_status(s.get());
  if (st == CAIRO_STATUS_FILE_NOT_FOUND) {
    error = "there is no file " + png.string();
    return false;
  }
  if (st != CAIRO_STATUS_SUCCESS) {
    error = png.string() + " is not a PNG image (" + cairo_status_to_string(st) + ")";
    return false;
  }
  // Whatever the PNG's own format, compared as opaque RGB.
  Surface rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s.get()),
                                         cairo_image_surface_get_height(s.get())));
  Context cr(cairo_create(rgb.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_surface(cr.get(), s.get(), 0, 0);
  cairo_paint(cr.get());
  cr.reset();
  cairo_surface_flush(rgb.get());
  image.width = cairo_image_surface_get_width(rgb.get());
  image.height = cairo_image_surface_get_height(rgb.get());
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const unsigned char* data = cairo_image_surface_get_data(rgb.get());
  int stride = cairo_image_surface_get_stride(rgb.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFF;
  }
  return true;
}

std::string windowPng(const host::emu::Window& window, const DrawOptions& options, std::string& error) {
  Surface surface = drawSurface(window, options, error);
  if (!surface) return {};
  std::string out, why;
  auto put = [&out](std::string_view b) {
    out.append(b);
    return true;
  };
  if (!writeRgbPng(surface.get(), put, why)) {
    error = "cannot encode the picture: " + why;
    return {};
  }
  return out;
}

Rect promptField(const host::emu::Window& window) {
  const Node* text = promptText(window);
  if (!text) return {};
  Rect r = text->r;
  for (const Node* p = text->parent; p; p = p->parent) {
    r.x += p->r.x;
    r.y += p->r.y;
  }
  return {r.x, r.y + kFieldTop, r.w, std::min(kFieldHeight, r.h - kFieldTop)};
}

}  // namespace vantorix::app

namespace vantorix::app {

std::string picturePng(const host::Picture& pic) {
  if (pic.width <= 0 || pic.height <= 0 ||
      pic.pixels.size() < static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height))
    return {};
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.width, pic.height);
  std::string out;
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < pic.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < pic.width; ++x) row[x] = premultiplied(pic.pixels[y * pic.width + x]);
    }
    cairo_surface_mark_dirty(img);
    cairo_surface_write_to_png_stream(
        img,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &out);
  }
  cairo_surface_destroy(img);
  return out;
}

}  // namespace vantorix::app
