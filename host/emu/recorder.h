#pragma once
// One recorder for everything the modules cause; the transcript and the expectations read it.
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "host/emu/effects.h"

namespace host::emu {

class Recorder {
 public:
  Recorder();
  using Sink = std::function<void(const Effect&)>;
  using Clock = std::function<std::int64_t()>;

  // Where the time of each effect comes from (the host's clock); without one, 0.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // Effects of these kinds wait in a queue until an expectation takes them.
  void setQueuedKinds(std::span<const EffectKind> kinds);
  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
  // Effects are still counted and queued, and go nowhere else (measurements without a transcript).
  void clearSinks() { sinks_.clear(); }
  // Records R at the clock's time.
  void record(EffectRecord r);

  std::deque<Effect>& queue(EffectKind kind) { return queues_[static_cast<std::size_t>(kind)]; }
  std::int64_t count(EffectKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }

 private:
  Clock clock_;
  std::bitset<kEffectKinds> queued_;
  std::vector<Sink> sinks_;
  std::array<std::deque<Effect>, kEffectKinds> queues_;
  std::array<std::int64_t, kEffectKinds> counts_{};
};

}  // namespace host::emu
