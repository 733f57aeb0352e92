#pragma once
// Splits a session line into words: blanks separate, quotes group, '#' starts a comment.
// Session text is UTF-8; each word also comes as host text (Windows-1252), where it can be.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix::app {

struct Word {
  std::string text;  // as written, escapes resolved (\xNN gives that byte)
  bool quoted = false;
  std::string host;   // as host text: characters in the host's code page, \xNN as it is
  std::string lacks;  // when it cannot be host text: the first character the code page lacks
};

struct LexResult {
  std::vector<Word> words;
  std::string error;  // empty when the line is well formed
};

LexResult lexLine(std::string_view line);

// A word as it would be written in a session, quoted and escaped when needed, so that it reads
// back as TEXT: bytes that are no UTF-8 are written \xNN.
std::string quote(std::string_view text);
std::string quoteAlways(std::string_view text);

// The same for host text in a line that is converted to UTF-8 as a whole (a transcript line, a
// message): bytes past ASCII are left for that conversion.
std::string quoteHost(std::string_view host);
std::string quoteHostAlways(std::string_view host);

}  // namespace vantorix::app
