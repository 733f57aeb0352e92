/*
 * Turns the lines of an XPM array into a picture of 32-bit ARGB pixels, or throws an XpmError that
 * names the picture. Control runs strictly forward: depth, header, line count, colour lines, row
 * lengths, then pixels, and each stage relies on the limits checked before it. Colour lines fill a
 * Palette, which the last stage consults once per pixel. Everything parsed stays a view into the
 * caller's lines, so these must remain in place until decoding returns.
 */
#include "toolbar/pictures/xpm.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace toolbar::pictures {
namespace {

// Bounds that no toolbar picture comes near; they keep a broken header from asking for gigabytes.
constexpr int kMaxSide = 4096;
constexpr int kMaxCharsPerPixel = 4;
// Alpha sits in the top byte. Hex colours are always given full alpha; "none" is the one way to
// get a clear pixel.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Being noreturn lets callers use it as the last statement of a branch or of a value-returning
// function, as colourOfLine does.
[[noreturn]] void fail(std::string_view name, const std::string& what) {
  throw XpmError("XPM picture '" + std::string(name) + "': " + what);
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Handles ASCII letters only, so matching colour names does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Runs of blanks count as one separator, and empty or blank text gives an empty vector. The
// results are views into s and live no longer than its characters.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // The whole text must be consumed, so "12x" is rejected and not read as 12. Overflow also gives
  // nullopt, since from_chars reports it as an error.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// Takes the digits without the '#'. Only 3, 6 or 12 digits split into three equal channels of 1, 2
// or 4 digits.
std::optional<std::uint32_t> hexColour(std::string_view digits) {
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 12) return std::nullopt;
  const std::size_t per = digits.size() / 3;
  std::uint32_t rgb = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    auto channel = number<unsigned>(digits.substr(i * per, per), 16);
    if (!channel) return std::nullopt;
    // Scale every width to one byte: #F -> FF, #FFFF -> FF.
    const unsigned byte = per == 1 ? *channel * 17 : per == 2 ? *channel : *channel >> 8;
    // Red enters first and is shifted up twice: FF, 00, 80 builds 0xFF, then 0xFF00, then
    // 0xFF0080.
    rgb = (rgb << 8) | byte;
  }
  return kOpaque | rgb;
}

// The X11 names that hand-written XPM art tends to use; anything rarer is written as #RRGGBB.
std::optional<std::uint32_t> namedColour(std::string_view text) {
  // Blanks are dropped and case is folded, so "Light Grey" and "lightgrey" reach the same entry.
  std::string key;
  for (char c : text)
    if (!isSpace(c)) key += lower(c);
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"none", 0x00000000u},      {"black", 0xFF000000u},    {"white", 0xFFFFFFFFu},    {"red", 0xFFFF0000u},
      {"green", 0xFF00FF00u},     {"blue", 0xFF0000FFu},     {"yellow", 0xFFFFFF00u},   {"cyan", 0xFF00FFFFu},
      {"magenta", 0xFFFF00FFu},   {"gray", 0xFFBEBEBEu},     {"grey", 0xFFBEBEBEu},     {"lightgray", 0xFFD3D3D3u},
      {"lightgrey", 0xFFD3D3D3u}, {"darkgray", 0xFFA9A9A9u}, {"darkgrey", 0xFFA9A9A9u}, {"navy", 0xFF000080u},
  };
  for (const auto& [name, argb] : kNames)
    if (name == key) return argb;
  return std::nullopt;
}

// A leading '#' commits to hex: bad digits give nullopt and are never tried as a name.
std::optional<std::uint32_t> colourValue(std::string_view text) {
  if (!text.empty() && text[0] == '#') return hexColour(text.substr(1));
  return namedColour(text);
}

// A colour line is KEY then pairs of context and value; "c" (colour) wins, then the grey and
// mono fallbacks. "s" names a symbol and is no colour.
std::uint32_t colourOfLine(std::string_view rest, std::string_view name, std::size_t index) {
  // The order is the priority used below, and "s" must stay last because the final loop stops one
  // short of the end to skip it.
  static constexpr std::string_view kContexts[] = {"c", "g", "g4", "m", "s"};
  std::array<std::string, std::size(kContexts)> values;
  std::array<bool, std::size(kContexts)> seen{};
  std::optional<std::size_t> current;
  for (std::string_view word : words(rest)) {
    std::optional<std::size_t> context;
    // A word equal to a context always starts a new pair, even in the middle of a value. In "s
    // border c #123456" that is how "c" ends the symbol name.
    for (std::size_t i = 0; i < std::size(kContexts); ++i)
      if (word == kContexts[i]) context = i;
    if (context) {
      current = context;
      seen[*context] = true;
      // When a context appears twice on a line, the later value replaces the earlier one.
      values[*context].clear();
      continue;
    }
    if (!current)
      fail(name, "colour line " + std::to_string(index) + " has '" + std::string(word) + "' before any 'c' key");
    // Puts a value of several words back together with single spaces, as in "light grey".
    if (!values[*current].empty()) values[*current] += ' ';
    values[*current] += word;
  }
  // A context with nothing after it is an error even when another one on the line has a usable
  // colour.
  for (std::size_t i = 0; i < std::size(kContexts); ++i)
    if (seen[i] && values[i].empty())
      fail(name, "colour line " + std::to_string(index) + " has an empty '" + std::string(kContexts[i]) + "' value");
  // The first context present decides. A bad "c" value fails at once and does not fall back to "g"
  // or "m", so a typing error is not hidden.
  for (std::size_t i = 0; i + 1 < std::size(kContexts); ++i) {
    if (!seen[i]) continue;
    if (auto argb = colourValue(values[i])) return *argb;
    fail(name, "colour line " + std::to_string(index) + " has unknown colour '" + values[i] + "'");
  }
  fail(name, "colour line " + std::to_string(index) + " has no colour");
}

// Keys are looked up once per pixel; a one-character key indexes a table instead of hashing.
class Palette {
 public:
  explicit Palette(int charsPerPixel) : cpp_(static_cast<std::size_t>(charsPerPixel)) {}

  // Returns false for a key already present and keeps its first colour; the caller turns that into
  // an error.
  bool add(std::string_view key, std::uint32_t argb) {
    if (cpp_ == 1) {
      // Plain char may be signed, so without the cast a byte above 127 would become a negative
      // index. An unset slot means the key is undefined, which keeps it apart from a defined clear
      // colour of value 0.
      auto& slot = single_[static_cast<unsigned char>(key[0])];
      if (slot) return false;
      slot = argb;
      return true;
    }
    return wide_.emplace(key, argb).second;
  }

  std::optional<std::uint32_t> find(std::string_view key) const {
    if (cpp_ == 1) return single_[static_cast<unsigned char>(key[0])];
    auto it = wide_.find(key);
    if (it == wide_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::size_t cpp_;
  std::array<std::optional<std::uint32_t>, 256> single_{};
  // The keys are views into the XPM lines, so a palette must not outlive them. decodeXpm keeps it
  // as a local.
  std::unordered_map<std::string_view, std::uint32_t> wide_;
};

}  // namespace

// Rows are fully measured before any pixel is stored, and a failure at any point throws, so no
// partly filled picture is returned.
host::Picture decodeXpm(std::span<const char* const> lines, std::string_view name, int bitsPerPixel) {
  std::size_t paletteCap = 0;
  switch (bitsPerPixel) {
    case 4:
      paletteCap = 16;
      break;
    case 8:
      paletteCap = 256;
      break;
    case 24:
      // 24-bit pixels hold their colour directly, so the number of colours is not limited here.
      paletteCap = std::numeric_limits<std::size_t>::max();
      break;
    default:
      fail(name, "depth " + std::to_string(bitsPerPixel) + " is not 4, 8 or 24 bits per pixel");
  }
  // Checks the index and the pointer before building a view, since making a string_view from null
  // is undefined. Each line must end in a zero byte, as string literals do.
  auto line = [&](std::size_t i) -> std::string_view {
    if (i >= lines.size()) fail(name, "too few lines: " + std::to_string(lines.size()));
    if (lines[i] == nullptr) fail(name, "line " + std::to_string(i) + " is null");
    return lines[i];
  };

  const auto header = words(line(0));
  const bool extensions = !header.empty() && header.back() == "XPMEXT";
  const std::size_t numbers = header.size() - (extensions ? 1 : 0);
  // Four numbers, or six with a hot spot; five would be half a hot spot. The XPMEXT word has
  // already been taken off the count. Hot spot values must parse but are not used.
  if (numbers != 4 && numbers != 6) fail(name, "header '" + std::string(line(0)) + "' is not 'W H NCOLOURS CPP'");
  std::array<int, 6> field{};
  for (std::size_t i = 0; i < numbers; ++i) {
    auto v = number<int>(header[i]);
    if (!v || *v < 0) fail(name, "header field '" + std::string(header[i]) + "' is not a count");
    field[i] = *v;
  }
  const int width = field[0], height = field[1], colours = field[2], cpp = field[3];
  // Limits both sides before any arithmetic on them, so the later products stay small: at most
  // 4096 * 4096 = 16777216 pixels.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
    fail(name, "size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  if (colours < 1) fail(name, "no colours");
  if (cpp < 1 || cpp > kMaxCharsPerPixel) fail(name, std::to_string(cpp) + " characters per pixel");
  if (static_cast<std::size_t>(colours) > paletteCap)
    fail(name, std::to_string(colours) + " colours do not fit in " + std::to_string(bitsPerPixel) + " bits per pixel");

  const std::size_t firstRow = 1 + static_cast<std::size_t>(colours);
  const std::size_t end = firstRow + static_cast<std::size_t>(height);
  if (lines.size() < end)
    fail(name, "too few lines: " + std::to_string(lines.size()) + ", expected " + std::to_string(end));
  // With XPMEXT, whatever follows the last row is accepted and ignored.
  if (lines.size() > end && !extensions) fail(name, std::to_string(lines.size() - end) + " lines after the last row");

  const auto keyLength = static_cast<std::size_t>(cpp);
  Palette palette(cpp);
  for (std::size_t i = 1; i < firstRow; ++i) {
    const std::string_view text = line(i);
    if (text.size() < keyLength) fail(name, "colour line " + std::to_string(i) + " is shorter than its key");
    // The key is cut by position and not by splitting into words, because a blank is a valid key,
    // as in "  c None".
    const std::string_view key = text.substr(0, keyLength);
    if (!palette.add(key, colourOfLine(text.substr(keyLength), name, i)))
      fail(name, "colour key '" + std::string(key) + "' is defined twice");
  }

  const std::size_t rowLength = static_cast<std::size_t>(width) * keyLength;
  // Going through line() also rejects null rows, which is why the pixel loop below can index lines
  // directly.
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::size_t got = line(firstRow + y).size();
    if (got != rowLength)
      fail(name, "row " + std::to_string(y) + " has " + std::to_string(got) + " characters, expected " +
                     std::to_string(rowLength));
  }

  host::Picture picture;
  picture.name = name;
  picture.width = width;
  picture.height = height;
  picture.bitsPerPixel = bitsPerPixel;
  picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::string_view row = lines[firstRow + y];
    // x counts characters, not pixels, so the message divides by the key length: with
    // two-character keys, x 6 is column 3.
    for (std::size_t x = 0; x < rowLength; x += keyLength) {
      const std::string_view key = row.substr(x, keyLength);
      auto argb = palette.find(key);
      if (!argb)
        fail(name, "row " + std::to_string(y) + " column " + std::to_string(x / keyLength) +
                       " uses unknown colour key '" + std::string(key) + "'");
      picture.pixels.push_back(*argb);
    }
  }
  return picture;
}

}  // namespace toolbar::pictures
