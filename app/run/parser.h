#pragma once
// Parses session text into lines of words and checks each line's command and shape.
#include <string>
#include <string_view>
#include <vector>

#include "app/run/lexer.h"

namespace vantorix::app {

struct SessionLine {
  int number = 0;
  std::vector<Word> words;  // empty for a comment line of its own
  std::string comment;      // such a line's text after "#": a heading of the story
};

// The lines of TEXT that hold a command; on the first bad line, nothing and ERROR set to
// "FILE:LINE: message".
std::vector<SessionLine> parseSession(std::string_view fileName, std::string_view text, std::string& error);

// Parse only: the first syntax error of TEXT, or empty.
std::string checkSession(std::string_view fileName, std::string_view text);

}  // namespace vantorix::app
