// The desktop server as a browser and other programs meet it: the token and the Host header,
// inputs that are refused with their reason, the port taken, and a recording that replays.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/desktop/server.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A desktop served on a thread of its own, stopped when the test ends.
class Served {
 public:
  explicit Served(int port = 0) {
    options_.fresh = true;
    options_.port = port;
    options_.addonDir = VTB_ADDON_DIR;
    options_.saveDir = fs::temp_directory_path();
    options_.out = &out_;
    options_.err = &err_;
    std::promise<std::string> ready;
    auto address = ready.get_future();
    options_.ready = [&ready](const std::string& a) { ready.set_value(a); };
    thread_ = std::thread([this] { code_ = app::runDesktop(options_); });
    if (address.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
    std::string a = address.get();
    token_ = a.substr(a.find("token=") + 6);
    port_ = std::stoi(a.substr(a.rfind(':') + 1));
  }
  ~Served() { stop(); }
  int stop() {
    if (thread_.joinable()) {
      app::stopDesktop();
      thread_.join();
    }
    return code_;
  }
  int port() const { return port_; }
  std::string path(const std::string& p) const { return p + (p.find('?') == std::string::npos ? "?" : "&") + "token=" + token_; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(5, 0);
    return c;
  }
  httplib::Result input(const json& j) const { return client().Post(path("/input"), j.dump(), "application/json"); }
  json scene() const {
    auto r = client().Get(path("/scene"));
    return r && r->status == 200 ? json::parse(r->body) : json();
  }
  std::string err() const { return err_.str(); }

 private:
  app::DesktopOptions options_;
  std::ostringstream out_, err_;
  std::thread thread_;
  std::string token_;
  int port_ = 0;
  int code_ = -1;
};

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
  // The page's own files come with the cookie it was given.
  std::string cookie = page->get_header_value("Set-Cookie");
  ASSERT_NE(cookie.find("HttpOnly"), std::string::npos);
  httplib::Headers withCookie{{"Cookie", cookie.substr(0, cookie.find(';'))}};
  EXPECT_EQ(c.Get("/app.js", withCookie)->status, 200);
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
  };
  for (const auto& c : cases) {
    auto r = d.client().Post(d.path("/input"), c.body, "application/json");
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
  auto saved = d.client().Post(d.path("/save"));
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
    auto p = middleOf(d_.scene(), window, pred);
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
  httplib::Result save() { return d_.client().Post(d_.path("/save")); }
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

}  // namespace
}  // namespace vantorix
