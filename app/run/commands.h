#pragma once
// The session language, each command and each expectation once: its words, how it is played,
// and its line of help. The parser checks lines against these tables, the runner plays them, and
// `vantorix help session` prints them.
#include <span>
#include <string>
#include <string_view>

namespace vantorix::app {

class Session;
struct SessionLine;

struct Command {
  std::string_view name;
  int least = 0;           // words after the name (after "expect NAME" for an expectation)
  int most = 0;            // -1: no limit
  std::string_view words;  // the words as the help writes them: "PATH [TEXT]"
  std::string_view help;
  void (Session::*play)(const SessionLine&) = nullptr;
  // What is wrong with a line's words beyond their number, or "".
  std::string (*check)(const SessionLine&) = nullptr;
  bool world = false;  // builds the world (what the desktop takes from a session's start)
  int realPath = 0;    // the word that names a real file rather than host text; 0: none

  bool fits(int args) const { return args >= least && (most < 0 || args <= most); }
  std::string wordCount() const;  // "1", "2 to 3", "1 or more"
};

std::span<const Command> sessionCommands();
std::span<const Command> sessionExpectations();
const Command* findCommand(std::span<const Command> table, std::string_view name);

// Advice for a line with more words than command C takes, its words counted from FIRST: ""
// when it has not too many.
std::string tooManyWords(const SessionLine& line, std::size_t first, const Command& c);

// The language as `vantorix help session` prints it.
std::string sessionHelp();

}  // namespace vantorix::app
