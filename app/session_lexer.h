#pragma once
// Splits a session line into words: blanks separate, quotes group, '#' starts a comment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorix::app {

struct Word {
  std::string text;
  bool quoted = false;
};

struct LexResult {
  std::vector<Word> words;
  std::string error;  // empty when the line is well formed
};

LexResult lexLine(std::string_view line);

// A word as it would be written in a session: quoted and escaped when needed.
std::string quote(std::string_view text);
std::string quoteAlways(std::string_view text);

}  // namespace vantorix::app
