// The recorder's promise as a property: whatever a person does on the desktop, what is saved
// replays with exit 0 and prints the saved transcript before its end lines. Random walks of
// gestures, seeded (the seed is printed on a failure, with the shortest failing prefix), run
// in-process on a virtual clock that the walk advances, as many as a time budget allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/desktop/desk.h"
#include "app/desktop/scene.h"
#include "app/desktop/server.h"
#include "gesture_walk.h"
#include "host/emu/tree.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

using host::emu::Window;
using nlohmann::json;
using testing::Gestures;
using testing::Spot;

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

// What a walk left: the recording and its transcript when it could be saved.
struct Saved {
  bool saved = false;
  std::string why;  // why not
  std::string session, transcript;
  std::string lines;                  // the gestures, for the report
  std::vector<app::Failure> answers;  // what the page was told, gesture by gesture
};

// Where the gestures may aim now: the middle of every shown object, in a fixed order.
std::vector<Spot> spotsOf(const host::emu::Host& h) {
  std::vector<Spot> out;
  for (Window* w : h.desktop().stack()) {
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

std::vector<std::string> windowsOf(const host::emu::Host& h) {
  std::vector<std::string> out;
  for (Window* w : h.desktop().stack())
    if (!w->def && w->kind != host::emu::WindowKind::Dialog) out.push_back(w->name());
  std::sort(out.begin(), out.end());
  return out;
}

// A walk of STEPS steps on the desk, in-process: the walk is the host's input, so the nested
// loops of dialogs take its next gestures as a run's take its next lines. Each step comes from
// SOURCE, given the host as it stands; the walk saves after its last.
class Walk : public host::emu::InputSource {
 public:
  using Source = std::function<Gestures::Next(host::emu::Host&, int step)>;
  Walk(Source source, int steps, std::function<void(const std::filesystem::path& root)> before = {})
      : source_(std::move(source)), steps_(steps), before_(std::move(before)) {}
  Walk(std::uint64_t seed, int steps)
      : Walk([gen = std::make_shared<Gestures>(seed)](host::emu::Host& h,
                                                      int) { return gen->next(spotsOf(h), windowsOf(h)); },
             steps) {}

  // Called after every gesture and wait, and before every turn, as the server publishes.
  void observe(std::function<void(host::emu::Host&, app::Desk&)> f) { observe_ = std::move(f); }

  Saved run() {
    app::SessionOptions o;
    o.addonDir = VTB_ADDON_DIR;
    o.out = &out_;
    o.err = &err_;
    session_ = std::make_unique<app::Session>("desktop", o);
    std::string text = app::desktopOpening();
    std::string why;
    if (!session_->prepare(text, why)) return fail("prepare: " + why);
    if (before_) before_(session_->root());
    desk_ = std::make_unique<app::Desk>(*session_, out_, text, "");
    session_->host().recorder().setQueuedKinds({});
    session_->host().loop().setInput(this);
    if (!desk_->open(why)) return fail("open: " + why);
    try {
      while (step()) {
      }
    } catch (const host::emu::InputEnded&) {
      // The walk ran out inside a nested loop: it was saved, or not, at its end already.
    }
    Saved r = saved_;
    r.lines = log_;
    r.answers = answers_;
    desk_.reset();
    session_.reset();  // one host at a time: the replay's comes next
    return r;
  }

  std::optional<host::emu::DialogAnswer> answerNow(const host::emu::DialogRequest&) override { return std::nullopt; }

  bool step() override {
    desk_->nested();
    if (observe_) observe_(session_->host(), *desk_);
    if (taken_ == steps_) {
      if (!done_) {
        done_ = true;
        saved_.saved = desk_->save(saved_.session, saved_.transcript, saved_.why);
      }
      return false;
    }
    auto& h = session_->host();
    auto n = source_(h, taken_++);
    if (n.wait >= 0) {
      log_ += "wait " + std::to_string(n.wait) + "\n";
      desk_->turn(h.loop().now() + n.wait);
      if (observe_) observe_(h, *desk_);
      return true;
    }
    for (const json& g : n.gestures) {
      log_ += g.dump() + "\n";
      desk_->take(g, [this](app::Failure f) { answers_.push_back(f); });
      if (observe_) observe_(h, *desk_);
    }
    return true;
  }

 private:
  Saved fail(const std::string& why) {
    Saved r;
    r.why = why;
    return r;
  }

  Source source_;
  int steps_;
  int taken_ = 0;
  std::function<void(const std::filesystem::path&)> before_;
  std::function<void(host::emu::Host&, app::Desk&)> observe_;
  bool done_ = false;
  std::ostringstream out_, err_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<app::Desk> desk_;
  Saved saved_;
  std::string log_;
  std::vector<app::Failure> answers_;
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
           s.transcript.substr(from, s.transcript.find('\n', at) - from) +
           "\n  replay: " + replay.out.substr(from, replay.out.find('\n', at) - from);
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
    FAIL() << "walk seed " << walkSeed << " (VTB_WALK_SEED=" << walkSeed << "), its first " << shortest << " steps:\n"
           << shown.lines << "\n"
           << fault << "\nthe session:\n"
           << shown.session;
  }
  std::cout << "[ walks    ] " << walks << " walks, " << saved << " saved, in " << kBudgetSeconds << " s (seed " << seed
            << ")\n";
  EXPECT_GT(saved, 0) << "no walk could be saved";
}

// The page's copy of the scene after DELTA, as the page applies it: a window given replaces its
// copy, null removes it, the order puts them in place, and each top-level value given replaces
// its own (an empty notice is none).
json applied(json scene, const json& delta) {
  std::map<std::string, json> byId;
  for (auto& w : scene["windows"]) byId[std::to_string(w["id"].get<std::uint32_t>())] = w;
  for (const auto& [id, w] : delta["windows"].items()) {
    if (w.is_null())
      byId.erase(id);
    else
      byId[id] = w;
  }
  json windows = json::array();
  const auto& order = delta["order"];
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    windows.push_back(byId.at(std::to_string(it->get<std::uint32_t>())));
  scene["windows"] = windows;
  for (const auto& [k, v] : delta.items())
    if (k != "delta" && k != "windows" && k != "order") scene[k] = v;
  if (scene.contains("notice") && scene["notice"] == "") scene.erase("notice");
  return scene;
}

// The kept scene against a full rebuild at every turn of random walks: a take that says
// nothing changed leaves the scene as it was, and a change's delta, applied to the page's copy,
// gives the scene as it now stands.
TEST(DeskWalk, TheKeptSceneMissesNoChange) {
  std::uint64_t seed = std::random_device{}();
  if (const char* s = std::getenv("VTB_WALK_SEED")) seed = std::strtoull(s, nullptr, 10);
  int still = 0, changed = 0, deltas = 0;
  for (std::uint64_t i = 0; i < 12; ++i) {
    app::SceneTracker kept;
    std::string before;
    std::string fault;
    int at = 0;
    Walk walk(seed + i, kSteps);
    walk.observe([&](host::emu::Host& h, app::Desk& desk) {
      ++at;
      if (!fault.empty()) return;
      std::string now = app::sceneJson(h, desk.lastLines(), desk.notice());
      bool took = kept.take(h, desk.lastLines(), desk.notice());
      if (kept.whole() != now) fault = "the kept scene is not the scene";
      if (!took && now != before) fault = "a change was missed";
      if (took && !before.empty() && !kept.delta().empty() &&
          applied(json::parse(before), json::parse(kept.delta())) != json::parse(now))
        fault = "the delta does not give the scene: " + kept.delta();
      (took ? changed : still)++;
      deltas += took && !kept.delta().empty();
      before = now;
    });
    walk.run();
    ASSERT_EQ(fault, "") << "walk seed " << seed + i << " (VTB_WALK_SEED), turn " << at;
  }
  // The walks reached both ways: turns that changed nothing and changes sent as deltas.
  EXPECT_GT(still, 0);
  EXPECT_GT(deltas, 0);
  EXPECT_GE(changed, deltas);
}

// ---------------------------------------------------------------- walks written out

// Where to click the shown object of window WINDOW ("" for any) whose text, label or name is WHAT.
std::optional<Spot> spotNamed(const host::emu::Host& h, std::string_view window, std::string_view what) {
  for (Window* w : h.desktop().stack()) {
    if (!window.empty() && w->name() != window) continue;
    std::vector<const host::emu::Node*> nodes;
    for (const auto& [id, n] : w->nodes) nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (const auto* n : nodes) {
      bool shown = true;
      for (const auto* p = n; p; p = p->parent) shown = shown && p->visible;
      if (!shown || (n->text != what && n->label != what && n->name != what)) continue;
      // Where a person would aim: the middle of the part that no window above covers.
      if (auto p = h.pointer().aimAt(*w, *n)) return Spot{p->x, p->y, ""};
      auto r = host::emu::absoluteRect(*n);
      return Spot{w->pos.x + r.x + r.w / 2, w->pos.y + r.y + r.h / 2, ""};
    }
  }
  return std::nullopt;
}

using Step = std::function<Gestures::Next(host::emu::Host&)>;

Step clickOn(std::string window, std::string what, const char* kind = "up") {
  return [=](host::emu::Host& h) -> Gestures::Next {
    auto s = spotNamed(h, window, what);
    if (!s) return {{{{"kind", "no such spot: " + what}}}};
    if (std::string_view(kind) == "right") return {{{{"kind", "right"}, {"x", s->x}, {"y", s->y}}}};
    return {{{{"kind", "move"}, {"x", s->x}, {"y", s->y}},
             {{"kind", "down"}, {"x", s->x}, {"y", s->y}},
             {{"kind", "up"}, {"x", s->x}, {"y", s->y}}}};
  };
}
Step gesture(json g) {
  return [g](host::emu::Host&) { return Gestures::Next{{g}}; };
}
Step waiting(std::int64_t ms) {
  return [ms](host::emu::Host&) { return Gestures::Next{{}, ms}; };
}

Saved walk(std::vector<Step> steps, std::function<void(const std::filesystem::path&)> before = {}) {
  int n = static_cast<int>(steps.size());
  return Walk([steps = std::move(steps)](host::emu::Host& h, int i) { return steps[i](h); }, n, std::move(before))
      .run();
}

// A file a person put into the drive by hand, then chose in the file browser, is in the
// recording's world, so the replay finds it.
TEST(DeskWalk, AFilePutIntoTheDriveByHandThenChosenReplays) {
  Saved s =
      walk({clickOn("VANTORIX", "Tools"), clickOn("VANTORIX", "ToolButton1", "right"), waiting(100),
            clickOn("", ":WORK:HAND.FSL"), waiting(100), gesture({{"kind", "type"}, {"text", "Hand"}}), waiting(400)},
           [](const std::filesystem::path& root) { std::ofstream(root / "WORK" / "HAND.FSL") << "by hand\n"; });
  ASSERT_TRUE(s.saved) << s.why << "\n" << s.transcript;
  EXPECT_NE(s.session.find("file \"C:\\\\WORK\\\\HAND.FSL\"\n"), std::string::npos) << s.session;
  EXPECT_NE(s.session.find("browse WORK \"\" HAND.FSL \"*.fsl\"\n"), std::string::npos) << s.session;
  EXPECT_NE(s.session.find("expect wrote Toolfile1 \":WORK:HAND.FSL\"\n"), std::string::npos) << s.session;
  EXPECT_EQ(replayFault(s), "") << s.session;
}

// A wait beyond the language's limit is written as several; a replay waits as long.
TEST(DeskWalk, AWaitBeyondTheLimitIsWrittenAsSeveral) {
  Saved s = walk({clickOn("VANTORIX", "Design"), clickOn("VANTORIX", "Close"), waiting(3000000000),
                  gesture({{"kind", "open"}, {"what", "design-form"}})});
  ASSERT_TRUE(s.saved) << s.why;
  EXPECT_NE(s.session.find("wait 2147483647\nwait "), std::string::npos) << s.session;
  EXPECT_NE(s.session.find("\nform \"Form : NEW1.FSL\" design\n"), std::string::npos) << s.session;
  EXPECT_EQ(replayFault(s), "") << s.session;
}

// A gesture whose line would stop a run is refused and not recorded; one that the played line
// refuses as the host would (a click on a window under a modal box) is recorded.
TEST(DeskWalk, RefusedGesturesAreRecordedOnlyWhereAReplayRefusesThemToo) {
  Saved s = walk({clickOn("VANTORIX", "Design"), clickOn("VANTORIX", "Compile Form"), waiting(50),
                  gesture({{"kind", "close"}, {"window", "Report : SALES.RSL"}}),
                  clickOn("Report : SALES.RSL", "Heading"), clickOn("", "OK"), waiting(300)});
  ASSERT_TRUE(s.saved) << s.why << "\n" << s.transcript;
  bool refused = false;
  for (const auto& a : s.answers)
    refused = refused || (a.status == 400 && a.reason.find("the msgInfo dialog blocks it") != std::string::npos);
  EXPECT_TRUE(refused) << s.lines;
  EXPECT_EQ(s.session.find("close-window"), std::string::npos) << s.session;
  EXPECT_NE(s.session.find("expect dialog msgInfo \"Compile Information\""), std::string::npos) << s.session;
  EXPECT_NE(s.session.find("click-object \"Report : SALES.RSL\" Heading\n"), std::string::npos) << s.session;
  EXPECT_NE(s.transcript.find("refused \"Report : SALES.RSL\""), std::string::npos) << s.transcript;
  EXPECT_EQ(replayFault(s), "") << s.session;
}

}  // namespace
}  // namespace vantorix
