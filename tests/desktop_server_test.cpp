// The desktop server as a browser and other programs meet it: the token and the Host header,
// inputs that are refused with their reason, the port taken, and a recording that replays.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "app/desktop/channel.h"
#include "desktop_served.h"
#include "gesture_walk.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Served;

// A stream's first message is the whole scene; a stream one version behind gets the change
// alone; one further behind, or after a change that has no delta, gets the whole scene again.
TEST(EventStream, SendsTheChangeOnlyToAStreamThatHasTheSceneBeforeIt) {
  app::EventChannel c(1, std::chrono::milliseconds(1));
  c.publish("whole1");
  std::uint64_t fresh = 0, behind = 0;
  std::string m;
  ASSERT_TRUE(c.next(fresh, m));
  EXPECT_EQ(m, "data: whole1\n\n");
  ASSERT_TRUE(c.next(behind, m));
  c.publish("whole2", "delta2");
  ASSERT_TRUE(c.next(fresh, m));
  EXPECT_EQ(m, "data: delta2\n\n");
  c.publish("whole3", "delta3");
  c.publish("whole4", "delta4");
  ASSERT_TRUE(c.next(behind, m));  // behind sent 1: two versions behind
  EXPECT_EQ(m, "data: whole4\n\n");
  ASSERT_TRUE(c.next(behind, m));  // nothing new: a heartbeat
  EXPECT_EQ(m, ": still here\n\n");
  c.publish("whole5");
  ASSERT_TRUE(c.next(behind, m));
  EXPECT_EQ(m, "data: whole5\n\n");
  std::uint64_t late = 0;
  ASSERT_TRUE(c.next(late, m));
  EXPECT_EQ(m, "data: whole5\n\n");
}

TEST(DesktopServer, OnlyTheTokenAndTheLoopbackNamesGetIn) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  auto c = d.client();
  EXPECT_EQ(c.Get("/scene")->status, 403);
  EXPECT_EQ(c.Get("/scene?token=wrong")->status, 403);
  EXPECT_EQ(c.Post("/input", R"({"kind":"leave"})", "application/json")->status, 403);
  httplib::Headers rebound{{"Host", "attacker.example:" + std::to_string(d.port())}};
  EXPECT_EQ(c.Get(d.path("/scene"), rebound)->status, 403);
  httplib::Headers local{{"Host", "localhost:" + std::to_string(d.port())}};
  EXPECT_EQ(c.Get(d.path("/scene"), local)->status, 200);
  auto page = c.Get(d.path("/"));
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("app.js"), std::string::npos);
  // The page asks for its own files with the token in their address; no cookie stands in for it.
  EXPECT_TRUE(page->get_header_value("Set-Cookie").empty());
  EXPECT_NE(page->body.find("app.js?token=" + d.token()), std::string::npos);
  EXPECT_EQ(c.Get(d.path("/app.js"))->status, 200);
  EXPECT_EQ(c.Get("/app.js")->status, 403);
}

TEST(DesktopServer, BadInputsAreRefusedWithTheirReasonAndChangeNothing) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  json before = d.scene();
  ASSERT_TRUE(before.contains("windows"));
  struct Bad {
    std::string body;
    std::string reason;
  };
  const Bad cases[] = {
      {"not json", "no JSON object"},
      {R"({"x":1})", "no JSON object with a kind"},
      {R"({"kind":"jump"})", "unknown input"},
      // Each field named with what it must be; a number out of range is refused, never wrapped.
      {R"({"kind":"move","x":1})", "y must be a whole number of twips from -1000000 to 1000000"},
      {R"({"kind":"move","x":"1","y":2})", "x must be a whole number of twips"},
      {R"({"kind":"move","x":1.5,"y":2})", "x must be a whole number of twips"},
      {R"({"kind":"down","x":99999999,"y":0})", "x must be a whole number of twips"},
      {R"({"kind":"down","x":18446744073709551615,"y":0})", "x must be a whole number of twips"},
      {R"({"kind":"down","x":-4294967296,"y":0})", "x must be a whole number of twips"},
      {R"({"kind":"down","x":10,"y":10,"shift":1})", "shift must be true or false"},
      {R"({"kind":"up","x":10,"y":10})", "no button went down"},
      {R"({"kind":"raise","window":7})", "window must be a text"},
      {R"({"kind":"open","what":null})", "what must be a text"},
      {R"({"kind":"type"})", "no text prompt is open"},
      // A gesture whose line would stop a run is neither played nor recorded.
      {R"({"kind":"keys","text":""})", "text must hold a key"},
      {R"({"kind":"close","window":"No Such Window"})", "no such window"},
      {R"({"kind":"close","window":"VANTORIX"})", "not closed or raised from here"},
      {R"({"kind":"app-window","x":0,"y":0,"w":10,"h":10})", "w must be a whole number of twips from 600"},
      {R"({"kind":"type","text":"x"})", "no text prompt is open"},
      {R"({"kind":"open","what":"spaceship"})", "design-form"},
      // What the page's keyboard sends: keys the host has, controls the page shows.
      {R"({"kind":"keys","text":"{F13}"})", "the host has no key {F13}"},
      {R"({"kind":"keys","text":"ab%"})", "holds Alt down with no key"},
      {R"({"kind":"keys","text":"50}"})", "typed as {}}"},
      {R"({"kind":"press","name":"No Such Button"})", "no button \"No Such Button\" is shown"},
      {R"({"kind":"press","name":"Info"})", "the button Info is not shown"},  // tab 3 is not shown
      {R"({"kind":"press"})", "name must be a text"},
      {R"({"kind":"tab","n":9})", "n must be a tab's number, 1 to 4"},
      {R"({"kind":"open-toolbar"})", "the toolbar is open already"},
  };
  for (const auto& c : cases) {
    auto r = d.post("/input", c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 400) << c.body;
    EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.body << ": " << r->body;
  }
  json after = d.scene();
  EXPECT_EQ(after["windows"], before["windows"]);
  EXPECT_EQ(after["app"], before["app"]);
}

// A person's inputs reach the host one at a time, whichever thread they came on, and two pages
// see the same desktop.
TEST(DesktopServer, InputsFromManyThreadsMoveOneDesktop) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) d.input({{"kind", "move"}, {"x", 100 + 40 * i + t}, {"y", 1100}});
    });
  for (auto& s : senders) s.join();
  ASSERT_EQ(d.input({{"kind", "app-window"}, {"x", 300}, {"y", 0}, {"w", 12000}, {"h", 9000}})->status, 200);
  auto toolbarX = [&] {
    json scene = d.scene();
    for (const auto& w : scene["windows"])
      if (w["name"] == "VANTORIX") return w["x"].get<int>();
    return -1;
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (toolbarX() != 360 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(toolbarX(), 360) << "the toolbar docks to the moved application window";
  // The status line shows where the last of the moves left the pointer, whichever thread sent it.
  httplib::Client other = d.client();
  auto seen = other.Get(d.path("/scene"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(json::parse(seen->body)["app"]["x"], 300) << "a second page sees the same desktop";
}

// The middle of the first visible object of window NAME that PRED picks, in screen twips.
bool centreOf(const json& scene, const std::string& name, const std::function<bool(const json&)>& pred, int& x,
              int& y) {
  std::function<bool(const json&, int, int)> walk = [&](const json& n, int ox, int oy) {
    if (!n.value("visible", true)) return false;
    ox += n["x"].get<int>();
    oy += n["y"].get<int>();
    if (pred(n)) {
      x = ox + n["w"].get<int>() / 2;
      y = oy + n["h"].get<int>() / 2;
      return true;
    }
    if (n.contains("children"))
      for (const auto& c : n["children"])
        if (walk(c, ox, oy)) return true;
    return false;
  };
  for (const auto& w : scene["windows"])
    if (w["name"] == name && walk(w["form"], w["x"].get<int>(), w["y"].get<int>())) return true;
  return false;
}

// The page's own views: a window drawn at a whole-number scale, and the text of the document
// Write was started on; neither is recorded.
TEST(DesktopServer, DrawsWindowsAndGivesTheDocumentWriteShows) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  json s = d.scene();
  int toolbarId = -1, toolbarW = 0, toolbarH = 0;
  for (const auto& w : s["windows"])
    if (w["name"] == "VANTORIX") {
      toolbarId = w["id"];
      toolbarW = w["w"];
      toolbarH = w["h"];
    }
  ASSERT_GE(toolbarId, 0);
  auto pngSize = [](const std::string& png) {
    // The IHDR chunk: width and height, big-endian, after the signature and the chunk's head.
    auto u32 = [&](std::size_t at) {
      return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 |
                              static_cast<unsigned char>(png[at + 1]) << 16 |
                              static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    return png.size() > 24 && png.compare(1, 3, "PNG") == 0 ? std::pair{u32(16), u32(20)} : std::pair{-1, -1};
  };
  for (const std::string& which : {std::to_string(toolbarId), std::string("VANTORIX")})
    for (int scale : {1, 3}) {
      auto r = d.client().Get(d.path("/drawing?window=" + which + "&scale=" + std::to_string(scale)));
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 200) << which << ": " << r->body;
      EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
      EXPECT_EQ(pngSize(r->body), (std::pair{(toolbarW * scale + 14) / 15, (toolbarH * scale + 14) / 15})) << which;
    }
  const std::pair<std::string, int> bad[] = {
      {"/drawing?window=VANTORIX&scale=0", 400},           {"/drawing?window=VANTORIX&scale=17", 400},
      {"/drawing?window=VANTORIX&scale=2x", 400},          {"/drawing?scale=2", 400},
      {"/drawing?window=No%20Such%20Window&scale=1", 404}, {"/drawing?window=99999&scale=1", 404}};
  for (const auto& [path, status] : bad) {
    auto r = d.client().Get(d.path(path));
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, status) << path << ": " << r->body;
  }

  auto before = d.client().Get(d.path("/document"));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 404) << "Write has shown nothing yet";
  // Tab 3, Info, then View Readme in the about box.
  auto click = [&](const std::string& window, const std::function<bool(const json&)>& pred) {
    int x = 0, y = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!centreOf(d.scene(), window, pred, x, y) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(centreOf(d.scene(), window, pred, x, y)) << "nothing to press in " << window;
    ASSERT_EQ(d.input({{"kind", "move"}, {"x", x}, {"y", y}})->status, 200);
    for (const char* kind : {"down", "up"}) ASSERT_EQ(d.input({{"kind", kind}, {"x", x}, {"y", y}})->status, 200);
  };
  click("VANTORIX", [](const json& n) { return n.value("text", "") == "Design"; });
  click("VANTORIX", [](const json& n) { return n.value("access", "") == "Info"; });
  click("About", [](const json& n) { return n.value("access", "") == "View Readme"; });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  auto doc = d.client().Get(d.path("/document"));
  while (doc && doc->status == 404 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    doc = d.client().Get(d.path("/document"));
  }
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->status, 200) << doc->body;
  EXPECT_EQ(doc->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  std::ifstream in(fs::path(VTB_SOURCE_DIR) / "about" / "readme.txt", std::ios::binary);
  std::string readme{std::istreambuf_iterator<char>(in), {}};
  auto normal = [](std::string t) {
    std::erase(t, '\r');
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
  };
  ASSERT_FALSE(readme.empty());
  EXPECT_EQ(normal(doc->body), normal(readme));
  // The transcript says Write was launched, and nothing of what the page read.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  std::string transcript;
  json last = d.scene();
  for (const auto& l : last["transcript"]) transcript += l.get<std::string>() + "\n";
  EXPECT_NE(transcript.find("launched write"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("drawing"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("document"), std::string::npos) << transcript;
}

// At 200 % a press reaches the object the picture shows there, and the session speaks of the
// form's own twips; a press on the caption raises the window.
TEST(DesktopServer, ADesignWindowsZoomGuidesThePointerAndItsCaptionRaisesIt) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  auto press = [&](int x, int y, int dx = 0) {
    ASSERT_EQ(d.input({{"kind", "move"}, {"x", x}, {"y", y}})->status, 200);
    ASSERT_EQ(d.input({{"kind", "down"}, {"x", x}, {"y", y}})->status, 200);
    ASSERT_EQ(d.input({{"kind", "up"}, {"x", x + dx}, {"y", y}})->status, 200);
  };
  auto click = [&](const std::string& window, const std::function<bool(const json&)>& pred) {
    int x = 0, y = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!centreOf(d.scene(), window, pred, x, y) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(centreOf(d.scene(), window, pred, x, y)) << "nothing to press in " << window;
    press(x, y);
  };
  const std::string form = "Form : ORDERS.FSL";
  click("VANTORIX", [](const json& n) { return n.value("text", "") == "Design"; });
  click("VANTORIX", [](const json& n) { return n.value("name", "") == "ZoomButton"; });
  click("popup", [](const json& n) { return n.value("access", "") == "200 %"; });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  json s = d.scene();
  int wx = 0, wy = 0, cx = 0, cy = 0;
  for (const auto& w : s["windows"])
    if (w["name"] == form) {
      wx = w["x"];
      wy = w["y"];
      // The scene tells the page the zoom and what the window's drawing covers.
      EXPECT_EQ(w.value("zoom", 100), 200);
      EXPECT_EQ(w["outer"],
                (json{{"x", wx - 15}, {"y", wy - 285}, {"w", w["w"].get<int>() + 30}, {"h", w["h"].get<int>() + 300}}));
    }
  ASSERT_TRUE(centreOf(
      s, form, [](const json& n) { return n.value("name", "") == "Customer"; }, cx, cy));
  // Where the picture shows Customer's middle at 200 %: twice as far from the window's corner.
  int zx = wx + 2 * (cx - wx), zy = wy + 2 * (cy - wy);
  press(zx, zy);
  press(zx, zy, 600);          // 600 twips on the screen are 300 of the form
  press(wx + 1000, wy - 100);  // the caption
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto saved = d.post("/save", "{}");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  json j = json::parse(saved->body);
  std::string text = j["session"];
  fs::remove(j["path"].get<std::string>());
  EXPECT_NE(text.find("popup \"200 %\""), std::string::npos) << text;
  EXPECT_NE(text.find("click-object \"" + form + "\" Customer\n"), std::string::npos) << text;
  EXPECT_NE(text.find("drag-object \"" + form + "\" Customer 300 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("raise \"" + form + "\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("select \"" + form + "\""), std::string::npos) << "the caption selects nothing\n" << text;
}

TEST(DesktopServer, APortThatIsTakenIsAClearErrorWithExitTwo) {
  Served first;
  ASSERT_GT(first.port(), 0) << first.err();
  app::DesktopOptions o;
  o.fresh = true;
  o.port = first.port();
  o.addonDir = VTB_ADDON_DIR;
  std::ostringstream out, err;
  o.out = &out;
  o.err = &err;
  EXPECT_EQ(app::runDesktop(o), 2);
  EXPECT_NE(err.str().find("is the port taken?"), std::string::npos) << err.str();
}

TEST(DesktopServer, WhatWasDoneIsSavedAsASessionThatReplays) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(350)); };
  // Tab 3, then the Save button of the form on top.
  json s = d.scene();
  const json* toolbar = nullptr;
  for (const auto& w : s["windows"])
    if (w["name"] == "VANTORIX") toolbar = &w;
  ASSERT_NE(toolbar, nullptr);
  // The third tab's label, in the screen's twips: the window, then each container on the way.
  std::function<bool(const json&, int, int, const std::function<bool(const json&)>&, int&, int&)> at =
      [&](const json& n, int x, int y, const std::function<bool(const json&)>& pred, int& ox, int& oy) {
        x += n["x"].get<int>();
        y += n["y"].get<int>();
        if (pred(n) && n.value("visible", true)) {
          ox = x + n["w"].get<int>() / 2;
          oy = y + n["h"].get<int>() / 2;
          return true;
        }
        if (n.contains("children"))
          for (const auto& c : n["children"])
            if (at(c, x, y, pred, ox, oy)) return true;
        return false;
      };
  int x = 0, y = 0;
  ASSERT_TRUE(at((*toolbar)["form"], (*toolbar)["x"].get<int>(), (*toolbar)["y"].get<int>(),
                 [](const json& n) { return n.value("text", "") == "Design"; }, x, y));
  for (const char* kind : {"down", "up"}) ASSERT_EQ(d.input({{"kind", kind}, {"x", x}, {"y", y}})->status, 200);
  wait();
  json now = d.scene();
  for (const auto& w : now["windows"])
    if (w["name"] == "VANTORIX") s = w;
  ASSERT_TRUE(at(
      s["form"], s["x"].get<int>(), s["y"].get<int>(),
      [](const json& n) { return n.value("access", "") == "Save Form/Report"; }, x, y));
  ASSERT_EQ(d.input({{"kind", "move"}, {"x", x}, {"y", y}})->status, 200);
  for (const char* kind : {"down", "up"}) ASSERT_EQ(d.input({{"kind", kind}, {"x", x}, {"y", y}})->status, 200);
  wait();
  auto saved = d.post("/save", "{}");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  json j = json::parse(saved->body);
  std::string text = j["session"];
  fs::remove(j["path"].get<std::string>());
  EXPECT_NE(text.find("tab-label 3\n"), std::string::npos) << text;
  // The button held down, then let go over it: the press that sends.
  EXPECT_NE(text.find("hold \"Save Form/Report\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("release\n"), std::string::npos) << text;
  EXPECT_NE(text.find("expect sent keys \"%fs\" to \"Form : ORDERS.FSL\""), std::string::npos) << text;
  // One host at a time in a process: the bridge talks to the current one.
  d.stop();
  auto replay = testing::play(text);
  EXPECT_EQ(replay.code, 0) << text << "\n" << replay.err;
}

// ---------------------------------------------------------------- what a person did replays

// The screen point at the middle of the first shown object of window WINDOW that PRED takes.
std::optional<std::pair<int, int>> middleOf(const json& scene, std::string_view window,
                                            const std::function<bool(const json&)>& pred) {
  std::function<std::optional<std::pair<int, int>>(const json&, int, int)> walk =
      [&](const json& n, int x, int y) -> std::optional<std::pair<int, int>> {
    if (!n.value("visible", true)) return std::nullopt;
    x += n.value("x", 0);
    y += n.value("y", 0);
    if (pred(n)) return std::pair{x + n.value("w", 0) / 2, y + n.value("h", 0) / 2};
    if (n.contains("children"))
      for (const auto& c : n["children"])
        if (auto p = walk(c, x, y)) return p;
    return std::nullopt;
  };
  for (const auto& w : scene["windows"])
    if (w["name"] == window) return walk(w["form"], w["x"].get<int>(), w["y"].get<int>());
  return std::nullopt;
}

std::function<bool(const json&)> named(std::string text) {
  return [text](const json& n) { return n.value("access", "") == text || n.value("text", "") == text; };
}

// A point of window WINDOW's page that no window above covers and no object of it holds.
std::optional<std::pair<int, int>> emptyPage(const json& scene, std::string_view window) {
  const auto& ws = scene["windows"];
  auto inside = [](const json& r, int x, int y, int ox = 0, int oy = 0) {
    int rx = ox + r.value("x", 0), ry = oy + r.value("y", 0);
    return x >= rx && y >= ry && x < rx + r.value("w", 0) && y < ry + r.value("h", 0);
  };
  for (std::size_t i = 0; i < ws.size(); ++i) {
    if (ws[i]["name"] != window) continue;
    const json& w = ws[i];
    int x0 = w["x"], y0 = w["y"];
    for (int y = y0 + w["h"].get<int>() - 150; y > y0 + 150; y -= 120)
      for (int x = x0 + w["w"].get<int>() - 150; x > x0 + 150; x -= 120) {
        bool covered = false;
        for (std::size_t k = i + 1; k < ws.size(); ++k) covered = covered || inside(ws[k], x, y);
        // The form holds the page, and the page the design objects.
        const json& form = w["form"];
        for (const auto& page : form.value("children", json::array()))
          for (const auto& c : page.value("children", json::array()))
            covered = covered || inside(c, x, y, x0 + form.value("x", 0) + page.value("x", 0),
                                        y0 + form.value("y", 0) + page.value("y", 0));
        if (!covered) return std::pair{x, y};
      }
  }
  return std::nullopt;
}

// A desktop that a test drives as a person would, then saves and replays.
class Person {
 public:
  Person() { EXPECT_GT(d_.port(), 0) << d_.err(); }
  Served& desk() { return d_; }
  // A click (its press and release) at the middle of what PRED takes in WINDOW.
  void click(std::string_view window, const std::function<bool(const json&)>& pred) {
    settle();
    // What an earlier gesture showed may reach the scene a little later on a slow machine.
    auto p = middleOf(d_.scene(), window, pred);
    for (int i = 0; !p && i < 60; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p = middleOf(d_.scene(), window, pred);
    }
    ASSERT_TRUE(p) << "nothing to click in " << window;
    at(p->first, p->second);
  }
  void at(int x, int y) {
    ASSERT_EQ(d_.input({{"kind", "move"}, {"x", x}, {"y", y}})->status, 200);
    for (const char* kind : {"down", "up"})
      ASSERT_EQ(d_.input({{"kind", kind}, {"x", x}, {"y", y}})->status, 200) << kind << " " << x << " " << y;
  }
  void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
  // The scene once a dialog shows on top, or as it stands after two seconds.
  json withDialog() {
    json scene;
    for (int i = 0; i < 40; ++i) {
      scene = d_.scene();
      if (!scene["windows"].empty() && scene["windows"].back().contains("dialog")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return scene;
  }
  // Saves; the session's text, and the transcript written beside it ("" when none was).
  httplib::Result save() { return d_.post("/save", "{}"); }
  void savedReplays(std::string mustHold) {
    settle();
    auto saved = save();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    json j = json::parse(saved->body);
    std::string text = j["session"];
    fs::path transcriptPath = fs::path(j["path"].get<std::string>()).replace_extension(".transcript");
    std::ifstream in(transcriptPath, std::ios::binary);
    std::string transcript((std::istreambuf_iterator<char>(in)), {});
    fs::remove(j["path"].get<std::string>());
    fs::remove(transcriptPath);
    EXPECT_NE(text.find(mustHold), std::string::npos) << text;
    d_.stop();  // one host at a time in a process: the bridge talks to the current one
    auto replay = testing::play(text);
    EXPECT_EQ(replay.code, 0) << text << "\n" << replay.err << "\n" << replay.out;
    EXPECT_EQ(replay.out.substr(0, transcript.size()), transcript) << text;
  }

 private:
  Served d_;
};

// A click on the empty part of a design page activates that window, so the layout press that
// follows goes to it.
TEST(DesktopRecording, AClickOnAnEmptyPageThenALayoutPressReplays) {
  Person p;
  auto empty = emptyPage(p.desk().scene(), "Report : SALES.RSL");
  ASSERT_TRUE(empty);
  p.at(empty->first, empty->second);
  p.click("VANTORIX", named("Layout"));
  p.click("VANTORIX", named("Align Left"));
  p.savedReplays("click-page \"Report : SALES.RSL\"");
}

// An information box stays up until its OK is pressed, in the replay too.
TEST(DesktopRecording, AnInformationBoxClosedWithOkReplays) {
  Person p;
  p.click("VANTORIX", named("Design"));
  p.click("VANTORIX", named("Compile Form"));
  json scene = p.withDialog();
  std::string box;
  for (const auto& w : scene["windows"])
    if (w.contains("dialog")) box = w["name"];
  ASSERT_EQ(scene["windows"].back().value("dialog", json::object()).value("kind", ""), "msgInfo")
      << scene["transcript"].dump();
  p.click(box, named("OK"));
  p.savedReplays("dialogs stay\n");
}

// After a window opened from the side panel, a click on another window's page activates that
// one: the press that follows is sent to it.
TEST(DesktopRecording, ClicksAfterAWindowOpenedFromThePanelReplay) {
  Person p;
  ASSERT_EQ(p.desk().input({{"kind", "open"}, {"what", "method-editor"}})->status, 200);
  p.settle();
  auto empty = emptyPage(p.desk().scene(), "Form : ORDERS.FSL");
  ASSERT_TRUE(empty);
  p.at(empty->first, empty->second);
  p.click("VANTORIX", named("Layout"));
  p.click("VANTORIX", named("Size - Min Height"));
  p.savedReplays("expect sent menu 7218 to \"Form : ORDERS.FSL\"");
}

// A press on a toolbar button is held down (pushed in) until its release, and fires only where
// the release is over it: let go elsewhere, nothing is sent; from the keyboard, a press by name.
TEST(DesktopRecording, AHeldButtonFiresOnlyWhenReleasedOverIt) {
  Person p;
  p.click("VANTORIX", named("Layout"));
  p.settle();
  auto align = middleOf(p.desk().scene(), "VANTORIX", named("Align Left"));
  ASSERT_TRUE(align);
  auto empty = emptyPage(p.desk().scene(), "Form : ORDERS.FSL");
  ASSERT_TRUE(empty);
  auto in = [&](const json& g) { return p.desk().input(g)->status; };
  ASSERT_EQ(in({{"kind", "move"}, {"x", align->first}, {"y", align->second}}), 200);
  ASSERT_EQ(in({{"kind", "down"}, {"x", align->first}, {"y", align->second}}), 200);
  p.settle();
  auto held = middleOf(p.desk().scene(), "VANTORIX", [](const json& n) { return n.value("pushed", false); });
  EXPECT_TRUE(held) << "the held button is drawn pushed in";
  ASSERT_EQ(in({{"kind", "move"}, {"x", empty->first}, {"y", empty->second}}), 200);
  ASSERT_EQ(in({{"kind", "up"}, {"x", empty->first}, {"y", empty->second}}), 200);
  p.settle();
  std::string shown = p.desk().scene()["transcript"].dump();
  EXPECT_NE(shown.find("> hold \\\"Align Left\\\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("> release"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("sent menu"), std::string::npos) << "released off the button: " << shown;
  ASSERT_EQ(in({{"kind", "press"}, {"name", "Align Right"}}), 200);
  p.savedReplays("release\nwait");
}

// Cancel at the label prompt ends the definition: nothing is written, and the replay agrees.
TEST(DesktopRecording, CancelAtTheLabelPromptWritesNothing) {
  Person p;
  ASSERT_EQ(p.desk().input({{"kind", "tab"}, {"n", 4}})->status, 200);
  p.settle();
  auto tool =
      middleOf(p.desk().scene(), "VANTORIX", [](const json& n) { return n.value("name", "") == "ToolButton2"; });
  ASSERT_TRUE(tool);
  ASSERT_EQ(p.desk().input({{"kind", "right"}, {"x", tool->first}, {"y", tool->second}})->status, 200);
  p.withDialog();
  ASSERT_EQ(p.desk().input({{"kind", "press"}, {"name", ":WORK:ORDERS.FSL"}})->status, 200);
  json prompt;
  for (int i = 0; i < 40; ++i, p.settle())
    if ((prompt = p.withDialog())["windows"].back()["dialog"].value("kind", "") == "view") break;
  ASSERT_EQ(prompt["windows"].back()["dialog"].value("kind", ""), "view") << prompt["transcript"].dump();
  ASSERT_EQ(p.desk().input({{"kind", "press"}, {"name", "Cancel"}})->status, 200);
  // Shown closed without another gesture to wake the page (no timer runs on tab 4).
  json after;
  for (int i = 0; i < 40; ++i, p.settle())
    if (!(after = p.desk().scene())["windows"].back().contains("dialog")) break;
  EXPECT_FALSE(after["windows"].back().contains("dialog")) << "the prompt closed";
  EXPECT_EQ(after["transcript"].dump().find("wrote"), std::string::npos) << after["transcript"].dump();
  p.savedReplays("\npress Cancel\n");
}

// Saving while a dialog is open is refused with the reason, and nothing is written.
TEST(DesktopRecording, SavingWithADialogOpenIsRefusedAndWritesNothing) {
  Person p;
  p.click("VANTORIX", named("Tools"));
  p.settle();
  auto b = middleOf(p.desk().scene(), "VANTORIX", [](const json& n) { return n.value("name", "") == "ToolButton1"; });
  ASSERT_TRUE(b);
  ASSERT_EQ(p.desk().input({{"kind", "right"}, {"x", b->first}, {"y", b->second}})->status, 200);
  json scene = p.withDialog();
  ASSERT_TRUE(scene["windows"].back().contains("dialog")) << scene["transcript"].dump();
  auto count = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      n += e.path().filename().string().rfind("desktop-", 0) == 0;
    return n;
  };
  int before = count();
  auto saved = p.save();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 409);
  EXPECT_NE(saved->body.find("Not saved: the "), std::string::npos) << saved->body;
  EXPECT_NE(saved->body.find(" is open; finish or cancel it first"), std::string::npos) << saved->body;
  EXPECT_EQ(count(), before) << "nothing is written";
}

// A few random walks over the page's own interface, on the real clock: what is saved replays.
TEST(DesktopRecording, RandomWalksOverHttpReplay) {
  const std::uint64_t seed = std::random_device{}();
  for (std::uint64_t w = 0; w < 3; ++w) {
    SCOPED_TRACE("walk seed " + std::to_string(seed + w));
    Person p;
    testing::Gestures gen(seed + w);
    std::string walked;
    for (int step = 0; step < 25; ++step) {
      json scene = p.desk().scene();
      std::vector<testing::Spot> spots;
      std::vector<std::string> windows;
      for (const auto& win : scene["windows"]) {
        if (!win["module"].get<bool>() && !win.contains("dialog")) windows.push_back(win["name"]);
        std::string design = win["design"].get<bool>() ? win["name"].get<std::string>() : "";
        std::function<void(const json&, int, int)> walk = [&](const json& n, int x, int y) {
          if (!n.value("visible", true)) return;
          x += n.value("x", 0);
          y += n.value("y", 0);
          spots.push_back({x + n.value("w", 0) / 2, y + n.value("h", 0) / 2, design});
          for (const auto& c : n.value("children", json::array())) walk(c, x, y);
        };
        walk(win["form"], win["x"].get<int>(), win["y"].get<int>());
      }
      std::sort(windows.begin(), windows.end());
      auto n = gen.next(spots, windows);
      if (n.wait >= 0) {
        // Real time: kept short, the timers fire all the same.
        walked += "wait " + std::to_string(n.wait / 10) + "\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(n.wait / 10, 300)));
      }
      for (const json& g : n.gestures) {
        walked += g.dump() + "\n";
        auto r = p.desk().input(g);
        ASSERT_TRUE(r) << walked;
        ASSERT_TRUE(r->status == 200 || r->status == 400) << walked << r->status << " " << r->body;
      }
    }
    p.settle();
    auto saved = p.save();
    ASSERT_TRUE(saved);
    if (saved->status == 409) continue;  // a dialog open: nothing to replay
    ASSERT_EQ(saved->status, 200) << saved->body;
    json j = json::parse(saved->body);
    std::string text = j["session"];
    std::ifstream in(j["transcript"].get<std::string>(), std::ios::binary);
    std::string transcript((std::istreambuf_iterator<char>(in)), {});
    fs::remove(j["path"].get<std::string>());
    fs::remove(j["transcript"].get<std::string>());
    p.desk().stop();
    auto replay = testing::play(text);
    EXPECT_EQ(replay.code, 0) << walked << "\n" << text << "\n" << replay.err;
    EXPECT_EQ(replay.out.substr(0, transcript.size()), transcript) << walked << "\n" << text;
  }
}

}  // namespace
}  // namespace vantorix
