// Any bytes as requests to the desktop, in-process: the first line gives a request's headers
// (tab-separated: Host, Origin, Sec-Fetch-Site, X-Token, Content-Type, Content-Length, method,
// path), each further line is one /input body taken on the host's thread. The checks never let
// a request through without the exact token and the loopback Host, every answer is 200, 400 or
// 500 with a reason, and nothing a body holds ends the desktop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/desktop_server.h"

namespace {

using namespace vantorix::app;

constexpr int kPort = 8080;
const std::string kToken = "0123456789abcdef0123456789abcdef";

std::vector<std::string> split(std::string_view s, char by) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    auto cut = s.find(by, at);
    out.emplace_back(s.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
    if (cut == std::string_view::npos) return out;
    at = cut + 1;
  }
}

void checkRequest(const std::string& line) {
  auto f = split(line, '\t');
  f.resize(8);
  httplib::Request req;
  const char* names[] = {"Host", "Origin", "Sec-Fetch-Site", "X-Token", "Content-Type", "Content-Length"};
  for (int i = 0; i < 6; ++i)
    if (!f[i].empty()) req.headers.emplace(names[i], f[i]);
  req.method = f[6].empty() ? "POST" : f[6];
  req.path = f[7].empty() ? "/input" : f[7];
  auto refused = refusal(req, kToken, kPort);
  if (refused) {
    if (refused->status < 400 || refused->reason.empty()) std::abort();
    return;
  }
  std::string host = req.get_header_value("Host");
  if (host != "127.0.0.1:8080" && host != "localhost:8080") std::abort();
  if (req.method == "POST" && req.get_header_value("X-Token") != kToken) std::abort();
  if (req.method != "POST" && req.get_param_value("token") != kToken) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lines = split(text, '\n');
  checkRequest(lines.front());
  static std::ostringstream quiet, transcript;
  quiet.str({});
  transcript.str({});
  SessionOptions so;
  so.addonDir = VTB_ADDON_DIR;
  so.out = &transcript;  // the desk drains it, as the desktop's does
  so.err = &quiet;
  Session session("desktop", so);
  std::string world = desktopDefaultFiles() + desktopDefaultWindows() + "dialogs stay\n", error;
  if (!session.prepare(world, error)) std::abort();
  Desk desk(session, transcript, world, "");
  if (!desk.open(error)) std::abort();
  DesktopOptions o;
  o.out = o.err = &quiet;
  DesktopServer server(o, session, desk);
  for (std::size_t i = 1; i < lines.size() && i < 64; ++i) {
    Failure f = server.take(lines[i]);
    if ((f.status != 200 && f.status != 400 && f.status != 500) || (f.status != 200 && f.reason.empty())) std::abort();
  }
  return 0;
}
