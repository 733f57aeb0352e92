/*
 * Cuts one session line into words, and writes words back in the same notation. lexLine stops at
 * the first malformed word and reports it through the result's error, while quoteAlways and quote
 * produce text that lexLine reads back as the same single word.
 */
#include "app/session_lexer.h"

namespace vantorix::app {

LexResult lexLine(std::string_view line) {
  LexResult out;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    // An unquoted word also ends at '#', so a comment needs no blank before it; inside quotes '#'
    // is ordinary text.
    if (c == '#') break;
    Word w;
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
          // A backslash as the last character leaves closed false, so the line is reported as
          // unclosed.
          if (i >= line.size()) break;
          char e = line[i++];
          switch (e) {
            case '"':
              w.text += '"';
              break;
            case '\\':
              w.text += '\\';
              break;
            case 'n':
              w.text += '\n';
              break;
            case 'r':
              w.text += '\r';
              break;
            case 't':
              w.text += '\t';
              break;
            default:
              out.error = std::string("unknown escape \\") + e + " in a quoted word";
              return out;
          }
          continue;
        }
        w.text += d;
      }
      if (!closed) {
        out.error = "a quoted word is not closed";
        return out;
      }
      // Without this check, "a"b would pass as two words with no blank between them.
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
        w.text += line[i++];
      }
    }
    // An empty pair of quotes still adds a word, so it counts as an argument.
    out.words.push_back(std::move(w));
  }
  return out;
}

std::string quoteAlways(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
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
        out += c;
    }
  }
  return out + "\"";
}

std::string quote(std::string_view text) {
  // Empty text needs quotes or it would vanish. A backslash alone does not, since unquoted words
  // take it literally.
  bool plain = !text.empty();
  for (char c : text)
    if (c == ' ' || c == '"' || c == '#' || c == '\t' || c == '\n' || c == '\r') plain = false;
  return plain ? std::string(text) : quoteAlways(text);
}

}  // namespace vantorix::app
