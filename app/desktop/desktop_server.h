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
#include "app/desktop/desk.h"
#include "app/desktop/scene.h"
#include "app/draw/draw.h"
#include "app/run/session.h"
#include "app/run/lexer.h"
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
constexpr int kHostWaitMs = 10000;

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

class DesktopServer {
 public:
  DesktopServer(DesktopOptions& options, Session& session, Desk& desk)
      : o_(options), h_(session.host()), live_(h_.loop()), desk_(desk), input_(live_, [this] {
          desk_.nested();
          publish();
        }) {}

  int serve();

 private:
  // The routes of the page and its requests, and who may make them (routes.cpp).
  void route();
  bool allowed(const httplib::Request& req) const;
  // Runs F on the host's thread and waits for what it says; F must answer before it does
  // anything that may wait in a nested loop.
  Failure onHost(const std::function<void(std::promise<Failure>&)>& f);
  void publish();

  DesktopOptions& o_;
  Host& h_;
  host::emu::LiveInput live_;
  Desk& desk_;
  DeskInput input_;
  httplib::Server http_;
  std::string token_;
  int port_ = 0;

  // Host thread only.
  std::optional<std::chrono::steady_clock::time_point> pendingSince_;  // an input's arrival
  bool dirty_ = true;

  // Shared with the server's threads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string scene_;
  std::uint64_t version_ = 0;
  std::deque<double> latencies_;  // ms from an input's arrival to the scene it changed
  std::map<std::string, std::string> pictures_;
  bool stopping_ = false;
};

}  // namespace vantorix::app
