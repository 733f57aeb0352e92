#pragma once
// The transcript: every effect printed as it happens, as text or as one JSON object a line.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "host/emu/recorder.h"

namespace vantorix::app {

enum class TranscriptFormat { Text, Json };

// E's line in host text, as the host's strings are; Transcript::print says it in UTF-8.
std::string formatText(const host::emu::Effect& e);
std::string formatJson(const host::emu::Effect& e);
std::string jsonString(std::string_view s);
// S with every byte that is not part of a well-formed UTF-8 character as U+FFFD.
std::string wellFormed(std::string_view s);

class Transcript {
 public:
  Transcript(std::ostream& out, TranscriptFormat format) : out_(out), format_(format) {}
  // Prints E; the text form leaves out a dock that leaves the window where it was printed last
  // since the toolbar opened, and a pointer shape that is the one shown already.
  void print(const host::emu::Effect& e);
  // A line of the session's at time T, echoed before its effects: "> press \"Align Left\"" (kind
  // "action" in JSON). TEXT is UTF-8, as the person wrote it.
  void action(std::int64_t t, int line, const std::string& text);
  // A comment line of the session's own (UTF-8): a heading of the story the transcript tells.
  void heading(const std::string& text);
  // A line of the program's own at the end: what held, where the pictures went.
  void note(const std::string& kind, const std::string& text, const std::string& json);

 private:
  std::ostream& out_;
  TranscriptFormat format_;
  std::string lastDock_;
  std::string lastPointer_ = "arrow";  // the host starts with the arrow
  std::map<std::string, std::string> lastLook_;
  bool inHeading_ = false;  // the last line printed was a heading  // a button's caption and label as printed last
};

}  // namespace vantorix::app
