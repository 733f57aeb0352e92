/*
 * Converts text between UTF-8 and the one-byte Windows-1252 code page, and checks UTF-8 for
 * well-formedness. utf8Length() is the gate: toHostText() decodes a character only after it has
 * measured a sound length, then looks for the host byte and gives up on the first character
 * without one. fromHostText() goes the other way through the same table and has no failure result.
 * Nothing here keeps state between calls.
 */
#include "host/emu/code_page.h"

#include <array>
#include <cstdint>

namespace host::emu {

namespace {

// What 0x80 to 0x9F stand for; 0 where the code page leaves the byte undefined. 0x00 to 0x7F are
// ASCII and 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

constexpr char32_t kReplacement = 0xFFFD;

unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Writes one to three bytes, which is enough for the Latin-1 bytes and the table's char16_t values
// passed in: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// len must come from utf8Length(). The mask strips the length bits of the first byte, 0x1F, 0x0F
// or 0x07 for two, three or four bytes.
char32_t decode(std::string_view s, std::size_t len) {
  if (len == 1) return at(s, 0);
  char32_t c = at(s, 0) & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) c = c << 6 | (at(s, k) & 0x3F);
  return c;
}

std::optional<char> hostByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // U+0080 to U+009F match no table entry and so have no host byte, while U+20AC sits in slot 0
  // and gives 0x80.
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] && kHigh[i] == c) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

std::size_t utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char c = at(text, 0);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms and F5 upwards lies past U+10FFFF, so they get 0
  // like a stray continuation byte.
  std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (!len || text.size() < len) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((at(text, k) & 0xC0) != 0x80) return 0;
  // The second byte also rules out overlong forms, surrogates and code points past U+10FFFF.
  unsigned char d = at(text, 1);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
    return 0;
  return len;
}

std::optional<std::size_t> firstNonUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII runs are most of any text: skip them a byte at a time without decoding.
    if (at(text, i) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = utf8Length(text.substr(i));
    if (!len) return i;
    i += len;
  }
  return std::nullopt;
}

std::optional<std::string> toHostText(std::string_view utf8, std::string* lacks) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::string_view rest = utf8.substr(i);
    std::size_t len = utf8Length(rest);
    std::optional<char> b = len ? hostByte(decode(rest, len)) : std::nullopt;
    if (!b) {
      if (lacks) *lacks = rest.substr(0, len ? len : 1);
      return std::nullopt;
    }
    out += *b;
    i += len;
  }
  return out;
}

std::string fromHostText(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  for (char ch : host) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out += ch;
    else if (b >= 0xA0)
      appendUtf8(out, b);
    else
      appendUtf8(out, kHigh[b - 0x80] ? kHigh[b - 0x80] : kReplacement);
  }
  return out;
}

}  // namespace host::emu
