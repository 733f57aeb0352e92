#pragma once
// A generator of a person's gestures on the desktop, seeded: the same seed and the same screen
// give the same gestures, so a failing walk can be walked again, and shorter.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace vantorix::testing {

using nlohmann::json;

// A place a gesture may aim at: the middle of an object on the screen, and the design window
// it lies in ("" when none).
struct Spot {
  int x, y;
  std::string design;
};

// The generator: the next gesture from what the screen shows now.
class Gestures {
 public:
  explicit Gestures(std::uint64_t seed) : rng_(seed) {}
  // A gesture (or a pair: a press and its release), or a wait in milliseconds.
  struct Next {
    std::vector<json> gestures;
    std::int64_t wait = -1;
  };
  Next next(const std::vector<Spot>& spots, const std::vector<std::string>& windows) {
    auto pick = [&](int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); };
    auto spot = [&]() -> Spot {
      if (spots.empty() || pick(8) == 0) return {pick(12000), pick(9000), ""};
      return spots[pick(static_cast<int>(spots.size()))];
    };
    const int roll = pick(100);
    if (roll < 25) {
      Spot s = spot();
      return {{{{"kind", "move"}, {"x", s.x}, {"y", s.y}}}};
    }
    if (roll < 55) {
      Spot s = spot();
      json down{{"kind", "down"}, {"x", s.x}, {"y", s.y}};
      if (!s.design.empty() && pick(4) == 0) down["shift"] = true;
      return {{{{"kind", "move"}, {"x", s.x}, {"y", s.y}}, down, {{"kind", "up"}, {"x", s.x}, {"y", s.y}}}};
    }
    if (roll < 62) {
      Spot s = spot();
      int dx = pick(1200) - 600, dy = pick(1200) - 600;
      return {{{{"kind", "down"}, {"x", s.x}, {"y", s.y}}, {{"kind", "up"}, {"x", s.x + dx}, {"y", s.y + dy}}}};
    }
    if (roll < 67) {
      Spot s = spot();
      return {{{{"kind", "right"}, {"x", s.x}, {"y", s.y}}}};
    }
    if (roll < 82) return {{}, pick(10) == 0 ? pick(20000) : pick(1500)};
    if (roll < 85) {
      static const char* kWhat[] = {"design-form", "design-report", "run-form", "method-editor"};
      return {{{{"kind", "open"}, {"what", kWhat[pick(4)]}}}};
    }
    if (roll < 90 && !windows.empty()) {
      return {
          {{{"kind", pick(3) == 0 ? "close" : "raise"}, {"window", windows[pick(static_cast<int>(windows.size()))]}}}};
    }
    if (roll < 93) return {{{{"kind", "type"}, {"text", pick(2) ? "Stock" : ""}}}};
    if (roll < 95) return {{{{"kind", "leave"}}}};
    if (roll < 97) return {{{{"kind", "keys"}, {"text", pick(2) ? "%rl" : "%pc"}}}};
    return {{{{"kind", "app-window"},
              {"x", pick(600)},
              {"y", pick(600)},
              {"w", 9000 + pick(3000)},
              {"h", 7000 + pick(2000)}}}};
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace vantorix::testing
