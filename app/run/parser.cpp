/*
 * Cuts session text at its newlines, lexes each line and checks its command, so that a session is
 * refused as a whole before its lines are handed on. The first fault returns an empty list and
 * sets error with the file and line. As error is left untouched on success, it must be empty on
 * entry, and it tells a bad session from one without commands.
 */
#include "app/run/parser.h"

#include "app/run/commands.h"
#include "app/run/suggest.h"

namespace vantorix::app {

namespace {
std::string checkShape(const SessionLine& line) {
  const auto& w = line.words;
  const Command* c = findCommand(sessionCommands(), w[0].text);
  if (!c) {
    std::vector<std::string> names;
    for (const auto& x : sessionCommands()) names.emplace_back(x.name);
    return "unknown command " + quoteAlways(w[0].text) + didYouMean(w[0].text, names);
  }
  int args = static_cast<int>(w.size()) - 1;
  if (!c->fits(args))
    return quoteAlways(w[0].text) + " takes " + c->wordCount() + " " + (c->most == 1 ? "word" : "words") + ", got " +
           std::to_string(args) + tooManyWords(line, 1, *c);
  // Runs after the count of words was accepted, so a command's own check can rely on it.
  if (c->check)
    if (auto e = c->check(line); !e.empty()) return e;
  // The command word is already matched. The word at realPath is exempt, so it may hold characters
  // the code page lacks.
  for (std::size_t i = 1; i < w.size(); ++i)
    if (!w[i].lacks.empty() && static_cast<int>(i) != c->realPath)
      return "the host's code page (Windows-1252) has no " + quoteAlways(w[i].lacks) + " (in " +
             quoteAlways(w[i].text) + ")";
  return {};
}
}  // namespace

std::vector<SessionLine> parseSession(std::string_view fileName, std::string_view text, std::string& error) {
  std::vector<SessionLine> lines;
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    ++number;
    auto lexed = lexLine(raw);
    auto where = std::string(fileName) + ":" + std::to_string(number) + ": ";
    if (!lexed.error.empty()) {
      error = where + lexed.error;
      return {};
    }
    if (lexed.words.empty()) {
      // A comment line of its own is kept: the transcript tells the story under its headings.
      auto at = raw.find_first_not_of(" \t");
      // The lexer drops comments, so the raw line is searched; a comment after a command is not
      // kept.
      if (at != std::string_view::npos && raw[at] == '#') {
        std::string_view c = raw.substr(at + 1);
        while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
        while (!c.empty() && (c.back() == '\r' || c.back() == ' ')) c.remove_suffix(1);
        if (!c.empty()) lines.push_back(SessionLine{number, {}, std::string(c)});
      }
    } else {
      SessionLine line{number, std::move(lexed.words), {}};
      if (auto e = checkShape(line); !e.empty()) {
        error = where + e;
        return {};
      }
      lines.push_back(std::move(line));
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

std::string checkSession(std::string_view fileName, std::string_view text) {
  std::string error;
  parseSession(fileName, text, error);
  return error;
}

}  // namespace vantorix::app
