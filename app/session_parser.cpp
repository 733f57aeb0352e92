/*
 * Turns a session's text into numbered lines of words, checking form before anything is played.
 * parseSession cuts the text at newlines, has each piece split by lexLine and passes the words to
 * checkShape, which looks them up in the arity tables and then applies the rules a count cannot
 * express. The first problem ends the parse with a message that starts with the file name and line
 * number.
 */
#include "app/session_parser.h"

#include <span>

namespace vantorix::app {

namespace {
// Arity of every command: the least and the most words after the command (-1: any).
struct Shape {
  std::string_view name;
  int least;
  int most;
};

// clang-format off
constexpr Shape kCommands[] = {
    {"alias", 2, 2},       {"unalias", 1, 1},     {"file", 1, 2},        {"delete", 1, 1},      {"app-window", 4, 4},
    {"form", 2, 2},        {"report", 2, 2},      {"window", 1, 1},      {"raise", 1, 1},
    {"close-window", 1, 1}, {"object", 7, 11},    {"select", 1, -1},     {"menu", 2, 3},
    {"compile-info", 3, 3}, {"fail-write", 1, 1}, {"answer", 1, 1},      {"type", 1, 1},
    {"browse", 1, 4},      {"popup", 1, 1},       {"open-toolbar", 0, 0}, {"close-toolbar", 0, 0},
    {"tab", 1, 1},         {"tab-label", 1, 1},   {"hover", 1, 1},       {"leave", 0, 0},
    {"press", 1, 1},       {"right-click", 1, 1}, {"host-menu", 1, 1},   {"wait", 1, 1},
    {"snapshot", 1, 3},    {"expect", 1, -1},     {"click-object", 2, 3}, {"drag-select", 5, 5},
    {"drag-object", 4, 4},
};

// These counts leave out the expectation's own name too: "expect tab 2" has two words after the
// command but one here.
constexpr Shape kExpectations[] = {
    {"status", 1, 1},   {"tab", 1, 1},      {"visible", 1, 1},   {"hidden", 1, 1},  {"at", 3, 3},
    {"dock", 4, 4},     {"caption", 2, 2},  {"color", 2, 2},     {"timer", 2, 2},   {"toolbar", 1, 1},
    {"window", 2, 2},   {"position", 6, 6}, {"profile", 2, 2},   {"no-profile", 0, 0},
    {"sent", 4, 4},     {"dialog", 3, 3},   {"wrote", 2, 2},     {"opened", 2, 2},  {"launched", 2, 2},
    {"write-failed", 2, 2}, {"open-failed", 2, 2},
    {"none", 1, 1},     {"active", 1, 1},   {"menu", 2, 3},      {"pointer", 1, 1},
};
// clang-format on

const Shape* shapeOf(std::span<const Shape> table, std::string_view name) {
  // Names match exactly, case included; an unknown one gives null, which both callers turn into a
  // message.
  for (const auto& s : table)
    if (s.name == name) return &s;
  return nullptr;
}

// Returns an empty string for a well-formed line. The line must hold at least one word, since w[0]
// is read at once; parseSession skips empty lines first.
std::string checkShape(const SessionLine& line) {
  const auto& w = line.words;
  const Shape* s = shapeOf(kCommands, w[0].text);
  if (!s) return "unknown command \"" + w[0].text + "\"";
  int args = static_cast<int>(w.size()) - 1;
  if (args < s->least || (s->most >= 0 && args > s->most))
    return "\"" + w[0].text + "\" takes " +
           (s->least == s->most ? std::to_string(s->least) : std::to_string(s->least) + " or more") + " words, got " +
           std::to_string(args);
  if (w[0].text == "expect") {
    const Shape* e = shapeOf(kExpectations, w[1].text);
    if (!e) return "unknown expectation \"" + w[1].text + "\"";
    int eargs = args - 1;
    if (eargs < e->least || (e->most >= 0 && eargs > e->most))
      return "\"expect " + w[1].text + "\" takes " +
             (e->least == e->most ? std::to_string(e->least) : std::to_string(e->least) + " to " + std::to_string(e->most)) +
             " words, got " + std::to_string(eargs);
    // The arity of exactly 4 checked above guarantees that w[2] to w[4] exist.
    if (w[1].text == "sent" && (w[4].text != "to" || (w[2].text != "menu" && w[2].text != "keys")))
      return "write \"expect sent menu NUMBER to TARGET\" or \"expect sent keys TEXT to TARGET\"";
  }
  if (w[0].text == "object") {
    const char* form = "write \"object WINDOW NAME [as KIND] [in CONTAINER] at X Y W H\"";
    // Steps over the optional parts to where "at" must stand. With both "as KIND" and "in
    // CONTAINER", i goes 3, 5, 7 and the line must have 12 words; with neither, i stays 3 and it
    // must have 8. The size is compared before w[i] is read, which keeps the index in range.
    std::size_t i = 3;
    if (i < w.size() && w[i].text == "as") i += 2;
    if (i < w.size() && w[i].text == "in") i += 2;
    if (i + 5 != w.size() || w[i].text != "at") return form;
  }
  // The table lets 1 to 4 words through, so 2 and 3 are turned down here, as is a single word
  // other than "cancel".
  if (w[0].text == "browse" && !(w.size() == 5 || (w.size() == 2 && w[1].text == "cancel")))
    return "write \"browse ALIAS PATH FILE FILTERS\" or \"browse cancel\"";
  if ((w[0].text == "form" || w[0].text == "report") && w[2].text != "design" && w[2].text != "run")
    return "the mode is \"design\" or \"run\", not \"" + w[2].text + "\"";
  if (w[0].text == "click-object" && w.size() == 4 && w[3].text != "shift")
    return "write \"click-object WINDOW NAME [shift]\"";
  if (w[0].text == "menu" && w[2].text != "checked" && w[2].text != "unchecked")
    return "a menu choice is \"checked\" or \"unchecked\", not \"" + w[2].text + "\"";
  return {};
}

}  // namespace

std::vector<SessionLine> parseSession(std::string_view fileName, std::string_view text, std::string& error) {
  std::vector<SessionLine> lines;
  int number = 0;
  std::size_t pos = 0;
  // With <=, text that ends in a newline gets one last empty piece, which yields no words and is
  // skipped.
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Counted before blank and comment lines are dropped, so the number is the line's place in the
    // file.
    ++number;
    auto lexed = lexLine(raw);
    auto where = std::string(fileName) + ":" + std::to_string(number) + ": ";
    if (!lexed.error.empty()) {
      // The empty result alone does not mean failure, as a session of comments gives one too.
      // Callers must look at error, which is written only on failure and so should be empty
      // beforehand.
      error = where + lexed.error;
      return {};
    }
    if (!lexed.words.empty()) {
      SessionLine line{number, std::move(lexed.words)};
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
