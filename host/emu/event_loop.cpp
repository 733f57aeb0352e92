/*
 * Keeps a millisecond clock with repeating timers and runs turns of input on top of it. The exec()
 * loop asks the input source for one step at a time until its condition holds. A LiveInput step
 * sleeps until an input is posted or the next timer is due, brings the clock up to real time, then
 * runs at most one input. Only the input queue and the stop flag are under the mutex; the timers
 * are not.
 */
#include "host/emu/event_loop.h"

#include <algorithm>
#include <limits>

namespace host::emu {

namespace {
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// B must not be negative, or the subtraction itself overflows.
std::int64_t plus(std::int64_t a, std::int64_t b) { return a > kForever - b ? kForever : a + b; }
}  // namespace

void EventLoop::setTimer(std::uint32_t window, std::uint32_t node, int ms) {
  killTimer(window, node);
  if (ms <= 0) return;
  // The fresh seq puts a restarted timer behind others due at the same millisecond.
  timers_.push_back({window, node, ms, plus(now_, ms), seq_++});
}

bool EventLoop::killTimer(std::uint32_t window, std::uint32_t node) {
  auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.node == node; });
  return timers_.size() != before;
}

void EventLoop::killTimers(std::uint32_t window) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

bool EventLoop::running(std::uint32_t window, std::uint32_t node) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.window == window && t.node == node; });
}

std::optional<std::int64_t> EventLoop::nextDue() const {
  std::optional<std::int64_t> due;
  for (const auto& t : timers_)
    if (!due || t.due < *due) due = t.due;
  return due;
}

void EventLoop::advance(std::int64_t ms) { advanceTo(plus(now_, std::max<std::int64_t>(ms, 0))); }

void EventLoop::advanceTo(std::int64_t end) {
  end = std::max(end, now_);
  while (true) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->due <= end &&
          (next == timers_.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)))
        next = it;
    if (next == timers_.end()) break;
    now_ = next->due;
    // Rearmed before the callback, so that a kill made there lasts. Counting from the due time
    // keeps the beat: with interval 100 from 0, advanceTo(250) fires at 100 and 200 and leaves 300
    // due.
    next->due = plus(next->due, next->interval);
    std::uint32_t window = next->window, node = next->node;
    fire_(window, node);  // may set or kill timers: NEXT is not used after this
    // A saturated due time no longer moves, so the loop would fire it without end.
    if (now_ == kForever) break;
  }
  now_ = end;
}

void EventLoop::useRealClock() {
  real_ = true;
  // Backdated so that real time carries on from now_: at 500, realNow() starts from 500.
  origin_ = std::chrono::steady_clock::now() - std::chrono::milliseconds(now_);
}

std::int64_t EventLoop::realNow() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now() - origin_).count();
}

std::chrono::steady_clock::time_point EventLoop::deadlineOf(std::int64_t t) const {
  return origin_ + std::chrono::milliseconds(t);
}

bool EventLoop::exec(const std::function<bool()>& done) {
  ++depth_;
  bool ok = true;
  while (!done()) {
    if (!input_ || !input_->step()) {
      ok = false;
      break;
    }
  }
  --depth_;
  return ok;
}

void LiveInput::post(std::function<void()> input) {
  {
    std::lock_guard lock(mutex_);
    inputs_.push_back(std::move(input));
  }
  wake_.notify_one();
}

void LiveInput::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

bool LiveInput::step() {
  std::function<void()> input;
  {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return stopped_ || !inputs_.empty(); };
    if (auto due = loop_.nextDue())
      wake_.wait_until(lock, loop_.deadlineOf(*due), ready);
    else
      wake_.wait(lock, ready);
    // A stop wins over inputs still queued.
    if (stopped_) return false;
    if (!inputs_.empty()) {
      input = std::move(inputs_.front());
      inputs_.pop_front();
    }
  }
  if (advance_)
    advance_(loop_.realNow());
  else
    loop_.advanceTo(loop_.realNow());
  // Run with the mutex released, so an input may itself post or enter a nested exec(). It is empty
  // when a timer deadline ended the wait.
  if (input) input();
  if (afterTurn_) afterTurn_();
  return true;
}

}  // namespace host::emu
