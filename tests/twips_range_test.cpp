// Places near the ends of the host's range of twips: a change that would take one beyond it is
// refused with its reason, never wrapped round to the other end.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "host/emu/designer.h"
#include "host/emu/host.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

TEST(TwipsRange, MovesBeyondTheHostsRangeAreRefused) {
  struct Case {
    const char* session;
    const char* reason;  // "" when the session passes
  } cases[] = {
      {"form \"Form : A\" design\nobject \"Form : A\" B at 2147483000 100 300 300\nclick-object \"Form : A\" B\n"
       "drag-object \"Form : A\" B 1000 0\n",
       "the drag takes B beyond the host's range of twips"},
      {"form \"Form : A\" design\nobject \"Form : A\" B at -2147483000 100 300 300\nclick-object \"Form : A\" B\n"
       "drag-object \"Form : A\" B -1000 0\n",
       "beyond the host's range"},
      {"form \"Form : A\" design\napp-window 2147483600 0 12000 9000\n", "the application window's move takes"},
      // A window opened on an application window at the end of the range stays at the end.
      {"app-window 2147483600 0 12000 9000\nform \"Form : A\" design\n", ""},
  };
  for (const auto& c : cases) {
    auto r = testing::play(c.session);
    if (*c.reason) {
      EXPECT_EQ(r.code, 2) << c.session << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.session << r.err;
    } else {
      EXPECT_EQ(r.code, 0) << c.session << r.err;
    }
  }
}

TEST(TwipsRange, AGroupWiderThanTheRangeIsRefused) {
  host::emu::Host host;
  host::emu::Window& w = host.openWindow("Form : A", host::emu::WindowKind::Form, host::emu::Mode::Design);
  constexpr auto kMax = std::numeric_limits<host::Twips>::max();
  host.addDesignObject(w, "A", "", {-kMax, 0, 100, 100});
  host.addDesignObject(w, "B", "", {kMax - 100, 0, 100, 100});
  host::emu::selectObjects(w, {"A", "B"});
  EXPECT_EQ(host::emu::groupSelection(host.recorder(), w), "the group would reach beyond the host's range of twips");
  EXPECT_EQ(host.findObject(w, "A")->r.x, -kMax);
}

}  // namespace
}  // namespace vantorix
