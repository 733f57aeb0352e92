// The recorder's promise as a property: whatever a person does on the desktop, what is saved
// replays with exit 0 and prints the saved transcript before its end lines. Random walks of
// gestures, seeded (the seed is printed on a failure, with the shortest failing prefix), run
// in-process on a virtual clock that the walk advances, as many as a time budget allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/desktop/desk.h"
#include "app/desktop/server.h"
#include "host/emu/tree.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

using nlohmann::json;
using host::emu::Window;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kBudgetSeconds = 1.0;  // a sanitizer's build runs some ten times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kBudgetSeconds = 1.0;
#else
constexpr double kBudgetSeconds = 3.0;
#endif
#else
constexpr double kBudgetSeconds = 3.0;
#endif
constexpr int kSteps = 40;  // gestures a walk takes at most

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
      return {{{{"kind", pick(3) == 0 ? "close" : "raise"}, {"window", windows[pick(static_cast<int>(windows.size()))]}}}};
    }
    if (roll < 93) return {{{{"kind", "type"}, {"text", pick(2) ? "Stock" : ""}}}};
    if (roll < 95) return {{{{"kind", "leave"}}}};
    if (roll < 97) return {{{{"kind", "keys"}, {"text", pick(2) ? "%rl" : "%pc"}}}};
    return {{{{"kind", "app-window"}, {"x", pick(600)}, {"y", pick(600)}, {"w", 9000 + pick(3000)}, {"h", 7000 + pick(2000)}}}};
  }

 private:
  std::mt19937_64 rng_;
};

// What a walk left: the recording and its transcript when it could be saved.
struct Saved {
  bool saved = false;
  std::string why;  // why not
  std::string session, transcript;
  std::string lines;  // the gestures, for the report
};

// A walk of STEPS gestures on the desk, in-process: the walk is the host's input, so the nested
// loops of dialogs take its next gestures as a run's take its next lines.
class Walk : public host::emu::InputSource {
 public:
  Walk(std::uint64_t seed, int steps) : gen_(seed), left_(steps) {}

  Saved run() {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.out = &out_;
    o.err = &err_;
    session_ = std::make_unique<app::Session>("desktop", o);
    std::string text = app::desktopOpening();
    std::string why;
    if (!session_->prepare(text, why)) return fail("prepare: " + why);
    desk_ = std::make_unique<app::Desk>(*session_, out_, text, "");
    session_->host().recorder().setQueuedKinds({});
    session_->host().setInput(this);
    if (!desk_->open(why)) return fail("open: " + why);
    try {
      while (step()) {
      }
    } catch (const host::emu::InputEnded&) {
      // The walk ran out inside a nested loop: it was saved, or not, at its end already.
    }
    Saved r = saved_;
    r.lines = log_;
    desk_.reset();
    session_.reset();  // one host at a time: the replay's comes next
    return r;
  }

  std::optional<host::emu::DialogAnswer> answerNow(const host::emu::DialogRequest&) override { return std::nullopt; }

  bool step() override {
    desk_->nested();
    if (left_ == 0) {
      if (!done_) {
        done_ = true;
        saved_.saved = desk_->save(saved_.session, saved_.transcript, saved_.why);
      }
      return false;
    }
    --left_;
    auto n = gen_.next(spots(), windows());
    auto& h = session_->host();
    if (n.wait >= 0) {
      log_ += "wait " + std::to_string(n.wait) + "\n";
      desk_->turn(h.now() + n.wait);
      return true;
    }
    for (const json& g : n.gestures) {
      log_ += g.dump() + "\n";
      desk_->take(g, [](app::Failure) {});
    }
    return true;
  }

 private:
  Saved fail(const std::string& why) {
    Saved r;
    r.why = why;
    return r;
  }
  std::vector<Spot> spots() const {
    std::vector<Spot> out;
    for (Window* w : session_->host().desktop().stack()) {
      std::vector<const host::emu::Node*> nodes;
      for (const auto& [id, n] : w->nodes) nodes.push_back(n);
      std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->id < b->id; });
      for (const auto* n : nodes) {
        if (!n->visible) continue;
        auto r = host::emu::absoluteRect(*n);
        out.push_back({w->pos.x + r.x + r.w / 2, w->pos.y + r.y + r.h / 2, w->isDesign() && !w->def ? w->name() : ""});
      }
    }
    return out;
  }
  std::vector<std::string> windows() const {
    std::vector<std::string> out;
    for (Window* w : session_->host().desktop().stack())
      if (!w->def && w->kind != host::emu::WindowKind::Dialog) out.push_back(w->name());
    std::sort(out.begin(), out.end());
    return out;
  }

  Gestures gen_;
  int left_;
  bool done_ = false;
  std::ostringstream out_, err_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<app::Desk> desk_;
  Saved saved_;
  std::string log_;
};

// Why a saved walk does not hold, or "" when it does.
std::string replayFault(const Saved& s) {
  auto replay = testing::play(s.session);
  if (replay.code != 0) return "the replay exits " + std::to_string(replay.code) + ": " + replay.err;
  if (replay.out.compare(0, s.transcript.size(), s.transcript) != 0) {
    std::size_t at = 0;
    while (at < s.transcript.size() && at < replay.out.size() && s.transcript[at] == replay.out[at]) ++at;
    std::size_t from = s.transcript.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return "the replay's transcript parts from the saved one at:\n  saved:  " +
           s.transcript.substr(from, s.transcript.find('\n', at) - from) + "\n  replay: " +
           replay.out.substr(from, replay.out.find('\n', at) - from);
  }
  // After the saved transcript only end lines: no line of the session is played any more.
  std::string rest = replay.out.substr(s.transcript.size());
  if (rest.find("\n> ") != std::string::npos || rest.rfind("> ", 0) == 0) return "the replay plays more: " + rest;
  return {};
}

TEST(DeskProperty, EveryWalkThatCanBeSavedReplaysItsTranscript) {
  std::uint64_t seed = std::random_device{}();
  if (const char* s = std::getenv("VTB_WALK_SEED")) seed = std::strtoull(s, nullptr, 10);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBudgetSeconds);
  int walks = 0, saved = 0;
  for (std::uint64_t i = 0; std::chrono::steady_clock::now() < until; ++i) {
    const std::uint64_t walkSeed = seed + i;
    Saved s = Walk(walkSeed, kSteps).run();
    ++walks;
    if (!s.saved) continue;
    ++saved;
    std::string fault = replayFault(s);
    if (fault.empty()) continue;
    // The shortest prefix of the walk that fails.
    int shortest = kSteps;
    Saved shown = s;
    for (int n = 1; n < kSteps; ++n) {
      Saved p = Walk(walkSeed, n).run();
      if (!p.saved) continue;
      if (std::string f = replayFault(p); !f.empty()) {
        shortest = n;
        shown = p;
        fault = f;
        break;
      }
    }
    FAIL() << "walk seed " << walkSeed << " (VTB_WALK_SEED=" << walkSeed << "), its first " << shortest
           << " steps:\n" << shown.lines << "\n" << fault << "\nthe session:\n" << shown.session;
  }
  std::cout << "[ walks    ] " << walks << " walks, " << saved << " saved, in " << kBudgetSeconds << " s (seed "
            << seed << ")\n";
  EXPECT_GT(saved, 0) << "no walk could be saved";
}

}  // namespace
}  // namespace vantorix
