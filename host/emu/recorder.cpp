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

void Recorder::record(Effect e) {
  ++counts_[e.kind];
  for (auto& s : sinks_) s(e);
  if (queued_.count(e.kind)) queues_[e.kind].push_back(e);
  last_[e.kind] = std::move(e);
}

std::int64_t Recorder::count(const std::string& kind) const {
  auto it = counts_.find(kind);
  return it == counts_.end() ? 0 : it->second;
}

const Effect* Recorder::last(const std::string& kind) const {
  auto it = last_.find(kind);
  return it == last_.end() ? nullptr : &it->second;
}

}  // namespace host::emu
