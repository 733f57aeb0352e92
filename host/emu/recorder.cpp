#include "host/emu/recorder.h"

namespace host::emu {

const FieldValue* Effect::find(std::string_view key) const {
  for (const auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}

std::string Effect::str(std::string_view key) const {
  const FieldValue* v = find(key);
  if (!v) return {};
  if (auto s = std::get_if<std::string>(v)) return *s;
  if (auto n = std::get_if<std::int64_t>(v)) return std::to_string(*n);
  if (auto b = std::get_if<bool>(v)) return *b ? "true" : "false";
  return {};
}

std::int64_t Effect::num(std::string_view key) const {
  const FieldValue* v = find(key);
  if (auto n = v ? std::get_if<std::int64_t>(v) : nullptr) return *n;
  return 0;
}

bool Effect::flag(std::string_view key) const {
  const FieldValue* v = find(key);
  if (auto b = v ? std::get_if<bool>(v) : nullptr) return *b;
  return false;
}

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

void Recorder::record(Effect e) {
  std::size_t k = e.kind.index();
  ++counts_[k];
  for (auto& s : sinks_) s(e);
  if (queued_.test(k)) queues_[k].push_back(std::move(e));
}

}  // namespace host::emu
