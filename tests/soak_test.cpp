// A simulated day of use: the toolbar docks on every tick and its memory stays flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "session_fixture.h"

namespace vantorix {
namespace {

// The second field of statm counts resident pages, so the page size in KB turns it into KB: 500
// pages of 4096 bytes give 2000.
long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Takes the transcript and keeps nothing, so a day of output cannot itself raise the resident
// memory being measured.
class NullBuffer : public std::streambuf {
 protected:
  // With no put area set, each character lands here; returning it rather than EOF keeps the stream
  // good.
  int overflow(int c) override { return c; }
};

std::string dayOfUse(int hours) {
  std::ostringstream s;
  s << "form \"Form : DAY.FSL\" design\nobject \"Form : DAY.FSL\" a at 100 100 900 300\n"
       "select \"Form : DAY.FSL\" a\nmenu \"100 %\" checked\nopen-toolbar\n";
  // Paired by index with the menu numbers in actions: pressing buttons[i] must send actions[i].
  const char* buttons[] = {"Align Left", "Align Top", "Size - Max Width", "Bring to Front", "Undo"};
  const int actions[] = {7205, 7208, 7220, 7203, 150};
  for (int h = 0; h < hours; ++h) {
    for (int round = 0; round < 20; ++round) {
      s << "tab 2\n";
      for (int i = 0; i < 5; ++i)
        s << "press \"" << buttons[i] << "\"\nexpect sent menu " << actions[i] << " to \"Form : DAY.FSL\"\n";
      s << "tab 4\ntab 1\n";
    }
    // Most of the hour on tab 3, with the zoom caption refreshed every second.
    s << "tab 3\nwait 3000000\ntab 1\nwait 600000\n";
  }
  s << "expect toolbar open\n";
  return s.str();
}

TEST(Soak, ADayOfDockingTicksPressesAndTabChanges) {
  const int hours = 24;
  NullBuffer nothing;
  std::ostream quiet(&nothing);
  std::ostringstream err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &quiet;
  o.err = &err;
  long firstHourKb = 0, peakKb = 0;
  std::int64_t lastTick = 0;
  // Samples memory only after a line that moved the clock, so the presses between waits cost no
  // read of /proc.
  o.afterLine = [&](const app::SessionLine&, host::emu::Host& h) {
    if (h.loop().now() == lastTick) return;
    lastTick = h.loop().now();
    long kb = residentKb();
    // The last sample up to and including 3,600,000 ms stands as the baseline, which leaves
    // first-hour warm-up out of the growth.
    if (h.loop().now() <= 3'600'000) firstHourKb = kb;
    peakKb = std::max(peakKb, kb);
  };
  // Declared outside the block because the recorder is read while the session is alive, and the
  // count is checked after it is gone.
  std::int64_t docks = 0;
  {
    app::Session s("day.session", o);
    int code = s.run(dayOfUse(hours));
    ASSERT_EQ(code, 0) << err.str();
    docks = s.host().recorder().count(host::emu::EffectKind::Dock);
  }
  // Every 300 ms tick docked, and each tab change docked once more.
  EXPECT_GE(docks, hours * 3600 * 1000 / 300);
  std::printf("soak: %d h, %lld docks, resident after the first hour %ld KB, peak %ld KB\n", hours,
              static_cast<long long>(docks), firstHourKb, peakKb);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "resident memory is not measured under AddressSanitizer (its quarantine holds freed memory)";
#else
  EXPECT_LE(peakKb - firstHourKb, 1024) << "resident memory grew after the first hour";
#endif
}

}  // namespace
}  // namespace vantorix
