#pragma once
// The desktop server's parts: what the host thread keeps (server.cpp), the page's inputs
// (input.cpp), and the routes with the checks on who may call them (routes.cpp).
#include "app/desktop/server.h"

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
#include "app/desktop/recorder.h"
#include "app/desktop/scene.h"
#include "app/draw/draw.h"
#include "app/run/session.h"
#include "app/run/lexer.h"
#include "app/run/printable.h"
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

constexpr std::size_t kTranscriptLines = 200;
constexpr std::size_t kLatencies = 4096;
constexpr std::size_t kMostBody = 1 << 20;  // no input or save is near this
constexpr int kMostNesting = 64;            // an input is two levels deep
constexpr int kMostStreams = 4;             // one page needs one; a reload briefly two
constexpr int kWorkers = kMostStreams + 12;  // so requests always find a worker
constexpr int kReadSeconds = 2;             // a local page sends its request at once
constexpr int kRequestSeconds = 5;          // for a request's headers and body together
constexpr host::Twips kLimit = 1000000;  // no screen reaches further, in twips
constexpr host::Twips kDragSlack = 45;   // three pixels: less is a click

struct Failure {
  int status;
  std::string reason;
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
  DesktopServer(DesktopOptions& options, Session& session, std::string world)
      : o_(options), h_(session.host()), live_(h_.loop()), writer_(std::move(world)) {}

  int serve();
  // One /input body taken on the calling thread, which must be the host's (the fuzzer's way in).
  Failure take(const std::string& body);

 private:
  // The routes of the page and its requests, and who may make them (routes.cpp).
  void route();
  // Runs F on the host's thread and waits for what it says; F must answer before it does
  // anything that may wait in a nested loop. What F hands back lives in state F shares (a
  // shared_ptr), never on the waiting handler's stack. A host that has not started F within
  // the options' hostWait gives 503 and F is withdrawn: it never runs.
  Failure onHost(const std::function<void(std::promise<Failure>&)>& f);
  void publish();
  // One input of the page, on the host thread (input.cpp).
  void input(const json& j, std::promise<Failure>& answer);
  std::string sessionNameOf(const Window& w, Node* hit, bool right);
  void record(const std::string& line) { writer_.action(h_, h_.now(), line); }

  DesktopOptions& o_;
  Host& h_;
  host::emu::LiveInput live_;
  SessionWriter writer_;
  httplib::Server http_;
  EventChannel events_{kMostStreams};
  ConnectionWatch watch_{std::chrono::seconds(kRequestSeconds)};
  std::string token_;
  int port_ = 0;

  // Host thread only.
  std::deque<std::string> transcript_;
  std::string lastDock_;
  std::optional<std::chrono::steady_clock::time_point> pendingSince_;  // an input's arrival
  bool dirty_ = true;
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
  std::deque<double> latencies_;  // ms from an input's arrival to the scene it changed
  std::map<std::string, std::string> pictures_;
};

}  // namespace vantorix::app
