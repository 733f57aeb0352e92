// The expectations of looks: sizes, an object's own properties, stacking, and golden drawings.
#include "app/run/runner_shared.h"

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::Node;
using host::emu::Window;

using namespace detail;

namespace {

std::string frameName(host::Frame f) {
  static constexpr const char* kNames[] = {"none", "single", "inset", "raised"};
  // The frame's numeric value is the index, so the names must stay in the order of the enum and
  // cover each of its values.
  return kNames[static_cast<std::size_t>(f)];
}

std::string fontName(const host::Font& f) {
  // A size of zero or less means there is no font. A weight of 600 or more adds "bold": weight 700
  // at 10 points gives the face, 10 and bold, weight 500 only the face and 10.
  if (f.points <= 0) return "none";
  return std::string(f.face) + " " + std::to_string(f.points) + (f.weight >= 600 ? " bold" : "");
}

// A text with a font per line gives every line's, in order.
std::string fontsOf(const Node& n) {
  if (n.look.lineFonts.empty()) return fontName(n.look.font);
  std::string out;
  // Lines are newlines plus one. A text of three lines with two line fonts gives three names, the
  // last from the object's common font; fonts beyond the last line are listed as well.
  std::size_t lines = static_cast<std::size_t>(std::count(n.text.begin(), n.text.end(), '\n')) + 1;
  for (std::size_t i = 0; i < std::max(lines, n.look.lineFonts.size()); ++i)
    out += (out.empty() ? "" : ", ") + fontName(i < n.look.lineFonts.size() ? n.look.lineFonts[i] : n.look.font);
  return out;
}

std::string pictureOf(const Window& w, const Node& n) {
  // The window's definition, its picture function and the object's picture name must all be there
  // before the call; if one is missing, or the call finds nothing, the answer is "none".
  const host::Picture* p =
      w.def && w.def->picture && !n.look.picture.empty() ? w.def->picture(n.look.picture) : nullptr;
  if (!p) return "none";
  return std::to_string(p->width) + "x" + std::to_string(p->height) + "x" + std::to_string(p->bitsPerPixel);
}

// One look a script can ask for: its name and how to read it as text. READ is a plain function
// pointer, so a lambda put in the table cannot capture.
struct LookKey {
  std::string_view key;
  std::string (*read)(const Window&, const Node&);
};
// The order here is also the order in which the message about an unknown look lists them.
constexpr LookKey kLookKeys[] = {
    {"fill", [](const Window&, const Node& n) { return host::colorName(n.look.fill); }},
    {"color", [](const Window&, const Node& n) { return host::colorName(n.look.color); }},
    {"frame", [](const Window&, const Node& n) { return frameName(n.look.frame); }},
    {"font", [](const Window&, const Node& n) { return fontsOf(n); }},
    {"picture", pictureOf},
    {"visible", [](const Window&, const Node& n) { return std::string(n.visible ? "true" : "false"); }},
    {"pushed", [](const Window&, const Node& n) { return std::string(n.pushed ? "true" : "false"); }},
};

// Marks where two drawings differ: red where they do, the drawing paled where they do not.
Image diffImage(const Image& got, const Image& want, long& differing) {
  // WANT is read at the positions of GOT, so both drawings must have the same size; the caller
  // picks the scale for that.
  Image d{got.width, got.height, std::vector<std::uint32_t>(got.pixels.size())};
  differing = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) {
    if (got.pixels[i] != want.pixels[i]) {
      ++differing;
      d.pixels[i] = 0xFF0000;
      continue;
    }
    // Each channel is mixed one part to three with white: 0 becomes 191, 100 becomes 216 and 255
    // stays 255.
    auto pale = [&](int shift) { return ((((got.pixels[i] >> shift) & 0xFF) + 3 * 255) / 4) << shift; };
    d.pixels[i] = pale(16) | pale(8) | pale(0);
  }
  return d;
}

}  // namespace

void Session::expectSize(const Line& line) {
  const auto& w = line.words;
  Target t = findObject(arg(line, 2));
  std::vector<std::int32_t> want{number(w[3]), number(w[4])};
  std::vector<std::int32_t> got{t.node->r.w, t.node->r.h};
  if (want != got) fail(quoteHost(arg(line, 2)) + " size " + figures(want), figures(got));
}

void Session::expectLook(const Line& line) {
  const std::string& key = line.words[3].text;
  // The look is checked before the object is searched for, so an unknown look is what gets
  // reported when both are wrong.
  auto k = std::find_if(std::begin(kLookKeys), std::end(kLookKeys), [&](const LookKey& l) { return l.key == key; });
  if (k == std::end(kLookKeys)) {
    std::string keys;
    for (const auto& l : kLookKeys) keys += (keys.empty() ? "" : ", ") + std::string(l.key);
    stop("an object has no look " + quoteHost(arg(line, 3)) + "; the looks are " + keys);
  }
  Target t = findObject(arg(line, 2));
  std::string got = k->read(*t.window, *t.node);
  if (got != arg(line, 4)) fail(quoteHost(arg(line, 2)) + " " + key + " " + quoteHost(arg(line, 4)), quoteHost(got));
}

void Session::expectAbove(const Line& line) {
  const std::string& a = arg(line, 2);
  const std::string& b = arg(line, 3);
  // Two windows by title: their places in the screen's stack, topmost first.
  auto stackPlace = [&](std::string_view title) -> int {
    int i = 0;
    for (Window* w : host_->desktop().stack()) {
      if (host::emu::equalsNoCase(w->name(), title)) return i;
      ++i;
    }
    return -1;
  };
  int wa = stackPlace(a), wb = stackPlace(b);
  // Only when both names are windows does the screen's stack decide, and the smaller place is
  // nearer the top. Otherwise both names are looked up as objects.
  if (wa >= 0 && wb >= 0) {
    if (wa > wb) fail(quoteHost(a) + " above " + quoteHost(b), quoteHost(b) + " above " + quoteHost(a));
    return;
  }
  Target ta = findObject(a), tb = findObject(b);
  // Positions in a container mean something only between objects with the same parent. Two objects
  // without a parent would compare equal, so that case is refused too.
  if (ta.node->parent != tb.node->parent || !ta.node->parent)
    stop(quoteHost(a) + " and " + quoteHost(b) + " lie in different containers: only the objects of one are stacked");
  // A later object of the container is drawn over an earlier one.
  if (ta.node->indexInParent() < tb.node->indexInParent())
    fail(quoteHost(a) + " above " + quoteHost(b), quoteHost(b) + " above " + quoteHost(a));
}

void Session::expectDrawing(const Line& line) {
  const auto& w = line.words;
  // Without a fifth word, or with the toolbar's title there, the toolbar is drawn; another title
  // names its window.
  const Window& target =
      w.size() > 4 && !host::emu::equalsNoCase(arg(line, 4), toolbarTitle_) ? windowNamed(arg(line, 4)) : toolbar();
  // The golden lies beside the session file, and the path stays in its folder; a confined run
  // keeps even that inside its own drive.
  const std::string& written = w[2].text;
  fs::path folder = options_.confine ? root_ : fs::path(fileName_).parent_path();
  // A session file named without a folder has an empty parent path, which stands for the current
  // folder.
  if (folder.empty()) folder = ".";
  // Normalising first brings a climb to the front: a/../../b.png becomes ../b.png and is refused,
  // while a/../b.png is just b.png. The empty test must precede *rel.begin(), and a path ending in
  // a slash has no file name.
  fs::path rel = fs::path(written).lexically_normal();
  if (rel.is_absolute() || rel.empty() || *rel.begin() == ".." || rel.filename().empty())
    throw SessionStop{"the golden " + quote(written) + " must be a file in the session's folder or below it"};
  fs::path golden = folder / rel;
  std::error_code ec;
  // The test above sees only the written path; this one resolves links. The folder's components
  // must all begin the golden's real path, and comparing whole components keeps /s/ab from
  // counting as below /s/a.
  fs::path base = fs::weakly_canonical(folder, ec), real = fs::weakly_canonical(golden, ec);
  auto [end, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  if (ec || end != base.end()) throw SessionStop{"the golden " + quote(written) + " leads out of the session's folder"};

  Image want;
  std::string error;
  bool haveGolden = readPng(golden, want, error);
  // A golden that cannot be read is an error only when comparing; when drawings are updated it is
  // about to be written.
  if (!haveGolden && !options_.updateDrawings) throw SessionStop{"cannot compare with the golden: " + error};
  // The scale whose drawing is the golden's size; a golden written anew is drawn at the default.
  DrawOptions options;
  // The first scale from 1 to 16 that gives the golden's exact size is used, so updating a golden
  // that still fits keeps its scale.
  bool fits = false;
  if (haveGolden)
    for (int s = 1; s <= 16 && !fits; ++s)
      if (drawingSize(target, s) == std::pair{want.width, want.height}) {
        options.scale = s;
        fits = true;
      }
  if (!fits && !options_.updateDrawings) {
    auto [w1, h1] = drawingSize(target, 1);
    fail("a drawing of " + quoteHost(target.name()) + " at a whole-number scale of " + std::to_string(w1) + " x " +
             std::to_string(h1) + " pixels",
         "a golden of " + std::to_string(want.width) + " x " + std::to_string(want.height));
    return;
  }
  Image got;
  if (!drawImage(target, options, got, error))
    throw SessionStop{host::emu::fromHostText("cannot draw " + quoteHost(target.name()) + ": ") + error};
  // Updating replaces the golden without comparing, and the path is noted in drawingsWritten_.
  if (options_.updateDrawings) {
    if (!writePng(got, golden, error)) throw SessionStop{error};
    drawingsWritten_.push_back(golden.string());
    return;
  }
  long differing = 0;
  Image diff = diffImage(got, want, differing);
  if (differing == 0) return;
  // Both pictures go beside the golden: bar.png gives bar.actual.png, the drawing as made, and
  // bar.diff.png, the marked one.
  fs::path stem = golden.parent_path() / golden.stem();
  fs::path actual = stem.string() + ".actual.png", marked = stem.string() + ".diff.png";
  if (!writePng(got, actual, error) || !writePng(diff, marked, error)) throw SessionStop{error};
  fail("a drawing of " + quoteHost(target.name()) + " equal to " + written,
       std::to_string(differing) + " pixels differ (written: " + actual.string() + ", " + marked.string() + ")");
}

}  // namespace vantorix::app
