/*
 * Turns one session line into words, and writes text back so that it reads as the same word.
 * lexLine first checks that the whole line is UTF-8, then walks it, feeding each byte both to the
 * word's text and to a HostText that builds the host form alongside. The first fault sets error
 * and returns at once, perhaps with earlier words already in the result, so error has to be tested
 * first. The quoting functions share two helpers, which step through host text by bytes and
 * through other text by UTF-8 characters.
 */
#include "app/run/lexer.h"

#include <cstdio>

#include "host/emu/code_page.h"

namespace vantorix::app {

using host::emu::utf8Length;

namespace {
// The value 0 to 15, or -1 for another character, since 0 is itself a digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hexByte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", b);
  return buf;
}

// The host text of a word comes in pieces: what was written, converted, and raw bytes.
class HostText {
 public:
  explicit HostText(Word& w) : w_(w) {}
  void written(char c) { pending_ += c; }
  void raw(char b) {
    // What was written earlier must be converted first to keep the order: in a\xF6b the a goes in,
    // then the byte F6, and the b follows at finish.
    flush();
    w_.host += b;
  }
  void finish() {
    flush();
    // A word that cannot be host text gets an empty host, not the part that converted.
    if (!w_.lacks.empty()) w_.host.clear();
  }

 private:
  void flush() {
    // Bytes are gathered until a raw byte or the end, so a character of several bytes is converted
    // whole. After the first failure nothing more is converted, which keeps lacks at the first
    // missing character.
    if (pending_.empty() || !w_.lacks.empty()) return;
    if (auto text = host::emu::toHostText(pending_, &w_.lacks)) w_.host += *text;
    pending_.clear();
  }
  Word& w_;
  std::string pending_;
};
}  // namespace

LexResult lexLine(std::string_view line) {
  LexResult out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t len = utf8Length(line.substr(i));
    if (!len) {
      std::string escape = hexByte(static_cast<unsigned char>(line[i]));
      // For the byte F6 the escape is \xF6; dropping its backslash and adding a 0 in front gives
      // 0xF6.
      out.error = "byte 0" + escape.substr(1) + " is no UTF-8: a session is UTF-8 text (\"" + escape +
                  "\" in quotes writes that byte of host text)";
      return out;
    }
    i += len;
  }
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Word w;
    HostText host(w);
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash at the very end leaves closed false, so it is reported as an unclosed
          // word.
          if (i >= line.size()) break;
          char e = line[i++];
          char plain = 0;
          switch (e) {
            case '"':
              plain = '"';
              break;
            case '\\':
              plain = '\\';
              break;
            case 'n':
              plain = '\n';
              break;
            case 'r':
              plain = '\r';
              break;
            case 't':
              plain = '\t';
              break;
            case 'x': {
              int hi = i < line.size() ? hexDigit(line[i]) : -1;
              int lo = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
              if (hi < 0 || lo < 0) {
                out.error = "\\x takes two hex digits, one byte of host text: \\xF6";
                return out;
              }
              i += 2;
              char b = static_cast<char>(hi * 16 + lo);
              w.text += b;
              host.raw(b);
              // Continues the loop over the word, past the shared lines below: this byte goes in
              // raw, while the other escapes are converted.
              continue;
            }
            default:
              out.error = std::string("unknown escape \\") + e + " in a quoted word";
              return out;
          }
          w.text += plain;
          host.written(plain);
          continue;
        }
        w.text += d;
        host.written(d);
      }
      if (!closed) {
        out.error = "a quoted word is not closed";
        return out;
      }
      // After the closing quote a blank, a comment or the end may follow; "a"b is refused.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' && line[i] != '\r') {
        out.error = "a quoted word runs into the next one";
        return out;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n' &&
             line[i] != '#') {
        if (line[i] == '"') {
          out.error = "a quote inside a word";
          return out;
        }
        host.written(line[i]);
        w.text += line[i++];
      }
    }
    host.finish();
    out.words.push_back(std::move(w));
  }
  return out;
}

namespace {
// HOST: host text, whose bytes past ASCII stay as they are; otherwise bytes that are no UTF-8
// are written \xNN.
std::string quoted(std::string_view text, bool host) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    std::size_t len = host ? 1 : utf8Length(text.substr(i));
    if (!len) {
      out += hexByte(static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out.append(text.substr(i, len));
    }
    i += len;
  }
  return out + "\"";
}

bool plain(std::string_view text, bool host) {
  // An empty word needs its quotes, or it would vanish when read back. A backslash needs none, as
  // it is an ordinary character outside quotes.
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    std::size_t len = host ? 1 : utf8Length(text.substr(i));
    if (!len || c == ' ' || c == '"' || c == '#' || c == '\t' || c == '\n' || c == '\r') return false;
    i += len;
  }
  return true;
}
}  // namespace

std::string quoteAlways(std::string_view text) { return quoted(text, false); }
std::string quote(std::string_view text) { return plain(text, false) ? std::string(text) : quoted(text, false); }
std::string quoteHostAlways(std::string_view host) { return quoted(host, true); }
std::string quoteHost(std::string_view host) { return plain(host, true) ? std::string(host) : quoted(host, true); }

}  // namespace vantorix::app
