#pragma once
// The desktop server's parts: what the host thread keeps (server.cpp), the page's inputs
// (input.cpp), and the routes with the checks on who may call them (routes.cpp).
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

#include "app/desktop/assets.h"
#include "app/desktop/channel.h"
#include "app/desktop/desk.h"
#include "app/desktop/scene.h"
#include "app/desktop/server.h"
#include "app/draw/draw.h"
#include "app/run/lexer.h"
#include "app/run/printable.h"
#include "app/run/session.h"
#include "app/run/transcript.h"
#include "host/emu/designer.h"

extern char** environ;

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::Host;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using nlohmann::json;

constexpr std::size_t kLatencies = 4096;
constexpr std::size_t kMostBody = 1 << 20;   // no input or save is near this
constexpr int kMostNesting = 64;             // an input is two levels deep
constexpr int kMostStreams = 4;              // one page needs one; a reload briefly two
constexpr int kWorkers = kMostStreams + 12;  // so requests always find a worker
constexpr int kReadSeconds = 2;              // a local page sends its request at once
constexpr int kRequestSeconds = 5;           // for a request's headers and body together

// The host side's input: the page's gestures, posted from the server's threads. Before each
// turn (a nested loop's too) BEFORE runs: the gestures waiting in it are told they were played,
// and the page is shown what the line opened.
class DeskInput : public host::emu::InputSource {
 public:
  DeskInput(host::emu::LiveInput& live, std::function<void()> before) : live_(live), before_(std::move(before)) {}
  std::optional<host::emu::DialogAnswer> answerNow(const host::emu::DialogRequest& r) override {
    return live_.answerNow(r);
  }
  bool step() override {
    before_();
    return live_.step();
  }

 private:
  host::emu::LiveInput& live_;
  std::function<void()> before_;
};

// Why REQ may not reach a route (status and reason), or nothing: the token exactly, where its
// kind of request carries it; the Host, Origin and Sec-Fetch-Site of the desktop's own page; a
// change only as a POST of JSON; no body over kMostBody.
std::optional<Failure> refusal(const httplib::Request& req, const std::string& token, int port);
// Whether TEXT nests arrays and objects at most MOST deep, scanned before anything is built.
bool nestsWithin(std::string_view text, int most);
// TEXT as one input: a JSON object with a kind, not nested deeper than kMostNesting.
std::optional<json> inputBody(const std::string& text, std::string& why);

class DesktopServer {
 public:
  DesktopServer(DesktopOptions& options, Session& session, Desk& desk)
      : o_(options), h_(session.host()), live_(h_.loop()), desk_(desk), input_(live_, [this] {
          desk_.nested();
          publish();
        }) {}

  int serve();
  // One /input body taken on the calling thread, which must be the host's (the fuzzer's way in).
  Failure take(const std::string& body);

 private:
  // The routes of the page and its requests, and who may make them (routes.cpp).
  void route();
  // The page's own views, recorded nowhere: a window drawn as the host shows it, and the text
  // of the document Write was last started on.
  void drawing(const httplib::Request& req, httplib::Response& res);
  void document(httplib::Response& res);
  // Runs F on the host's thread and waits for what it says; F must answer before it does
  // anything that may wait in a nested loop. What F hands back lives in state F shares (a
  // shared_ptr), never on the waiting handler's stack. A host that has not started F within
  // the options' hostWait gives 503 and F is withdrawn: it never runs.
  Failure onHost(const std::function<void(std::promise<Failure>&)>& f);
  void publish();

  DesktopOptions& o_;
  Host& h_;
  host::emu::LiveInput live_;
  Desk& desk_;
  DeskInput input_;
  httplib::Server http_;
  EventChannel events_{kMostStreams};
  ConnectionWatch watch_{std::chrono::seconds(kRequestSeconds)};
  std::string token_;
  int port_ = 0;

  // Host thread only.
  std::optional<std::chrono::steady_clock::time_point> pendingSince_;  // an input's arrival
  SceneTracker scene_;

  // Shared with the server's threads.
  std::mutex mutex_;
  std::deque<double> latencies_;  // ms from an input's arrival to the scene it changed
  std::deque<double> stills_;     // ms from an input's arrival to knowing it changed nothing
  std::map<std::string, std::string> pictures_;
};

}  // namespace vantorix::app
