#pragma once
// The desktop's one interpreter: each gesture of the page becomes at most one session line,
// played through the runner's own command table, and the recording is the lines played. Time is
// the loop's: each line is stamped with its turn's time, and a timer turn that prints splits the
// recording's waits, so a replay fires the same timers between the same lines.
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/recorder.h"
#include "app/run/session.h"

namespace vantorix::app {

struct Failure {
  int status;
  std::string reason;
};

class Desk {
 public:
  // SESSION has built the world; its transcript goes to OUT, which the desk drains. WORLD: the
  // lines the session was prepared from, which a recording starts from; EXTRA: lines the
  // recording adds to them after its first (the profile file as the drive held it).
  Desk(Session& session, std::ostringstream& out, std::string world, std::string extra);

  // Plays the opening line, open-toolbar; false with the reason.
  bool open(std::string& why);
  // One gesture of the page. ANSWER is called once with what the page is told: when the line is
  // done, or before the host waits in a nested loop that the line opened (a dialog).
  void take(const nlohmann::json& gesture, const std::function<void(Failure)>& answer);
  // A turn of the loop at NOW: the timers due fire first, in order, each at its deadline.
  void turn(std::int64_t now);
  // A loop is about to take a turn: the gestures whose lines wait in it (a nested loop's) have
  // been played, and what they printed is shown.
  void nested();
  // The recording and its transcript as "Save as session" writes them; false with the reason
  // (a dialog open) and nothing taken.
  bool save(std::string& session, std::string& transcript, std::string& why);

  // The transcript so far, whole, and its last lines for the page.
  const std::string& transcript() const { return transcript_; }
  const std::deque<std::string>& lastLines() const { return lines_; }
  // Why the last line did not play to its end ("" when it did); shown on the page.
  const std::string& notice() const { return notice_; }

 private:
  // The gesture's line, or "" when it plays none; a reason in WHY when it is refused.
  std::string lineOf(const nlohmann::json& g, std::string& why);
  std::string moveLine(host::emu::Point p);
  std::string upLine(host::emu::Point p);
  std::string rightLine(host::emu::Point p);
  std::string dialogLine(host::emu::Window& d, host::emu::Node* hit);
  // NAMED ("press X", "tab 2") when its aim reaches what AT reached, else the point word.
  std::string reaching(const std::string& named, host::emu::Point at, const std::string& pointWord);
  Failure play(const std::string& line);
  void waitTo(std::int64_t t);
  void drain();
  void end(const std::string& why);

  Session& s_;
  host::emu::Host& h_;
  std::ostringstream& out_;
  SessionWriter writer_;
  std::string transcript_;
  std::size_t cut_ = std::string::npos;  // where the recording stopped, in the transcript
  std::deque<std::string> lines_;
  std::string partial_;  // a transcript line not ended yet
  std::string notice_;
  int played_ = 0;
  std::size_t nestedTurns_ = 0;
  std::string extra_;
  // The page's answers for lines still running: told before a nested loop's turn.
  std::vector<std::function<void(Failure)>> waiting_;
  struct Down {
    bool held = false;
    std::uint32_t window = 0;
    host::emu::Point at;
    bool shift = false;
    bool holding = false;  // played as "hold NAME": the up is "release"
  } down_;
  int opened_ = 0;
};

}  // namespace vantorix::app
