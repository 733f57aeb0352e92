#pragma once
// What a person did on the desktop, written as a session that `vantorix run` replays: the world
// it started from, every line the desktop played, the waits between them from the loop's clock,
// and after each line expectations of what it caused.
#include <cstdint>
#include <string>
#include <vector>

#include "host/emu/host.h"

namespace vantorix::app {

class SessionWriter {
 public:
  // WORLD: the session lines that built the desktop, "dialogs stay" and "open-toolbar" among them.
  explicit SessionWriter(std::string world) : world_(std::move(world)) {}

  // An effect as it happens; those an expectation can take are kept for the next flush.
  void effect(const host::emu::Effect& e);
  // Time passes to T on the loop's clock: the waits written, each within the language's limit.
  std::vector<std::int64_t> waitTo(host::emu::Host& host, std::int64_t t);
  // A line played. What the one before caused is written first, as expectations, read from
  // HOST as it stands now.
  void line(host::emu::Host& host, const std::string& text);
  // What the status line reads now, as an expectation (after a press).
  void expectStatus(host::emu::Host& host);

  // A line that turned out not to be played is taken back with the wait before it; what the
  // lines before it caused is written when the mark is taken, and stays.
  struct Mark {
    std::size_t body;
    std::int64_t last;
  };
  Mark mark(host::emu::Host& host) {
    flush(host);
    return {body_.size(), last_};
  }
  void retract(Mark m);

  // The recording stops growing; NOTE (a comment line, or "") says why.
  void end(const std::string& note);
  bool ended() const { return full_; }
  // The comment the recording ended with, without its "# ".
  std::string lastNote() const { return note_; }

  // The session so far.
  std::string text(host::emu::Host& host);

 private:
  void flush(host::emu::Host& host);
  std::string world_;
  std::string body_;
  bool full_ = false;  // the recording stopped growing: a day of pointing must not fill memory
  std::int64_t last_ = 0;
  std::string note_;
  std::vector<host::emu::Effect> pending_;
  std::vector<std::pair<std::string, std::string>> movedObjects_;  // window, object
};

}  // namespace vantorix::app
