/*
 * Runs the emulated host as a live desktop that a browser page on the loopback address shows and
 * drives. One thread runs the host's loop; the HTTP server's threads post work to it and wait for
 * a short answer. An input goes from POST /input through onHost to input, which acts on the host
 * and writes session lines; after the turn publish builds a scene, and /events sends it to the
 * page. A mutex guards what both sides use. runDesktop prepares the session before it builds the
 * server, and stopDesktop ends both loops from another thread.
 */
#include "app/desktop.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "app/desktop_assets.h"
#include "app/desktop_recorder.h"
#include "app/desktop_scene.h"
#include "app/draw.h"
#include "app/session.h"
#include "app/session_lexer.h"
#include "app/transcript.h"
#include "host/emu/designer.h"

extern char** environ;

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::Host;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using nlohmann::json;

// Part of the recorded world in each run without a session file, but created on a kept drive on
// its first day alone, so files the user has removed since do not come back.
std::string desktopDefaultFiles() {
  return R"(# The user's forms, reports and scripts for the tool buttons.
file C:\WORK\CUSTOMER.FSL
file C:\WORK\INVOICES.FSL
file C:\WORK\ORDERS.FSL
file C:\WORK\SALES.RSL
file C:\WORK\STOCK.RSL
file C:\WORK\MONTHEND.SSL
)";
}

// Built anew at each start without a session file, since windows do not outlast a run while the
// drive may. Containers come before what goes in them: CustomerBox is made before Customer and
// City.
std::string desktopDefaultWindows() {
  return R"(alias WORK C:\WORK
report "Report : SALES.RSL" design
object "Report : SALES.RSL" Heading as text at 240 120 4000 300
object "Report : SALES.RSL" Total as field at 240 600 2000 300
window "Form : ORDERS.FSL : pushButton"
form "Form : ORDERS.FSL" design
object "Form : ORDERS.FSL" CustomerBox at 240 240 4200 1600
object "Form : ORDERS.FSL" Customer as field in CustomerBox at 120 200 2400 300
object "Form : ORDERS.FSL" City as field in CustomerBox at 120 700 1800 300
object "Form : ORDERS.FSL" OrderNo as field at 4800 240 1500 300
object "Form : ORDERS.FSL" Amount as field at 4800 900 1200 300
object "Form : ORDERS.FSL" Note as text at 240 2200 3000 300
object "Form : ORDERS.FSL" Save as button at 6800 2800 1200 400
menu "100 %" checked "Form : ORDERS.FSL"
)";
}

namespace {

constexpr std::size_t kTranscriptLines = 200;
constexpr std::size_t kLatencies = 4096;
constexpr int kHostWaitMs = 10000;
constexpr host::Twips kLimit = 1000000;  // no screen reaches further, in twips
constexpr host::Twips kDragSlack = 45;   // three pixels: less is a click

// Both are null except while serve runs its loop, so stopAll tests each before use. They are
// atomic because the thread that stops is not the one that sets them.
std::atomic<host::emu::LiveInput*> gLive{nullptr};
std::atomic<httplib::Server*> gServer{nullptr};

void stopAll() {
  if (auto* live = gLive.load()) live->stop();
  if (auto* server = gServer.load()) server->stop();
}

// Gives 32 hex digits, four random bits each and so 128 in all, drawn anew for each run.
std::string randomToken() {
  std::random_device rd;
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += kHex[rd() % 16];
  return out;
}

// The lines of TEXT before its first action, as written.
std::string worldLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    auto lexed = lexLine(raw);
    if (!lexed.error.empty()) break;
    if (!lexed.words.empty() && !Session::buildsTheWorld(SessionLine{0, lexed.words, {}})) break;
    out += raw + "\n";
  }
  return out;
}

fs::path defaultRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "vantorix" / "desktop";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "vantorix" / "desktop";
}

struct Failure {
  int status;
  std::string reason;
};

// Ties one host to one HTTP server. Fields are split by thread: the token and the port are set
// before the listening thread starts and only read after that, the host-thread group needs no
// lock, and the shared group is used under mutex_.
class DesktopServer {
 public:
  DesktopServer(DesktopOptions& options, Session& session, std::string world)
      : o_(options), h_(session.host()), live_(h_.loop()), writer_(std::move(world)) {}

  int serve();

 private:
  bool allowed(const httplib::Request& req) const;
  // Runs F on the host's thread and waits for what it says; F must answer before it does
  // anything that may wait in a nested loop.
  Failure onHost(const std::function<void(std::promise<Failure>&)>& f);
  void publish();
  // Has to set the answer exactly once on each path: a second set_value throws, and a promise
  // dropped unset makes the waiting request's get() throw.
  void input(const json& j, std::promise<Failure>& answer);
  std::string sessionNameOf(const Window& w, Node* hit, bool right);
  void record(const std::string& line) { writer_.action(h_, h_.now(), line); }

  DesktopOptions& o_;
  Host& h_;
  host::emu::LiveInput live_;
  SessionWriter writer_;
  httplib::Server http_;
  std::string token_;
  int port_ = 0;

  // Host thread only.
  std::deque<std::string> transcript_;
  std::string lastDock_;
  std::optional<std::chrono::steady_clock::time_point> pendingSince_;  // an input's arrival
  bool dirty_ = true;
  // What a button press began on. The release decides what it meant, so window and object are kept
  // as an id and a name and looked up again, since either may be gone by then.
  struct Down {
    std::uint32_t window = 0;
    Point at;
    bool shift = false;
    std::string object;  // the design object under it, "" for the page
  } down_;
  std::string hovered_;  // the button the pointer is on, as a session names it
  int opened_ = 0;

  // Shared with the server's threads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string scene_;
  // Goes up by one for each scene that differs from the one before; /events compares it with the
  // version it last sent.
  std::uint64_t version_ = 0;
  std::deque<double> latencies_;  // ms from an input's arrival to the scene it changed
  std::map<std::string, std::string> pictures_;
  bool stopping_ = false;
};

bool DesktopServer::allowed(const httplib::Request& req) const {
  // The token proves the page came from this program; the Host header names the loopback
  // address, so a page of another site that resolves its own name here (DNS rebinding) is refused.
  std::string token = req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-Token");
  // The page's own style sheet and script come with the cookie that the page was given.
  std::string cookie = req.get_header_value("Cookie");
  bool hasCookie = cookie.find("vtb=" + token_) != std::string::npos;
  if (token != token_ && !hasCookie) return false;
  std::string host = req.get_header_value("Host");
  std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

Failure DesktopServer::onHost(const std::function<void(std::promise<Failure>&)>& f) {
  // Shared between this call and the posted closure: if the wait below runs out first, the closure
  // still holds a promise that it can set.
  auto answer = std::make_shared<std::promise<Failure>>();
  auto result = answer->get_future();
  live_.post([f, answer] {
    try {
      f(*answer);
    } catch (const host::HostError& e) {
      // When f had answered before it failed, set_value throws future_error; the reply is already
      // settled, so that is swallowed.
      try {
        answer->set_value({400, e.what()});
      } catch (const std::future_error&) {
      }
    }
  });
  if (result.wait_for(std::chrono::milliseconds(kHostWaitMs)) != std::future_status::ready)
    return {503, "the desktop is busy"};
  return result.get();
}

// Runs on the host's thread, once before the server starts and then after each turn of the loop.
// The scene is built before the lock is taken, so requests that need the mutex do not wait for
// that.
void DesktopServer::publish() {
  // Only an input or an effect changes what the page shows; an idle tick that docks the toolbar
  // where it was costs no scene.
  if (!dirty_) return;
  dirty_ = false;
  std::string scene = sceneJson(h_, transcript_);
  std::lock_guard lock(mutex_);
  // An input that altered nothing visible gives no new version and no latency sample.
  if (scene == scene_) {
    pendingSince_.reset();
    return;
  }
  scene_ = std::move(scene);
  ++version_;
  // The sample runs from the request's arrival, so it includes the time spent queued for the
  // host's thread. Beyond 4096 samples the oldest goes.
  if (pendingSince_) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *pendingSince_).count();
    latencies_.push_back(ms);
    if (latencies_.size() > kLatencies) latencies_.pop_front();
    pendingSince_.reset();
  }
  changed_.notify_all();
}

// How a session names what a click at HIT reaches in W; "" when it names nothing.
std::string DesktopServer::sessionNameOf(const Window& w, Node* hit, bool right) {
  // Climbs from the node hit to the nearest one a session can name, so a click on a button's label
  // finds the button. In a multi-record object the record number is the tab: a hit on a field in
  // record 2 gives "tab-label 2", elsewhere in that record "tab 2". A right-click skips tabs and
  // can only name a button.
  for (Node* n = hit; n; n = n->parent) {
    if (n->recno && n->parent && n->parent->kind == host::ObjectKind::MultiRecord && !right) {
      bool onLabel = hit->kind == host::ObjectKind::Field;
      return (onLabel ? "tab-label " : "tab ") + std::to_string(n->recno);
    }
    if (n->kind == host::ObjectKind::Button) {
      if (w.dialog) return n->label;
      return (right ? "right-click " : "press ") + quote(n->callName());
    }
  }
  return {};
}

// Each branch checks its arguments, answers, and only then acts. The answer goes first because the
// host may open a dialog that waits in a nested loop, and the request would hang until its
// timeout. An action can therefore still be refused after the page has been told 200.
void DesktopServer::input(const json& j, std::promise<Failure>& answer) {
  auto ok = [&] { answer.set_value({200, ""}); };
  auto bad = [&](const std::string& why) { answer.set_value({400, why}); };
  // Takes whole numbers from -1000000 to 1000000. The range is checked on the long long, before
  // the cast could cut it.
  auto coordinate = [&](const char* key, host::Twips& out) {
    if (!j.contains(key) || !j[key].is_number_integer()) return false;
    auto v = j[key].get<long long>();
    if (v < -kLimit || v > kLimit) return false;
    out = static_cast<host::Twips>(v);
    return true;
  };
  auto windowNamed = [&](const char* key) -> Window* {
    if (!j.contains(key) || !j[key].is_string()) return nullptr;
    return h_.findWindow(j[key].get<std::string>());
  };
  std::string kind = j.value("kind", "");
  Point p;
  bool hasPoint = coordinate("x", p.x) && coordinate("y", p.y);

  if (kind == "move") {
    if (!hasPoint) return bad("a move needs x and y, whole twips within the screen");
    ok();
    h_.pointTo(p);
    // A person's hover is written when the pointer comes onto a button of a form module.
    Window* w = h_.pointerWindow();
    // Stays empty off the buttons: going from a button to bare ground records leave, going
    // straight to another button records just the new hover, and moving within one records
    // nothing.
    std::string on;
    if (w && w->def && !h_.blocked(*w))
      for (Node* n = h_.pointed(); n; n = n->parent)
        if (n->kind == host::ObjectKind::Button) {
          on = n->callName();
          break;
        }
    if (on != hovered_) {
      if (!on.empty()) record("hover " + quote(on));
      else record("leave");
      hovered_ = on;
    }
  } else if (kind == "leave") {
    ok();
    h_.pointerLeave();
    if (!hovered_.empty()) record("leave");
    hovered_.clear();
  } else if (kind == "down") {
    if (!hasPoint) return bad("a press needs x and y, whole twips within the screen");
    ok();
    Window* w = h_.desktop().windowAt(p);
    down_ = {w ? w->id : 0, p, j.value("shift", false), {}};
    if (w && w->isDesign() && !w->def && !h_.blocked(*w)) {
      Node* o = host::emu::designObjectAt(*w, p.x - w->pos.x, p.y - w->pos.y);
      down_.object = o ? o->name : std::string();
    }
  } else if (kind == "up") {
    if (!hasPoint) return bad("a release needs x and y, whole twips within the screen");
    ok();
    Window* w = h_.window(down_.window);
    if (!w) return;
    if (w->isDesign() && !w->def) {
      if (h_.blocked(*w)) {
        h_.record("refused", {{"window", w->name()}});
        return;
      }
      host::Twips dx = p.x - down_.at.x, dy = p.y - down_.at.y;
      // Both axes must stay under 45 twips: a move of 30 by 40 is a click, one of 45 by 0 a drag.
      bool click = std::abs(dx) < kDragSlack && std::abs(dy) < kDragSlack;
      std::string title = quoteAlways(w->name());
      bool onSelected = false;
      if (!down_.object.empty())
        if (Node* n = h_.findObject(*w, down_.object))
          onSelected = std::find(w->selection.begin(), w->selection.end(), n->id) != w->selection.end();
      if (click && !down_.object.empty()) {
        host::emu::clickObject(h_, *w, down_.object, down_.shift);
        record("click-object " + title + " " + quote(down_.object) + (down_.shift ? " shift" : ""));
      } else if (click) {
        w->selection.clear();
        record("select " + title);
      } else if (onSelected) {
        host::emu::dragObject(h_, *w, down_.object, dx, dy);
        record("drag-object " + title + " " + quote(down_.object) + " " + std::to_string(dx) + " " + std::to_string(dy));
      } else {
        // A drag may run in any direction, so the smaller coordinates give the corner. In a window
        // at 1000 500, a drag from 1600 1300 to 1200 900 gives the rectangle 200 400 400 400 in
        // window coordinates.
        host::Twips x0 = std::min(down_.at.x, p.x) - w->pos.x, y0 = std::min(down_.at.y, p.y) - w->pos.y;
        host::emu::Rect r{x0, y0, std::abs(dx), std::abs(dy)};
        host::emu::dragSelect(h_, *w, r);
        record("drag-select " + title + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
               std::to_string(r.w) + " " + std::to_string(r.h));
      }
      h_.activate(*w);
      return;
    }
    // Anywhere else a press is a click where the button went down.
    h_.pointTo(down_.at);
    Window* under = h_.pointerWindow();
    std::string line;
    if (under && !h_.blocked(*under)) {
      Node* hit = h_.pointed();
      if (under->dialog) {
        // The line depends on the dialog's kind; a kind not handled below, or a click beside the
        // buttons, leaves it empty.
        std::string button = sessionNameOf(*under, hit, false);
        const std::string& dk = under->dialog->request.kind;
        if (dk == "msgQuestion" && !button.empty())
          line = "answer " + button;
        else if (dk == "popup" && !button.empty())
          line = "popup " + quoteAlways(button);
        else if (dk == "fileBrowser" && button == "Cancel")
          line = "browse cancel";
        else if (dk == "fileBrowser" && !button.empty()) {
          // ":ALIAS:FILE" as the button reads.
          auto second = button.find(':', 1);
          // For ":WORK:CUSTOMER.FSL" the second colon is at 5, so the alias is the 4 characters
          // from 1, "WORK", the file is "CUSTOMER.FSL", and the filter made from its extension is
          // "*.FSL".
          line = "browse " + quote(button.substr(1, second - 1)) + " \"\" " + quote(button.substr(second + 1)) +
                 " \"*" + button.substr(button.rfind('.')) + "\"";
        } else if (dk == "view" && !button.empty())
          line = button == "OK" ? "type " + quoteAlways(under->dialog->request.text) : "press " + button;
        // Information, stop and error boxes close at once in a session: their OK is not written.
      } else if (under->def) {
        line = sessionNameOf(*under, hit, false);
      } else {
        line = "raise " + quoteAlways(under->name());
      }
    }
    // Written before the press, which may wait in a dialog while further inputs add lines of their
    // own; written afterwards, it would stand behind the answer to its own dialog.
    if (!line.empty()) record(line);
    h_.press();
    if (line.rfind("press ", 0) == 0 || line.rfind("tab", 0) == 0) writer_.expectStatus(h_);
  } else if (kind == "right") {
    if (!hasPoint) return bad("a right-click needs x and y, whole twips within the screen");
    ok();
    h_.pointTo(p);
    Window* under = h_.pointerWindow();
    if (under && under->def && !h_.blocked(*under)) {
      std::string line = sessionNameOf(*under, h_.pointed(), true);
      if (line.rfind("right-click", 0) == 0) record(line);
    }
    h_.rightDown();
    writer_.expectStatus(h_);
  } else if (kind == "type") {
    Window* d = h_.openDialog();
    if (!d || !d->dialog || d->dialog->request.kind != "view") return bad("no text prompt is open");
    if (!j.contains("text") || !j["text"].is_string()) return bad("a text prompt takes a text");
    ok();
    std::string text = j["text"].get<std::string>();
    record("type " + quoteAlways(text));
    h_.answerDialog({false, text, {}, {}});
  } else if (kind == "app-window") {
    host::emu::Rect r;
    if (!coordinate("x", r.x) || !coordinate("y", r.y) || !coordinate("w", r.w) || !coordinate("h", r.h) || r.w < 600 ||
        r.h < 600)
      return bad("the application window needs x, y, w and h, whole twips, at least 600 wide and high");
    ok();
    record("app-window " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h));
    h_.setAppWindow(r);
  } else if (kind == "raise" || kind == "close") {
    Window* w = windowNamed("window");
    if (!w || w->kind == host::emu::WindowKind::Dialog) return bad("no such window is open");
    if (w->def) return bad(w->name() + " is not closed or raised from here");
    ok();
    if (h_.blocked(*w) || h_.openDialog()) {
      h_.record("refused", {{"window", w->name()}});
      return;
    }
    record((kind == "raise" ? "raise " : "close-window ") + quoteAlways(w->name()));
    if (kind == "raise")
      h_.activate(*w);
    else
      h_.closeWindow(*w);
  } else if (kind == "open") {
    // What the page may ask for, with the session command and mode word it turns into; a method
    // editor is a plain window and has no mode.
    static const std::map<std::string, std::pair<std::string, std::string>> kWhat = {
        {"design-form", {"form", "design"}},
        {"design-report", {"report", "design"}},
        {"run-form", {"form", "run"}},
        {"method-editor", {"window", ""}}};
    auto it = kWhat.find(j.value("what", ""));
    if (it == kWhat.end()) return bad("open a design-form, design-report, run-form or method-editor");
    if (h_.openDialog()) return bad("a dialog is open");
    ok();
    ++opened_;
    const auto& [cmd, mode] = it->second;
    std::string n = std::to_string(opened_);
    // One counter serves all four kinds: a third open that is a report is titled "Report :
    // NEW3.RSL". Requests turned down above do not use up a number.
    std::string title = cmd == "report"   ? "Report : NEW" + n + ".RSL"
                        : cmd == "window" ? "Form : ORDERS.FSL : method " + n
                        : mode == "run"   ? "Form : RUN" + n + ".FSL"
                                          : "Form : NEW" + n + ".FSL";
    record(cmd + " " + quoteAlways(title) + (mode.empty() ? "" : " " + mode));
    h_.openWindow(title,
                  cmd == "report"   ? host::emu::WindowKind::Report
                  : cmd == "window" ? host::emu::WindowKind::Other
                                    : host::emu::WindowKind::Form,
                  mode == "design" ? host::emu::Mode::Design : host::emu::Mode::Run);
  } else {
    return bad("unknown input " + quote(kind));
  }
}

int DesktopServer::serve() {
  token_ = randomToken();
  h_.recorder().setQueuedKinds({});  // nobody takes effects here: keep none
  // Installed before the toolbar opens, so the effects of its opening are kept too. The writer
  // gets each effect; a dock at the same place as the last one is left out of the transcript and
  // does not ask for a new scene.
  h_.recorder().addSink([this](const host::emu::Effect& e) {
    writer_.effect(e);
    if (e.kind == "dock") {
      std::string where = e.str("x") + " " + e.str("y") + " " + e.str("w") + " " + e.str("h");
      if (where == lastDock_) return;
      lastDock_ = where;
    }
    dirty_ = true;
    transcript_.push_back(formatText(e));
    if (transcript_.size() > kTranscriptLines) transcript_.pop_front();
  });
  h_.loop().useRealClock();
  h_.setInput(&live_);
  live_.setAfterTurn([this] { publish(); });
  if (!h_.openForm(":VTB:VANTORIX")) {
    *o_.err << "vantorix: cannot open the toolbar: " << h_.lastError() << "\n";
    return 2;
  }
  // Gives /scene its first content and makes the version 1 before a request can come, so a new
  // /events stream, which starts from 0, sends the scene at once.
  publish();

  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (allowed(req)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  for (const auto& asset : desktopAssets())
    http_.Get(std::string(asset.path), [this, asset](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "vtb=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
      res.set_header("Cache-Control", "no-store");
      res.set_content(std::string(asset.body), std::string(asset.type));
    });
  http_.Get("/scene", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content(scene_, "application/json");
  });
  http_.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    // Called again and again while the stream is open; sent belongs to that one stream. It waits
    // up to 15 seconds for a version it has not sent, then writes a comment line to keep the
    // connection in use. Versions that come during a slow write are passed over: from 5 to 8, just
    // the scene of 8 goes out.
    res.set_chunked_content_provider("text/event-stream", [this, sent = std::uint64_t{0}](
                                                              std::size_t, httplib::DataSink& sink) mutable {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(15), [&] { return stopping_ || version_ != sent; });
      if (stopping_) return false;
      std::string msg = version_ == sent ? std::string(": still here\n\n") : "data: " + scene_ + "\n\n";
      sent = version_;
      lock.unlock();
      return sink.write(msg.data(), msg.size());
    });
  });
  http_.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
      res.status = 400;
      res.set_content("the input is no JSON object with a kind\n", "text/plain");
      return;
    }
    auto arrived = std::chrono::steady_clock::now();
    Failure f = onHost([this, j, arrived](std::promise<Failure>& answer) {
      pendingSince_ = arrived;
      dirty_ = true;
      input(j, answer);
    });
    res.status = f.status;
    if (!f.reason.empty()) res.set_content(f.reason + "\n", "text/plain");
  });
  http_.Get("/picture", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.get_param_value("name");
    std::string png;
    {
      // The lock ends with this block: held across onHost it would stop publish on the host's
      // thread, and that thread is the one that has to answer.
      std::lock_guard lock(mutex_);
      if (auto it = pictures_.find(name); it != pictures_.end()) png = it->second;
    }
    if (png.empty()) {
      onHost([&](std::promise<Failure>& answer) {
        for (Window* w : h_.desktop().desktopList())
          if (w->def && w->def->picture)
            if (const host::Picture* pic = w->def->picture(name)) {
              png = picturePng(*pic);
              break;
            }
        answer.set_value({png.empty() ? 404 : 200, ""});
      });
      if (png.empty()) {
        res.status = 404;
        return;
      }
      std::lock_guard lock(mutex_);
      pictures_[name] = png;
    }
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(png, "image/png");
  });
  http_.Post("/save", [this](const httplib::Request&, httplib::Response& res) {
    std::string text;
    onHost([&](std::promise<Failure>& answer) {
      text = writer_.text(h_);
      answer.set_value({200, ""});
    });
    // The name is the program's own: nothing from the request reaches the path.
    auto stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char name[64];
    std::strftime(name, sizeof name, "desktop-%Y%m%d-%H%M%S.session", std::localtime(&stamp));
    fs::path path = o_.saveDir / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      res.status = 500;
      res.set_content("cannot write " + path.string() + "\n", "text/plain");
      return;
    }
    res.set_content(json{{"path", path.string()}, {"session", text}}.dump(), "application/json");
  });
  http_.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    json j{{"version", version_}, {"latencies", latencies_}};
    res.set_content(j.dump(), "application/json");
  });

  // SO_REUSEADDR alone: the library's default adds SO_REUSEPORT, which would let a second
  // server share a port that is taken.
  http_.set_tcp_nodelay(true);  // an update goes out when it is made, not after a delayed ack
  http_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void*>(&yes), sizeof yes);
  });
  // Port 0 takes any free one. A given port that cannot be bound becomes -1, so the one test below
  // covers both ways.
  port_ = o_.port ? (http_.bind_to_port("127.0.0.1", o_.port) ? o_.port : -1) : http_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    *o_.err << "vantorix: cannot listen on 127.0.0.1:" << o_.port << " (is the port taken?)\n";
    return 2;
  }
  std::string address = "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
  *o_.out << address << std::endl;
  gLive = &live_;
  gServer = &http_;
  std::thread server([this] { http_.listen_after_bind(); });
  // Runs on the host's thread before its loop starts, so the callback must not wait for a request
  // that needs the host.
  if (o_.ready) o_.ready(address);
  if (o_.open) {
    std::vector<std::string> argv{"xdg-open", address};
    std::vector<char*> cargv;
    for (auto& s : argv) cargv.push_back(s.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0)
      *o_.err << "vantorix: cannot start a browser; open " << address << "\n";
  }
  // A handler whose host call fails stops that handler, not the desktop: the failure is shown in
  // the transcript, as the host would show its error box, and the loop goes on.
  for (bool more = true; more;) {
    try {
      more = live_.step();
    } catch (const host::emu::InputEnded&) {
      more = false;  // stopped while a dialog waited: the handlers that waited have unwound
    } catch (const host::HostError& e) {
      transcript_.push_back(std::string("host error: ") + e.what());
      *o_.err << "vantorix: host error: " << e.what() << "\n";
      dirty_ = true;
    }
  }
  {
    // An /events handler asleep in its wait has to see the flag and end before the server's thread
    // can be joined. The flag is set under the mutex so that no handler misses the wake-up between
    // its test and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  http_.stop();
  server.join();
  gLive = nullptr;
  gServer = nullptr;
  try {
    h_.closeAll();  // the toolbar's close step runs; every profile write was whole already
  } catch (const host::HostError& e) {
    *o_.err << "vantorix: host error while closing: " << e.what() << "\n";
  }
  return 0;
}

}  // namespace

void stopDesktop() { stopAll(); }

// Order matters: signals are blocked before the first thread starts, the world is prepared before
// the server is built, and from the watcher's start on each return goes through finish. The result
// is 2 when something cannot be read, made, prepared or opened, otherwise 0.
int runDesktop(DesktopOptions o) {
  if (!o.out) o.out = &std::cout;
  if (!o.err) o.err = &std::cerr;
  if (o.saveDir.empty()) o.saveDir = fs::current_path();
  // Ctrl-C and SIGTERM are taken by a thread of their own, so the host's thread stops cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit the mask, so this has to come before the watcher and the server's threads;
  // sigtimedwait needs the signals blocked in all of them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    int sig = 0;
    while (!done) {
      timespec wait{0, 200'000'000};
      siginfo_t info;
      sig = sigtimedwait(&signals, &info, &wait);
      if (sig > 0) {
        stopAll();
        return;
      }
    }
  });
  // A std::thread destroyed while joinable ends the program, so early returns need this join too.
  // The watcher looks at done every 200 ms, which bounds the wait.
  auto finish = [&](int code) {
    done = true;
    watcher.join();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return code;
  };

  SessionOptions so;
  so.addonDir = o.addonDir;
  static std::ostringstream quiet;  // the desktop keeps its own transcript
  so.out = &quiet;
  so.err = o.err;
  // Without a session file, text is what this run is built from and world what a saved session
  // starts with. They differ on a kept drive, where default files are not made again after the
  // first day.
  std::string text, world;
  if (o.from) {
    std::ifstream in(*o.from, std::ios::binary);
    if (!in) {
      *o.err << "vantorix: cannot read " << o.from->string() << "\n";
      return finish(2);
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    world = worldLines(text);
  } else {
    world = desktopDefaultFiles() + desktopDefaultWindows();
  }
  if (!o.fresh) {
    fs::path root = o.root ? *o.root : defaultRoot();
    std::error_code ec;
    // Has to be read before the marker is written below. A failed lookup counts as a first day.
    bool first = !fs::exists(root / ".vantorix-desktop", ec);
    fs::create_directories(root, ec);
    if (ec) {
      *o.err << "vantorix: cannot make " << root.string() << ": " << ec.message() << "\n";
      return finish(2);
    }
    so.root = root;
    if (!o.from) text = (first ? desktopDefaultFiles() : std::string()) + desktopDefaultWindows();
    // What a later day starts from: the profile file as it stands goes into the recorded world.
    if (std::ifstream ini(root / "WINDOWS" / "VANTORIX.INI", std::ios::binary); ini) {
      std::string contents((std::istreambuf_iterator<char>(ini)), {});
      world = "file C:\\WINDOWS\\VANTORIX.INI " + quoteAlways(contents) + "\n" + world;
    }
    std::ofstream(root / ".vantorix-desktop") << "a desktop of vantorix\n";
  } else if (!o.from) {
    text = world;
  }
  Session session("desktop", so);
  std::string error;
  // From a session file just the world is built; its actions are not replayed, and the user goes
  // on from there.
  if (!session.prepare(o.from ? world : text, error)) {
    *o.err << error << "\n";
    return finish(2);
  }
  if (o.root || !o.fresh) *o.err << "vantorix: the desktop's drive C: is " << session.root().string() << "\n";
  DesktopServer server(o, session, world);
  return finish(server.serve());
}

}  // namespace vantorix::app
