#pragma once
// The transcript: every effect printed as it happens, as text or as one JSON object a line.
#include <ostream>
#include <string>

#include "host/emu/recorder.h"

namespace vantorix::app {

enum class TranscriptFormat { Text, Json };

// E's line in host text, as the host's strings are; Transcript::print says it in UTF-8.
std::string formatText(const host::emu::Effect& e);
std::string formatJson(const host::emu::Effect& e);
std::string jsonString(std::string_view s);

class Transcript {
 public:
  Transcript(std::ostream& out, TranscriptFormat format) : out_(out), format_(format) {}
  // Prints E; the text form leaves out a dock that leaves the window where it was printed last
  // since the toolbar opened, and a pointer shape that is the one shown already.
  void print(const host::emu::Effect& e);

 private:
  std::ostream& out_;
  TranscriptFormat format_;
  std::string lastDock_;
  std::string lastPointer_ = "arrow";  // the host starts with the arrow
};

}  // namespace vantorix::app
