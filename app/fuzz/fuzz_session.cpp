// Any bytes as a session file: the parser answers with lines or with one error naming a line,
// and never crashes or loops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/run/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto lines = vantorix::app::parseSession("f.session", text, error);
  if (!error.empty()) {
    // An error names the file and a line that exists.
    if (error.rfind("f.session:", 0) != 0) std::abort();
    if (!lines.empty()) std::abort();
    return 0;
  }
  int last = 0;
  for (const auto& line : lines) {
    // A line holds a command, or is a comment of its own kept as a heading.
    if ((line.words.empty() == line.comment.empty()) || line.number <= last) std::abort();
    last = line.number;
    // Every word written back in session form reads as itself.
    for (const auto& w : line.words) {
      auto again = vantorix::app::lexLine("x " + vantorix::app::quote(w.text));
      if (!again.error.empty() || again.words.size() != 2 || again.words[1].text != w.text) std::abort();
    }
  }
  return 0;
}
