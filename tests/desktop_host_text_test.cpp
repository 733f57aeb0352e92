// What the page hands the desktop as host text, and how the desktop ends a recording: text goes
// through the host's code page as a session's does; a host error inside a handler stops the
// recording at its line while the desktop goes on; a recording stops growing at its limit.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "desktop_served.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

using nlohmann::json;
using testing::Served;
namespace fs = std::filesystem;

// The screen point at the middle of the first shown object of window WINDOW (the top dialog when
// "") whose text, access or name is WHAT.
std::optional<std::pair<int, int>> middleOf(const json& scene, const std::string& window, const std::string& what) {
  std::function<std::optional<std::pair<int, int>>(const json&, int, int)> walk =
      [&](const json& n, int x, int y) -> std::optional<std::pair<int, int>> {
    if (!n.value("visible", true)) return std::nullopt;
    x += n.value("x", 0);
    y += n.value("y", 0);
    if (n.value("text", "") == what || n.value("access", "") == what || n.value("name", "") == what)
      return std::pair{x + n.value("w", 0) / 2, y + n.value("h", 0) / 2};
    for (const auto& c : n.value("children", json::array()))
      if (auto p = walk(c, x, y)) return p;
    return std::nullopt;
  };
  const auto& ws = scene["windows"];
  for (auto it = ws.rbegin(); it != ws.rend(); ++it)
    if (window.empty() ? it->contains("dialog") : (*it)["name"] == window)
      return walk((*it)["form"], (*it)["x"].get<int>(), (*it)["y"].get<int>());
  return std::nullopt;
}

// A person at the page: clicks on what a scene shows, waiting a little for it to show.
class Person {
 public:
  explicit Person(Served& d) : d_(d) {}
  bool click(const std::string& window, const std::string& what, const char* button = "left") {
    std::optional<std::pair<int, int>> p;
    for (int i = 0; i < 60 && !p; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p = middleOf(d_.scene(), window, what);
    }
    if (!p) return false;
    auto [x, y] = *p;
    if (std::string_view(button) == "right") return d_.input({{"kind", "right"}, {"x", x}, {"y", y}})->status == 200;
    bool ok = d_.input({{"kind", "move"}, {"x", x}, {"y", y}})->status == 200;
    for (const char* kind : {"down", "up"}) ok = ok && d_.input({{"kind", kind}, {"x", x}, {"y", y}})->status == 200;
    return ok;
  }

 private:
  Served& d_;
};

// "Save as session": the session's text and its transcript, both files then removed.
struct Saved {
  int status = 0;
  std::string body, session, transcript;
};
Saved save(const Served& d) {
  Saved s;
  auto r = d.post("/save", "{}");
  if (!r) return s;
  s.status = r->status;
  s.body = r->body;
  if (r->status != 200) return s;
  json j = json::parse(r->body);
  s.session = j["session"];
  fs::path file = j["path"].get<std::string>(), transcript = fs::path(file).replace_extension(".transcript");
  s.transcript = testing::readAll(transcript);
  fs::remove(file);
  fs::remove(transcript);
  return s;
}

// Text typed into the label prompt is host text in the host's code page, as a session's is: a
// character the code page has is one byte, stored so and shown as typed; one it lacks is refused
// with the character named, and nothing is played or recorded.
TEST(DesktopHostText, TypedTextIsTheHostsCodePageAndACharacterItLacksIsRefused) {
  testing::TempDir drive;
  Served d(0, {}, [&](app::DesktopOptions& o) {
    o.fresh = false;
    o.root = drive.path();
  });
  ASSERT_GT(d.port(), 0) << d.err();
  Person p(d);
  auto prompt = [&](const char* button) {
    ASSERT_TRUE(p.click("VANTORIX", button, "right"));
    ASSERT_TRUE(p.click("", ":WORK:CUSTOMER.FSL"));
    // The page's view follows the host's turns: wait until it shows the prompt.
    for (int i = 0; i < 60 && d.scene()["windows"].back()["dialog"].value("kind", "") != "view"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(d.scene()["windows"].back()["dialog"].value("kind", ""), "view");
  };
  auto type = [&](const std::string& text) { return d.input({{"kind", "type"}, {"text", text}}); };
  ASSERT_TRUE(p.click("VANTORIX", "Tools"));
  prompt("ToolButton1");
  const std::string before = d.scene()["transcript"].dump();
  struct Refused {
    const char* what;
    std::string text, named;
  } refused[] = {{"an emoji", "Smile \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                 {"a letter of another code page", "\xC4\x80\x62\x63", "\xC4\x80"},
                 {"a character past the first that fits", "ok\xE2\x86\x92", "\xE2\x86\x92"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    auto r = type(c.text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    EXPECT_NE(r->body.find(c.named), std::string::npos) << r->body;
    json scene = d.scene();
    EXPECT_EQ(scene["transcript"].dump(), before) << "nothing played";
    EXPECT_EQ(scene["windows"].back()["dialog"].value("kind", ""), "view") << "the prompt is still open";
  }
  // Six characters of two bytes each in UTF-8 are six characters of host text: within the limit.
  const std::string sixA = "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84";
  ASSERT_EQ(type(sixA)->status, 200);
  prompt("ToolButton2");
  ASSERT_EQ(type("\xC3\xA9")->status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));

  // Stored in the code page: one byte a character.
  const std::string ini = testing::readAll(drive.path() / "WINDOWS" / "VANTORIX.INI");
  EXPECT_NE(ini.find("Toollabel1=" + std::string(6, '\xC4')), std::string::npos) << ini;
  EXPECT_NE(ini.find("Toollabel2=\xE9"), std::string::npos) << ini;
  // Shown as typed: the buttons' labels, and the transcript's lines.
  json scene = d.scene();
  EXPECT_TRUE(middleOf(scene, "VANTORIX", sixA)) << scene["transcript"].dump(1);
  EXPECT_TRUE(middleOf(scene, "VANTORIX", "\xC3\xA9")) << scene["transcript"].dump(1);
  Saved s = save(d);
  ASSERT_EQ(s.status, 200) << s.body;
  EXPECT_NE(s.session.find("type \"" + sixA + "\"\n"), std::string::npos) << s.session;
  // What the host wrote is host bytes, which the recording spells as the byte it is.
  EXPECT_NE(s.session.find("expect wrote Toollabel2 \"\\xE9\"\n"), std::string::npos) << s.session;
  EXPECT_NE(s.transcript.find("label ToolButton2 \"\xC3\xA9\""), std::string::npos) << s.transcript;
  for (const auto& c : refused) EXPECT_EQ(s.session.find(c.named), std::string::npos) << "nothing recorded";
  d.stop();  // one host at a time in a process: the bridge talks to the current one
  auto replay = testing::play(s.session);
  EXPECT_EQ(replay.code, 0) << s.session << "\n" << replay.err;
  EXPECT_EQ(replay.out.substr(0, s.transcript.size()), s.transcript);
}

// A host call that fails inside a form's handler stops that line as a run stops it: the desktop
// shows the reason and goes on, and the recording ends at that line, so its replay stops there
// with the same reason and prints the same transcript.
TEST(DesktopRecordingEnds, AHostErrorInAHandlerEndsTheRecordingAtItsLine) {
  testing::TempDir drive, again;
  for (const fs::path& root : {drive.path(), again.path()}) {
    fs::create_directories(root / "MODS");
    fs::copy_file(VTB_FAILING_MODULE, root / "MODS" / "FAILS.FDL");
  }
  fs::create_directories(drive.path() / "WINDOWS");
  std::ofstream(drive.path() / "WINDOWS" / "VANTORIX.INI")
      << "[Tools]\r\nToolcount=1\r\nToolfile1=C:\\MODS\\FAILS.FDL\r\nToollabel1=Fails\r\nTooltype1=FORM\r\n";
  Served d(0, {}, [&](app::DesktopOptions& o) {
    o.fresh = false;
    o.root = drive.path();
  });
  ASSERT_GT(d.port(), 0) << d.err();
  Person p(d);
  ASSERT_TRUE(p.click("VANTORIX", "Tools"));
  ASSERT_TRUE(p.click("VANTORIX", "ToolButton1"));
  ASSERT_TRUE(p.click("Fails", "Fail"));
  json scene = d.scene();
  for (int i = 0; i < 40 && !scene.contains("notice"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    scene = d.scene();  // the page's view follows the host's turns
  }
  EXPECT_EQ(scene.value("notice", ""), "no object Missing") << scene["transcript"].dump(1);
  // The desktop goes on: a later gesture is played and shown.
  ASSERT_TRUE(p.click("VANTORIX", "Design"));
  auto showsDesign = [&] {
    const json now = d.scene();
    for (const auto& l : now["transcript"])
      if (l.get<std::string>().find("> tab-label 3") != std::string::npos) return true;
    return false;
  };
  bool shown = showsDesign();
  for (int i = 0; i < 40 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = showsDesign();
  }
  EXPECT_TRUE(shown) << d.scene()["transcript"].dump(1);

  Saved s = save(d);
  ASSERT_EQ(s.status, 200) << s.body;
  // The recording ends with the line that stopped: nothing after it, the later click neither.
  // The click is "press Fail", or "hold Fail" and its "release" where the form took the down
  // as a held button (which depends on whether the form still waited when the down came).
  auto endsWith = [&](const std::string& last) {
    return s.session.size() >= last.size() && s.session.compare(s.session.size() - last.size(), last.size(), last) == 0;
  };
  const auto hold = s.session.rfind("\nhold Fail\n");
  EXPECT_TRUE(endsWith("\npress Fail\n") || (endsWith("\nrelease\n") && hold != std::string::npos &&
                                             s.session.find("\npress ", hold) == std::string::npos &&
                                             s.session.find("\nhover ", hold) == std::string::npos))
      << s.session;
  EXPECT_EQ(s.transcript.find("tab-label 3"), std::string::npos) << s.transcript;
  d.stop();  // one host at a time in a process: the bridge talks to the current one
  app::SessionOptions options;
  options.root = again.path();
  auto replay = testing::play(s.session, options);
  EXPECT_EQ(replay.code, 2) << replay.err;
  EXPECT_NE(replay.err.find(": no object Missing"), std::string::npos) << replay.err;
  EXPECT_EQ(replay.out.substr(0, s.transcript.size()), s.transcript);
}

// A recording stops growing before it would pass 16 MiB, and says so as its last line; its
// transcript is cut at the same place, while the desktop goes on playing what comes after.
TEST(DesktopRecordingEnds, ARecordingStopsBeforeSixteenMebibytesAndItsTranscriptWithIt) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  // Each gesture is a line of a million characters (no window takes the keys, so no expectation).
  const std::string million(1000000, 'x');
  for (int gestures = 0; gestures < 18; ++gestures)
    ASSERT_EQ(d.input({{"kind", "keys"}, {"text", million}})->status, 200);
  const std::string after(1000, 'y');
  ASSERT_EQ(d.input({{"kind", "keys"}, {"text", after}})->status, 200) << "the desktop goes on";
  Saved s = save(d);
  ASSERT_EQ(s.status, 200) << s.body;
  const std::string note = "# The recording stopped here: it had grown to 16 MiB.\n";
  ASSERT_GE(s.session.size(), note.size());
  EXPECT_EQ(s.session.substr(s.session.size() - note.size()), note);
  // The world and then at most 16 MiB of lines, the note included; all but the line that would
  // have passed the limit, and none after it.
  const std::size_t world = s.session.find("\nkeys ") + 1;
  EXPECT_LE(s.session.size() - world, std::size_t{16} << 20);
  EXPECT_GT(s.session.size() - world, (std::size_t{16} << 20) - million.size() - 1000);
  EXPECT_EQ(s.session.find(after), std::string::npos);
  EXPECT_EQ(s.transcript.find(after), std::string::npos);
  const std::string heading = "## The recording stopped here: it had grown to 16 MiB.\n";
  ASSERT_GE(s.transcript.size(), heading.size());
  EXPECT_EQ(s.transcript.substr(s.transcript.size() - heading.size()), heading);
  d.stop();  // one host at a time in a process: the bridge talks to the current one
  auto replay = testing::play(s.session);
  EXPECT_EQ(replay.code, 0) << replay.err.substr(0, 2000);
  EXPECT_TRUE(replay.out.substr(0, s.transcript.size()) == s.transcript) << "the replay prints the transcript";
}

}  // namespace
}  // namespace vantorix
