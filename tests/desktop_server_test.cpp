// The desktop server as a browser and other programs meet it: the token and the Host header,
// inputs that are refused with their reason, the port taken, and a recording that replays.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "desktop_served.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Served;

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
      {R"({"kind":"move","x":1})", "needs x and y"},
      {R"({"kind":"move","x":"1","y":2})", "needs x and y"},
      {R"({"kind":"down","x":99999999,"y":0})", "within the screen"},
      {R"({"kind":"close","window":"No Such Window"})", "no such window"},
      {R"({"kind":"close","window":"VANTORIX"})", "not closed or raised from here"},
      {R"({"kind":"app-window","x":0,"y":0,"w":10,"h":10})", "at least 600"},
      {R"({"kind":"type","text":"x"})", "no text prompt is open"},
      {R"({"kind":"open","what":"spaceship"})", "design-form"},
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
  ASSERT_TRUE(at(s["form"], s["x"].get<int>(), s["y"].get<int>(),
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
  EXPECT_NE(text.find("press \"Save Form/Report\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("expect sent keys \"%fs\" to \"Form : ORDERS.FSL\""), std::string::npos) << text;
  // One host at a time in a process: the bridge talks to the current one.
  d.stop();
  auto replay = testing::play(text);
  EXPECT_EQ(replay.code, 0) << text << "\n" << replay.err;
}

}  // namespace
}  // namespace vantorix
