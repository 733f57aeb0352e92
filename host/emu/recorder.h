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

  // Effects of these kinds wait in a queue until an expectation takes them.
  void setQueuedKinds(std::span<const EffectKind> kinds);
  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
  // Effects are still counted and queued, and go nowhere else (measurements without a transcript).
  void clearSinks() { sinks_.clear(); }
  void record(Effect e);

  std::deque<Effect>& queue(EffectKind kind) { return queues_[static_cast<std::size_t>(kind)]; }
  std::int64_t count(EffectKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }

 private:
  std::bitset<kEffectKinds> queued_;
  std::vector<Sink> sinks_;
  std::array<std::deque<Effect>, kEffectKinds> queues_;
  std::array<std::int64_t, kEffectKinds> counts_{};
};

}  // namespace host::emu
