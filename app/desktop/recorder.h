#pragma once
// What a person did on the desktop, written as a session that `vantorix run` replays: the world
// it started from, every action and answer stamped with the event loop's clock (the waits
// between them come from the stamps, so timers fire in the same order), and after each action
// expectations of what the person saw.
#include <cstdint>
#include <string>
#include <vector>

#include "host/emu/host.h"

namespace vantorix::app {

class SessionWriter {
 public:
  // WORLD: the session lines that built the desktop; the toolbar is opened after them.
  explicit SessionWriter(std::string world) : world_(std::move(world)) {}

  // An effect as it happens; those an expectation can take are kept for the next flush.
  void effect(const host::emu::Effect& e);
  // A line of the person's, at time T on the event loop's clock. What the last one caused is
  // written first, as expectations, read from HOST as it stands now.
  void action(host::emu::Host& host, std::int64_t t, const std::string& line);
  // What the status line reads now, as an expectation (after a press, where the pointer is on a
  // known object and a replay reads the same).
  void expectStatus(host::emu::Host& host);
  // The session so far.
  std::string text(host::emu::Host& host);

 private:
  void flush(host::emu::Host& host);
  std::string world_;
  std::string body_;
  bool full_ = false;  // the recording stopped growing: a day of pointing must not fill memory
  std::int64_t last_ = 0;
  std::vector<host::emu::Effect> pending_;
  std::vector<std::pair<std::string, std::string>> movedObjects_;  // window, object
};

}  // namespace vantorix::app
