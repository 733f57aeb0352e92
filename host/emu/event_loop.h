#pragma once
// The host's event loop: a clock, the timers that belong to it, and nested exec() loops that take
// their inputs from an input source: a session on a virtual clock, or a live source that sleeps
// until the next input or timer deadline.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/emu/dialog.h"

namespace host::emu {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The answer a person gives as the dialog opens (one given beforehand), or nothing: the
  // dialog stays open and the inputs that follow run inside it.
  virtual std::optional<DialogAnswer> answerNow(const DialogRequest& request) = 0;
  // Carries out the next input (a loop's turn); false when there is none left.
  virtual bool step() = 0;
};

// Thrown through the modules when the inputs run out while a dialog waits for an answer.
struct InputEnded {
  std::string what;
};

class EventLoop {
 public:
  using Fire = std::function<void(std::uint32_t window, std::uint32_t node)>;
  explicit EventLoop(Fire fire) : fire_(std::move(fire)) {}

  std::int64_t now() const { return now_; }
  void setInput(InputSource* input) { input_ = input; }
  InputSource* input() const { return input_; }

  // Timers: one per object; setting one again restarts it.
  void setTimer(std::uint32_t window, std::uint32_t node, int ms);
  bool killTimer(std::uint32_t window, std::uint32_t node);  // true when one was running
  void killTimers(std::uint32_t window);
  bool running(std::uint32_t window, std::uint32_t node) const;
  std::optional<std::int64_t> nextDue() const;

  // Time passes on the virtual clock; the timers due fire in order. The clock saturates rather
  // than overflow.
  void advance(std::int64_t ms);
  void advanceTo(std::int64_t t);

  // The real clock: now() follows the steady clock from the moment this is called.
  void useRealClock();
  bool realClock() const { return real_; }
  std::int64_t realNow() const;
  std::chrono::steady_clock::time_point deadlineOf(std::int64_t t) const;

  // Runs inputs until DONE holds; false when the input ran out first.
  bool exec(const std::function<bool()>& done);
  int depth() const { return depth_; }

 private:
  struct Timer {
    std::uint32_t window, node;
    int interval;
    std::int64_t due;
    std::uint64_t seq;
  };
  Fire fire_;
  InputSource* input_ = nullptr;
  std::int64_t now_ = 0;
  std::vector<Timer> timers_;
  std::uint64_t seq_ = 0;
  bool real_ = false;
  std::chrono::steady_clock::time_point origin_;
  int depth_ = 0;
};

// Inputs from other threads (the desktop server's), carried out one at a time on the host's
// thread. Between inputs it sleeps until the next one or the next timer deadline.
class LiveInput : public InputSource {
 public:
  explicit LiveInput(EventLoop& loop) : loop_(loop) {}
  void post(std::function<void()> input);  // any thread
  void stop();                             // any thread: step() returns false from now on
  std::optional<DialogAnswer> answerNow(const DialogRequest&) override { return std::nullopt; }
  bool step() override;
  // Called on the host's thread after every turn, in nested loops too (to show what changed).
  void setAfterTurn(std::function<void()> after) { afterTurn_ = std::move(after); }
  // What a turn does with the time before its input, given the clock's reading: by default the
  // timers due fire; the desktop fires them one turn at a time to see which turns print.
  void setAdvance(std::function<void(std::int64_t now)> advance) { advance_ = std::move(advance); }

 private:
  EventLoop& loop_;
  std::function<void()> afterTurn_;
  std::function<void(std::int64_t)> advance_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> inputs_;
  bool stopped_ = false;
};

}  // namespace host::emu
