// The desktop server under a person's pointer: 1,000 moves across the toolbar over loopback,
// each timed from the request going in to its scene taken (and the update sent, where it changed
// something), beside the floor: the same moves handed to a host thread that moves the pointer
// and takes the scene. The moves that change nothing are reported apart. Then the idle server's
// CPU and the memory over 10,000 inputs.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/desktop/channel.h"
#include "app/desktop/desk.h"
#include "app/desktop/scene.h"
#include "app/desktop/server.h"
#include "app/run/session.h"

namespace {

using nlohmann::json;
namespace app = vantorix::app;

constexpr int kMoves = 1000;
constexpr int kRow = 800;  // twips: through the buttons of an expanded toolbar's box

std::vector<int> columns() {
  std::vector<int> xs;
  for (int i = 0; i < kMoves; ++i) xs.push_back(100 + (i * 11700 / kMoves));
  return xs;
}

struct Figures {
  double median, p99;
};
Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {0, 0};
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

long residentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class Served {
 public:
  Served() {
    o_.fresh = true;
    o_.addonDir = VTB_ADDON_DIR;
    o_.out = &out_;
    o_.err = &err_;
    std::promise<std::string> ready;
    auto address = ready.get_future();
    o_.ready = [&ready](const std::string& a) { ready.set_value(a); };
    thread_ = std::thread([this] { app::runDesktop(o_); });
    std::string a = address.get();
    token_ = a.substr(a.find("token=") + 6);
    port_ = std::stoi(a.substr(a.rfind(':') + 1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
  }
  ~Served() {
    client_.reset();
    app::stopDesktop();
    thread_.join();
  }
  bool input(const json& j) {
    auto r = client_->Post("/input", httplib::Headers{{"X-Token", token_}}, j.dump(), "application/json");
    return r && r->status == 200;
  }
  json stats() {
    auto r = client_->Get("/stats?token=" + token_);
    return r ? json::parse(r->body) : json();
  }
  // Tab 2 shows the layout buttons under the row the moves cross.
  void showTabTwo() {
    input({{"kind", "down"}, {"x", 1300}, {"y", 1060}});
    input({{"kind", "up"}, {"x", 1300}, {"y", 1060}});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }

 private:
  app::DesktopOptions o_;
  std::ostringstream out_, err_;
  std::thread thread_;
  std::string token_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// Each move from its request in to its scene taken, as the server stamps them (all, and the
// changes and the moves that changed nothing apart); the client's round trip beside it.
void ServerMove(benchmark::State& state) {
  Served d;
  d.showTabTwo();
  json before = d.stats();
  auto xs = columns();
  std::vector<double> trips;
  for (auto _ : state) {
    for (int x : xs) {
      auto t0 = std::chrono::steady_clock::now();
      d.input({{"kind", "move"}, {"x", x}, {"y", kRow}});
      trips.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  json after = d.stats();
  // Only the moves' own figures: what showing tab 2 took is left out.
  auto since = [&](const char* k) {
    auto all = after[k].get<std::vector<double>>();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(before[k].size()));
    return all;
  };
  std::vector<double> changed = since("latencies"), still = since("still"), every = changed;
  every.insert(every.end(), still.begin(), still.end());
  auto a = figures(every), ch = figures(changed), st = figures(still), c = figures(trips);
  state.counters["server_median_ms"] = a.median;
  state.counters["server_p99_ms"] = a.p99;
  state.counters["changed_median_ms"] = ch.median;
  state.counters["unchanged_median_ms"] = st.median;
  state.counters["unchanged_p99_ms"] = st.p99;
  state.counters["roundtrip_median_ms"] = c.median;
  state.counters["roundtrip_p99_ms"] = c.p99;
  state.counters["updates"] = static_cast<double>(changed.size());
  state.counters["moves"] = static_cast<double>(every.size());
}
BENCHMARK(ServerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: what the server must do for each move and no more, in-process on the same toolbar:
// the hand-off to a host thread, the host event there, and the scene taken (and published where
// it changed), timed from the hand-off to the scene taken.
void ServerMoveFloor(benchmark::State& state) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  o.closeAtEnd = false;
  app::Session session("bench", o);
  session.run("open-toolbar\ntab 2\n");
  auto& h = session.host();
  h.recorder().setQueuedKinds({});
  const std::deque<std::string> lines;
  app::SceneTracker scene;
  app::EventChannel channel(1);
  scene.take(h, lines, "");
  std::mutex m;
  std::condition_variable cv;
  std::optional<host::emu::Point> job;
  bool done = false, stop = false, changedNow = false;
  std::chrono::steady_clock::time_point end;
  std::vector<double> takes;
  std::thread host([&] {
    std::unique_lock lock(m);
    while (true) {
      cv.wait(lock, [&] { return job || stop; });
      if (stop) return;
      h.pointer().pointTo(*job);
      job.reset();
      auto s0 = std::chrono::steady_clock::now();
      changedNow = scene.take(h, lines, "");
      takes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count());
      if (changedNow) channel.publish(scene.whole(), scene.delta());
      end = std::chrono::steady_clock::now();
      done = true;
      cv.notify_all();
    }
  });
  auto xs = columns();
  std::vector<double> every, changed, still;
  for (auto _ : state) {
    for (int x : xs) {
      std::unique_lock lock(m);
      auto t0 = std::chrono::steady_clock::now();
      job = host::emu::Point{x, kRow};
      done = false;
      cv.notify_all();
      cv.wait(lock, [&] { return done; });
      double ms = std::chrono::duration<double, std::milli>(end - t0).count();
      every.push_back(ms);
      (changedNow ? changed : still).push_back(ms);
      out.str("");
    }
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  cv.notify_all();
  host.join();
  auto a = figures(every), ch = figures(changed), st = figures(still);
  state.counters["median_ms"] = a.median;
  state.counters["p99_ms"] = a.p99;
  state.counters["changed_median_ms"] = ch.median;
  state.counters["unchanged_median_ms"] = st.median;
  state.counters["updates"] = static_cast<double>(changed.size());
  state.counters["scene_median_ms"] = figures(takes).median;
}
BENCHMARK(ServerMoveFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

// One move across the Layout tab's buttons, played as the desk plays it (the gesture becomes a
// line that the runner's table plays) beside the same move as a bare host call, as the desktop
// made it before it played lines. Both in-process, on the same toolbar; no scene, no drawing.
void LineVsHostCall(benchmark::State& state) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  app::Session session("bench", o);
  std::string text = app::desktopOpening(), why;
  if (!session.prepare(text, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  app::Desk desk(session, out, text, "");
  auto& h = session.host();
  h.recorder().setQueuedKinds({});
  desk.open(why);
  desk.take({{"kind", "down"}, {"x", 1300}, {"y", 1060}}, [](app::Failure) {});
  desk.take({{"kind", "up"}, {"x", 1300}, {"y", 1060}}, [](app::Failure) {});
  auto xs = columns();
  std::vector<double> played, bare;
  for (auto _ : state) {
    for (int x : xs) {
      // The bare call there and back, then the same move through the desk, which plays a line
      // only where what lies under the point changes.
      const host::emu::Point from = h.pointer().at();
      auto t0 = std::chrono::steady_clock::now();
      h.pointer().pointTo({x, kRow});
      auto t1 = std::chrono::steady_clock::now();
      h.pointer().pointTo(from);
      auto t2 = std::chrono::steady_clock::now();
      desk.take({{"kind", "move"}, {"x", x}, {"y", kRow}}, [](app::Failure) {});
      auto t3 = std::chrono::steady_clock::now();
      if (h.pointer().at().x == x) {  // a line was played: the pointer is where the gesture went
        bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        played.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
      }
      if (out.tellp() > (1 << 20)) out.str("");
    }
  }
  auto p = figures(played), b = figures(bare);
  state.counters["played_median_ms"] = p.median;
  state.counters["host_call_median_ms"] = b.median;
  state.counters["played_over_host_percent"] = b.median > 0 ? (p.median / b.median - 1) * 100 : 0;
  state.counters["lines"] = static_cast<double>(played.size());
}
BENCHMARK(LineVsHostCall)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server idle for ten seconds (its docking timer ticking), and memory over 10,000 inputs.
void IdleAndMemory(benchmark::State& state) {
  Served d;
  d.showTabTwo();
  double idlePercent = 0;
  long before = 0, after = 0;
  for (auto _ : state) {
    double c0 = cpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    idlePercent = (cpuMs() - c0) / 10000.0 * 100.0;
    auto xs = columns();
    for (int i = 0; i < 1000; ++i) d.input({{"kind", "move"}, {"x", xs[i % kMoves]}, {"y", kRow}});
    before = residentKb();
    for (int i = 0; i < 10000; ++i) d.input({{"kind", "move"}, {"x", xs[i % kMoves]}, {"y", kRow}});
    after = residentKb();
  }
  state.counters["idle_cpu_percent"] = idlePercent;
  state.counters["rss_before_kb"] = static_cast<double>(before);
  state.counters["rss_after_10000_kb"] = static_cast<double>(after);
}
BENCHMARK(IdleAndMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
