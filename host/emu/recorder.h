#pragma once
// One recorder for everything the modules cause; the transcript and the expectations read it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace host::emu {

// A popup's items, each with its check mark.
using MenuItems = std::vector<std::pair<std::string, bool>>;
using FieldValue = std::variant<std::int64_t, std::string, bool, std::vector<std::string>, MenuItems>;

struct Effect {
  std::int64_t t = 0;  // virtual milliseconds
  std::string kind;
  std::vector<std::pair<std::string, FieldValue>> fields;

  const FieldValue* find(std::string_view key) const;
  std::string str(std::string_view key) const;  // text of a field, "" when absent
  std::int64_t num(std::string_view key) const;
  bool flag(std::string_view key) const;
};

class Recorder {
 public:
  using Sink = std::function<void(const Effect&)>;

  // Effects of these kinds wait in a queue until an expectation takes them.
  void setQueuedKinds(std::set<std::string> kinds) { queued_ = std::move(kinds); }
  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
  void record(Effect e);

  std::deque<Effect>& queue(const std::string& kind) { return queues_[kind]; }
  std::int64_t count(const std::string& kind) const;
  const Effect* last(const std::string& kind) const;
  void clearQueues() { queues_.clear(); }

 private:
  std::set<std::string> queued_{"sent", "dialog", "wrote", "opened", "launched", "moved", "group"};
  std::vector<Sink> sinks_;
  std::map<std::string, std::deque<Effect>> queues_;
  std::map<std::string, std::int64_t> counts_;
  std::map<std::string, Effect> last_;
};

}  // namespace host::emu
