// The live input source on the real clock: it sleeps between inputs and timer deadlines. Timed,
// so it runs on its own, outside the sanitizer build.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "host/emu/host.h"

namespace host::emu {
namespace {

using namespace std::chrono;

// Runs a host on the real clock and measures it from outside: process CPU time for idling,
// steady_clock for a timer, thread ids for a posted input. The fixture switches the loop to the
// real clock and attaches the input source before a test steps it.
nanoseconds cpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec);
}

class Live : public ::testing::Test {
 protected:
  void SetUp() override {
    h.loop().useRealClock();
    h.loop().setInput(&in);
  }
  Host h;
  // Built from h's loop, so it must stay declared after h; it is also destroyed first.
  LiveInput in{h.loop()};
};

TEST_F(Live, TwoIdleSecondsCostUnderTwentyMillisecondsOfCpu) {
  std::thread stopper([this] {
    std::this_thread::sleep_for(seconds(2));
    in.stop();
  });
  auto before = cpuTime();
  int turns = 0;
  while (in.step()) ++turns;
  auto used = cpuTime() - before;
  stopper.join();
  EXPECT_LT(duration_cast<milliseconds>(used).count(), 20);
  EXPECT_EQ(turns, 0) << "the loop woke with nothing to do";
}

TEST_F(Live, ATimerFiresWithinTwentyMillisecondsOfItsDeadline) {
  Window& w = h.openWindow("F", WindowKind::Form, Mode::Run);
  steady_clock::time_point fired{};
  w.page->handlers[static_cast<std::size_t>(EventKind::Timer)] = [&](UIObject, Event&) {
    // The epoch value means "not fired yet", so only the first firing is kept.
    if (fired == steady_clock::time_point{}) fired = steady_clock::now();
  };
  auto start = steady_clock::now();
  h.setTimer(w, *w.page, 300);
  while (fired == steady_clock::time_point{} && in.step()) {
  }
  // Cut to whole milliseconds: 312.9 gives 12 late. A timer that never fired gives a negative
  // number.
  auto late = duration_cast<milliseconds>(fired - start).count() - 300;
  EXPECT_GE(late, 0);
  EXPECT_LT(late, 20);
  EXPECT_GE(h.loop().now(), 300);
}

TEST_F(Live, InputsFromAnotherThreadRunOnTheHostsThread) {
  auto host = std::this_thread::get_id();
  std::thread::id ranOn;
  std::thread poster([&] { in.post([&] { ranOn = std::this_thread::get_id(); }); });
  ASSERT_TRUE(in.step());
  poster.join();
  EXPECT_EQ(ranOn, host);
}

}  // namespace
}  // namespace host::emu
