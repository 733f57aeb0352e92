#pragma once
// A desktop served on a thread of its own for the tests that meet it as a browser would.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "app/desktop/server.h"
#include "temp_dir.h"

namespace vantorix::testing {

namespace fs = std::filesystem;
using nlohmann::json;

// Stopped when the test ends.
class Served {
 public:
  explicit Served(int port = 0, fs::path saveDir = {}, std::function<void(app::DesktopOptions&)> more = {}) {
    options_.fresh = true;
    options_.port = port;
    options_.addonDir = VTB_ADDON_DIR;
    options_.saveDir = saveDir.empty() ? saved_.path() : saveDir;
    options_.out = &out_;
    options_.err = &err_;
    if (more) more(options_);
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
  std::string path(const std::string& p) const {
    return p + (p.find('?') == std::string::npos ? "?" : "&") + "token=" + token_;
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(5, 0);
    return c;
  }
  // A change as the page sends it: a POST of JSON with the token in its header.
  httplib::Result post(const std::string& p, const std::string& body, httplib::Headers more = {}) const {
    more.emplace("X-Token", token_);
    return client().Post(p.c_str(), more, body, "application/json");
  }
  httplib::Result input(const json& j) const { return post("/input", j.dump()); }
  const std::string& token() const { return token_; }
  json scene() const {
    auto r = client().Get(path("/scene"));
    return r && r->status == 200 ? json::parse(r->body) : json();
  }
  std::string err() const { return err_.str(); }

 private:
  TempDir saved_{"vtb-desktop-saved"};  // where "Save as session" writes, unless told
  app::DesktopOptions options_;
  std::ostringstream out_, err_;
  std::thread thread_;
  std::string token_;
  int port_ = 0;
  int code_ = -1;
};

}  // namespace vantorix::testing
