#pragma once
// The desktop as the page draws it: every window in screen order with its objects, their places,
// looks and texts, the accessible name of each button, the application window and the transcript.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/emu/host.h"

namespace vantorix::app {

// The scene as JSON. The page draws it as it stands and computes no place of its own. TRANSCRIPT
// is the transcript's last lines (UTF-8); NOTICE why the last line did not play to its end.
std::string sceneJson(const host::emu::Host& host, const std::deque<std::string>& transcript,
                      const std::string& notice = {});

// The scene as the page was last sent it, kept between turns. Each window is kept as a key (its
// values, raw, as bytes) and its JSON: a turn whose keys and top-level values match what is kept
// changed nothing and builds no JSON; a turn that changed something rebuilds only the windows
// whose keys differ.
class SceneTracker {
 public:
  // Takes the scene as it stands; false when nothing in it changed since the last take (the
  // first take always changes it).
  bool take(const host::emu::Host& host, const std::deque<std::string>& transcript, const std::string& notice);
  // The whole scene, exactly as sceneJson writes it.
  const std::string& whole() const { return whole_; }
  // What the last take changed: {"delta":true, "windows":{"ID": window or null, ...}, "order":
  // [ids, topmost first]} and each top-level value that changed; "" after the first take.
  const std::string& delta() const { return delta_; }

 private:
  struct Kept {
    std::string key, json;
    std::uint64_t seen = 0;
  };
  std::unordered_map<std::uint32_t, Kept> windows_;
  std::vector<std::uint32_t> order_, keptOrder_, changed_, removed_;
  std::string key_;  // this turn's key of one window, its buffer kept
  std::uint64_t turn_ = 0;
  std::array<int, 4> app_{};
  std::string pointer_, notice_;
  std::deque<std::string> transcript_;
  std::string appJson_, pointerJson_, linesJson_, noticeJson_;
  std::string whole_, delta_;
};

// How a person and a screen reader call a button: its caption, or a picture-only button's
// status text.
const std::string& accessibleName(const host::emu::Node& n);

}  // namespace vantorix::app
