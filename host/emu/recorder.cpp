/*
 * Stamps each effect with the clock's time, counts it, shows it to the sinks, and keeps it in its
 * kind's queue when that kind is queued.
 */
#include "host/emu/recorder.h"

namespace host::emu {

namespace {
constexpr EffectKind kQueuedByDefault[] = {EffectKind::Sent,   EffectKind::Dialog,   EffectKind::Wrote,
                                           EffectKind::Opened, EffectKind::Launched, EffectKind::Moved,
                                           EffectKind::Group};
}  // namespace

Recorder::Recorder() { setQueuedKinds(kQueuedByDefault); }

void Recorder::setQueuedKinds(std::span<const EffectKind> kinds) {
  queued_.reset();
  for (EffectKind k : kinds) queued_.set(static_cast<std::size_t>(k));
}

void Recorder::record(EffectRecord r) {
  Effect e{clock_ ? clock_() : 0, std::move(r)};
  auto k = static_cast<std::size_t>(e.kind());
  ++counts_[k];
  for (auto& s : sinks_) s(e);
  // Last, because the move empties the effect that the sinks read above.
  if (queued_.test(k)) queues_[k].push_back(std::move(e));
}

}  // namespace host::emu
