// The routes of the desktop page and the checks on every request.
#include <charconv>

#include "app/desktop/desktop_server.h"
#include "app/desktop/document.h"

namespace vantorix::app {

namespace {

// Equal without a timing that tells how much of a guess was right.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Route patterns are regular expressions: a path is matched as its own characters.
std::string exactly(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool isJson(const std::string& type) {
  std::string t = type.substr(0, type.find(';'));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t == "application/json";
}

void refuse(httplib::Response& res, const Failure& f) {
  res.status = f.status;
  res.set_header("Connection", "close");
  res.set_content(f.reason + "\n", "text/plain");
}

}  // namespace

bool nestsWithin(std::string_view text, int most) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<json> inputBody(const std::string& text, std::string& why) {
  if (!nestsWithin(text, kMostNesting)) {
    why = "the input nests deeper than " + std::to_string(kMostNesting) + " levels";
    return std::nullopt;
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
    why = "the input is no JSON object with a kind";
    return std::nullopt;
  }
  return j;
}

std::optional<Failure> refusal(const httplib::Request& req, const std::string& token, int port) {
  // The Host header names the loopback address, so a page of another site that resolves its own
  // name here (DNS rebinding) is refused.
  std::string p = ":" + std::to_string(port);
  std::string host = req.get_header_value("Host");
  if (host != "127.0.0.1" + p && host != "localhost" + p) return Failure{403, "forbidden"};
  // A browser names the page that sent a request: only the desktop's own may.
  if (req.has_header("Origin")) {
    std::string origin = req.get_header_value("Origin");
    if (origin != "http://127.0.0.1" + p && origin != "http://localhost" + p) return Failure{403, "forbidden"};
  }
  bool post = req.method == "POST";
  if (req.has_header("Sec-Fetch-Site")) {
    std::string site = req.get_header_value("Sec-Fetch-Site");
    // The page itself is also opened from the address typed (none) or from the local file that
    // --open hands the browser (cross-site, a navigation); nothing else comes from elsewhere.
    bool page = !post && req.path == "/" &&
                (site == "none" || (site == "cross-site" && req.get_header_value("Sec-Fetch-Mode") == "navigate" &&
                                    req.get_header_value("Sec-Fetch-Dest") == "document"));
    if (site != "same-origin" && !page) return Failure{403, "forbidden"};
  }
  // A change carries the token in a header, which a form or a no-cors fetch of another page
  // cannot set; a read carries it in its address, as an img or an EventSource can.
  std::string given =
      post ? req.get_header_value("X-Token") : (req.has_param("token") ? req.get_param_value("token") : std::string());
  if (!sameSecret(given, token)) return Failure{403, "forbidden"};
  if (!post && req.method != "GET" && req.method != "HEAD") return Failure{405, "only GET and POST are answered"};
  if (post) {
    if (!isJson(req.get_header_value("Content-Type"))) return Failure{415, "a change is sent as application/json"};
    if (req.has_header("Transfer-Encoding")) return Failure{411, "a change is sent with its length"};
  }
  // Refused before a byte of the body is read.
  if (req.has_header("Content-Length")) {
    const std::string n = req.get_header_value("Content-Length");
    if (n.empty() || n.size() > 12 || n.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(n) > kMostBody)
      return Failure{413, "the body is over " + std::to_string(kMostBody) + " bytes"};
  }
  return std::nullopt;
}

Failure DesktopServer::onHost(const std::function<void(std::promise<Failure>&)>& f) {
  // Everything the two threads share lives here, held by both, so neither outlives the other's.
  struct Call {
    std::mutex mutex;
    bool started = false, withdrawn = false;
    std::promise<Failure> answer;
  };
  auto call = std::make_shared<Call>();
  auto result = call->answer.get_future();
  live_.post([f, call] {
    {
      std::lock_guard lock(call->mutex);
      if (call->withdrawn) return;  // the handler gave up on it: nothing is played
      call->started = true;
    }
    auto fail = [&](int status, const std::string& why) {
      try {
        call->answer.set_value({status, why});
      } catch (const std::future_error&) {  // answered already, then failed
      }
    };
    try {
      f(call->answer);
    } catch (const host::HostError& e) {
      fail(400, e.what());
    } catch (const std::exception& e) {
      // A library's failure ends this call, not the host's thread.
      fail(500, std::string("the input failed: ") + e.what());
    }
  });
  if (result.wait_for(o_.hostWait) != std::future_status::ready) {
    std::lock_guard lock(call->mutex);
    if (!call->started) {
      call->withdrawn = true;
      return {503, "the desktop is busy: nothing was done"};
    }
  }
  // Started: it answers before anything in it can wait.
  return result.get();
}

Failure DesktopServer::take(const std::string& body) {
  std::string why;
  auto j = inputBody(body, why);
  if (!j) return {400, why};
  std::promise<Failure> answer;
  auto result = answer.get_future();
  auto answered = [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  try {
    desk_.take(*j, [&answer](Failure told) {
      try {
        answer.set_value(std::move(told));
      } catch (const std::future_error&) {  // told once already
      }
    });
  } catch (const std::exception& e) {
    if (!answered()) return {500, e.what()};
  } catch (const host::emu::InputEnded& e) {  // a nested loop found no page to take inputs from
    if (!answered()) return {500, e.what};
  }
  if (!answered()) return {500, "the input gave no answer"};
  return result.get();
}

void DesktopServer::route() {
  http_.new_task_queue = [this] { return new WatchedPool(kWorkers, watch_); };
  http_.set_read_timeout(kReadSeconds, 0);
  http_.set_write_timeout(kReadSeconds, 0);
  // One request a connection: a connection left open holds no worker waiting for a next one.
  http_.set_keep_alive_max_count(1);
  http_.set_payload_max_length(kMostBody);
  http_.set_default_headers({{"Content-Security-Policy", "frame-ancestors 'none'"},
                             {"Referrer-Policy", "no-referrer"},
                             {"X-Content-Type-Options", "nosniff"}});
  http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string why = "the request failed";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      why += std::string(": ") + e.what();
    } catch (...) {
    }
    refuse(res, {500, why});
  });
  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    auto f = refusal(req, token_, port_);
    if (!f) {
      if (req.method != "POST") ConnectionWatch::requestRead();  // a read has no body to wait for
      return httplib::Server::HandlerResponse::Unhandled;
    }
    refuse(res, *f);
    return httplib::Server::HandlerResponse::Handled;
  });
  for (const auto& asset : desktopAssets())
    http_.Get(exactly(asset.path), [this, asset](const httplib::Request&, httplib::Response& res) {
      std::string body(asset.body);
      // The page asks for its own files with the token in their address.
      for (std::size_t at; (at = body.find("@TOKEN@")) != std::string::npos;) body.replace(at, 7, token_);
      res.set_header("Cache-Control", "no-store");
      res.set_content(body, std::string(asset.type));
    });
  http_.Get("/scene", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(events_.scene(), "application/json");
  });
  http_.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
    auto slot = events_.open();
    if (!slot) return refuse(res, {503, "too many event streams are open"});
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream", [this, slot, sent = std::uint64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
          std::string msg;
          if (!events_.next(sent, msg)) return false;
          return sink.write(msg.data(), msg.size());
        });
  });
  http_.Post("/input", [this](const httplib::Request& req, httplib::Response& res) {
    ConnectionWatch::requestRead();
    std::string why;
    auto j = inputBody(req.body, why);
    if (!j) return refuse(res, {400, why});
    auto arrived = std::chrono::steady_clock::now();
    Failure f = onHost([this, j = std::move(*j), arrived](std::promise<Failure>& answer) {
      pendingSince_ = arrived;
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
      auto drawn = std::make_shared<std::string>();
      Failure f = onHost([this, name, drawn](std::promise<Failure>& answer) {
        for (Window* w : h_.desktop().desktopList())
          if (w->def && w->def->picture)
            if (const host::Picture* pic = w->def->picture(name)) {
              *drawn = picturePng(*pic);
              break;
            }
        answer.set_value({drawn->empty() ? 404 : 200, ""});
      });
      if (f.status != 200) return refuse(res, {f.status, f.reason.empty() ? "no such picture" : f.reason});
      png = *drawn;
      std::lock_guard lock(mutex_);
      pictures_[name] = png;
    }
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(png, "image/png");
  });
  http_.Post("/save", [this](const httplib::Request&, httplib::Response& res) {
    ConnectionWatch::requestRead();
    // Shared with the host thread, which may still run after a wait that gave up.
    struct Saved {
      std::string session, transcript;
    };
    auto saved = std::make_shared<Saved>();
    Failure f = onHost([this, saved](std::promise<Failure>& answer) {
      std::string why;
      bool ok = desk_.save(saved->session, saved->transcript, why);
      answer.set_value({ok ? 200 : 409, why});
    });
    if (f.status != 200) return refuse(res, f);
    if (saved->session.empty()) return refuse(res, {500, "the desktop gave no session to save"});
    // The name is the program's own: nothing from the request reaches the path.
    auto stamp = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char name[64];
    std::strftime(name, sizeof name, "desktop-%Y%m%d-%H%M%S", std::localtime(&stamp));
    fs::path path = o_.saveDir / (std::string(name) + ".session");
    fs::path beside = o_.saveDir / (std::string(name) + ".transcript");
    for (const auto& [to, body] : {std::pair{path, &saved->session}, std::pair{beside, &saved->transcript}}) {
      std::ofstream out(to, std::ios::binary | std::ios::trunc);
      out << *body;
      out.close();  // a full disk shows at the flush of the close, not before
      if (!out) {
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(beside, ec);
        return refuse(res, {500, "cannot write " + to.string()});
      }
    }
    res.set_content(json{{"path", path.string()}, {"transcript", beside.string()}, {"session", saved->session}}.dump(
                        -1, ' ', false, json::error_handler_t::replace),
                    "application/json");
  });
  http_.Get("/drawing", [this](const httplib::Request& req, httplib::Response& res) { drawing(req, res); });
  http_.Get("/document", [this](const httplib::Request&, httplib::Response& res) { document(res); });
  http_.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
    json j;
    j["version"] = events_.version();
    std::lock_guard lock(mutex_);
    j["latencies"] = latencies_;
    j["still"] = stills_;
    res.set_content(j.dump(), "application/json");
  });
}

namespace {
void refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}
}  // namespace

void DesktopServer::drawing(const httplib::Request& req, httplib::Response& res) {
  // window=ID (as the scene numbers it) or a title; scale=N, whole device pixels a host pixel.
  std::string which = req.get_param_value("window");
  std::string scaleText = req.has_param("scale") ? req.get_param_value("scale") : "1";
  int scale = 0;
  auto [end, ec] = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
  if (ec != std::errc() || end != scaleText.data() + scaleText.size() || scale < 1 || scale > 16)
    return refuse(res, 400, "the scale is a whole number from 1 to 16");
  if (which.empty()) return refuse(res, 400, "name the window to draw");
  // Shared with the host thread, which may still run after a wait that gave up.
  struct Result {
    std::string png, why;
  };
  auto out = std::make_shared<Result>();
  Failure f = onHost([this, which, scale, out](std::promise<Failure>& answer) {
    const Window* w = nullptr;
    std::uint32_t id = 0;
    auto [e, err] = std::from_chars(which.data(), which.data() + which.size(), id);
    w = err == std::errc() && e == which.data() + which.size() ? h_.desktop().window(id) : h_.desktop().find(which);
    if (!w) return answer.set_value({404, "no window " + which + " is open"});
    out->png = windowPng(*w, DrawOptions{.scale = scale}, out->why);
    answer.set_value({out->png.empty() ? 500 : 200, out->why});
  });
  if (f.status != 200) return refuse(res, f.status, f.reason);
  res.set_header("Cache-Control", "no-store");
  res.set_content(out->png, "image/png");
}

void DesktopServer::document(httplib::Response& res) {
  auto file = std::make_shared<std::optional<fs::path>>();
  Failure f = onHost([this, file](std::promise<Failure>& answer) {
    // Write's document: the one argument of the last program started, when that was Write.
    const auto& argv = h_.lastStarted();
    if (argv.size() == 2 && host::emu::equalsNoCase(argv[0], "write")) *file = h_.world().resolve(argv[1]);
    answer.set_value(*file ? Failure{200, ""} : Failure{404, "Write has shown no document"});
  });
  if (f.status != 200) return refuse(res, f.status, f.reason);
  std::string why;
  auto text = documentText(**file, why);
  if (!text) return refuse(res, 404, why);
  res.set_header("Cache-Control", "no-store");
  res.set_content(*text, "text/plain; charset=utf-8");
}

}  // namespace vantorix::app
