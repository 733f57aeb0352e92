// The routes of the desktop page and the checks on every request.
#include "app/desktop/desktop_server.h"

namespace vantorix::app {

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
  auto answer = std::make_shared<std::promise<Failure>>();
  auto result = answer->get_future();
  live_.post([f, answer] {
    try {
      f(*answer);
    } catch (const host::HostError& e) {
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

void DesktopServer::route() {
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
      desk_.take(j, [&answer](Failure told) { answer.set_value(std::move(told)); });
    });
    res.status = f.status;
    if (!f.reason.empty()) res.set_content(f.reason + "\n", "text/plain");
  });
  http_.Get("/picture", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.get_param_value("name");
    std::string png;
    {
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
    std::string text, transcript;
    Failure f = onHost([&](std::promise<Failure>& answer) {
      std::string why;
      bool ok = desk_.save(text, transcript, why);
      answer.set_value({ok ? 200 : 409, why});
    });
    if (f.status != 200) {
      res.status = f.status;
      res.set_content(f.reason + "\n", "text/plain");
      return;
    }
    // The name is the program's own: nothing from the request reaches the path.
    auto stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char name[64];
    std::strftime(name, sizeof name, "desktop-%Y%m%d-%H%M%S", std::localtime(&stamp));
    fs::path path = o_.saveDir / (std::string(name) + ".session");
    fs::path beside = o_.saveDir / (std::string(name) + ".transcript");
    for (const auto& [to, body] : {std::pair{path, &text}, std::pair{beside, &transcript}}) {
      std::ofstream out(to, std::ios::binary | std::ios::trunc);
      out << *body;
      if (!out) {
        res.status = 500;
        res.set_content("cannot write " + to.string() + "\n", "text/plain");
        return;
      }
    }
    res.set_content(json{{"path", path.string()}, {"transcript", beside.string()}, {"session", text}}.dump(
                        -1, ' ', false, json::error_handler_t::replace),
                    "application/json");
  });
  http_.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    json j{{"version", version_}, {"latencies", latencies_}};
    res.set_content(j.dump(), "application/json");
  });

}

}  // namespace vantorix::app
