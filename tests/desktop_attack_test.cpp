// The desktop server as another page, a slow client or a hostile body meets it: nothing of
// theirs is done, nothing ends the desktop, and the page goes on being served.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "desktop_served.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

using nlohmann::json;
using testing::Served;
namespace fs = std::filesystem;

// A raw request on a socket of its own: what a browser of another page, or a script, could send.
std::string raw(int port, const std::string& request) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  timeval tv{5, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(s);
  return out;
}

bool alive(const Served& d) { return d.scene().contains("windows"); }

TEST(DesktopUnderAttack, InputsOfTheWrongTypeOrNestingAreRefusedAndTheDesktopLives) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  // A field of the wrong type that a library throws on ends that input, not the host's thread.
  const std::string cases[] = {
      R"({"kind":"down","x":0,"y":0,"shift":1})",
      R"({"kind":"open","what":null})",
      R"({"kind":"type","text":7})",
      R"({"kind":"move","x":18446744073709551615,"y":0})",
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(d.post("/input", c)) << c;
    ASSERT_TRUE(alive(d)) << "after " << c;
  }
  // Nesting is refused before anything is built (100,000 levels overflowed the stack).
  for (const std::string& c : {deep, R"({"kind":"leave","a":)" + std::string(65, '[') + std::string(65, ']') + "}"}) {
    auto r = d.post("/input", c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_NE(r->body.find("nests deeper than 64"), std::string::npos) << r->body;
    ASSERT_TRUE(alive(d));
  }
  // 64 levels deep is within the limit.
  auto ok = d.post("/input", R"({"kind":"leave","a":)" + std::string(63, '[') + std::string(63, ']') + "}");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
}

TEST(DesktopUnderAttack, AnotherPageCannotMakeAChange) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  std::string port = std::to_string(d.port());
  std::string open = R"({"kind":"open","what":"design-form"})";
  auto c = d.client();
  struct Case {
    const char* what;
    httplib::Result r;
    int status;
  };
  Case cases[] = {
      // A form of another page posts text/plain, and can put the token nowhere but the address.
      {"text/plain with the token in the address", c.Post(d.path("/input").c_str(), open, "text/plain"), 403},
      {"text/plain with the token", c.Post("/input", httplib::Headers{{"X-Token", d.token()}}, open, "text/plain"),
       415},
      {"a page of another port", d.post("/input", open, {{"Origin", "http://127.0.0.1:1"}}), 403},
      {"a cross-site fetch", d.post("/input", open, {{"Sec-Fetch-Site", "same-site"}}), 403},
      {"a save from another page", d.post("/save", "{}", {{"Origin", "http://localhost:9"}}), 403},
      {"the token in the address of a POST", c.Post(d.path("/save").c_str(), "{}", "application/json"), 403},
  };
  for (auto& k : cases) {
    ASSERT_TRUE(k.r) << k.what;
    EXPECT_EQ(k.r->status, k.status) << k.what;
    EXPECT_EQ(k.r->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << k.what;
    EXPECT_EQ(k.r->get_header_value("Referrer-Policy"), "no-referrer") << k.what;
  }
  json after = d.scene();
  for (const auto& w : after["windows"]) EXPECT_EQ(w["name"].get<std::string>().find("NEW"), std::string::npos);
  // The page itself and the desktop's own page's requests do get in.
  EXPECT_EQ(d.post("/input", open, {{"Origin", "http://127.0.0.1:" + port}, {"Sec-Fetch-Site", "same-origin"}})->status,
            200);
  EXPECT_EQ(c.Get(d.path("/"), httplib::Headers{{"Sec-Fetch-Site", "none"}})->status, 200);
  EXPECT_EQ(c.Get(d.path("/scene"), httplib::Headers{{"Sec-Fetch-Site", "none"}})->status, 403);
  // A token with more after it is not the token; routes are their own characters.
  EXPECT_EQ(c.Get(("/scene?token=" + d.token() + "zz").c_str())->status, 403);
  EXPECT_EQ(c.Get(d.path("/appXjs"))->status, 404);
  EXPECT_EQ(c.Get(d.path("/app.js"))->status, 200);
}

TEST(DesktopUnderAttack, NoLargeBodyIsReadWithOrWithoutTheToken) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  // A length announced is refused before one byte of the body comes, with the token or without:
  // the answer is there although the body never is.
  for (bool token : {false, true}) {
    std::string head = "POST /input HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(d.port()) +
                       (token ? "\r\nX-Token: " + d.token() : std::string()) +
                       "\r\nContent-Type: application/json\r\nContent-Length: 200000000\r\n\r\n";
    std::string answer = raw(d.port(), head);
    EXPECT_EQ(answer.rfind(token ? "HTTP/1.1 413" : "HTTP/1.1 403", 0), 0u) << answer;
  }
  // A body sent whole is not taken either (the client may see the connection end first).
  if (auto r = d.post("/input", std::string(2 << 20, ' '))) {
    EXPECT_EQ(r->status, 413);
  }
  EXPECT_TRUE(alive(d));
}

TEST(DesktopUnderAttack, OpenStreamsNeverStarveRequestsAndClosedOnesAreNoticed) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  std::string request =
      "GET " + d.path("/events") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(d.port()) + "\r\n\r\n";
  auto openStream = [&] {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(d.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[256];
    timeval tv{3, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    return std::make_pair(s, std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
  };
  std::vector<int> streams;
  for (int i = 0; i < 20; ++i) {
    auto [s, first] = openStream();
    if (first.rfind("HTTP/1.1 200", 0) == 0)
      streams.push_back(s);
    else {
      EXPECT_EQ(first.rfind("HTTP/1.1 503", 0), 0u) << first;
      ::close(s);
    }
  }
  EXPECT_EQ(streams.size(), 4u);
  // Requests still go through at once while every stream is taken.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(alive(d)) << i;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  for (int s : streams) ::close(s);
  // The heartbeat finds the readers gone within about a second; then new streams open.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  auto [s, first] = openStream();
  EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
  ::close(s);
}

TEST(DesktopUnderAttack, ARequestWithoutTheTokenIsClosedOnceItsHeadersAreRead) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  // Keep-alive asked for, a body promised and never sent: the answer comes and the connection ends.
  std::string head = "POST /input HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(d.port()) +
                     "\r\nConnection: keep-alive\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n";
  auto t0 = std::chrono::steady_clock::now();
  std::string answer = raw(d.port(), head);
  EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << answer;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// Clients that send their headers a byte a second, never pausing long enough for a read to time
// out, more of them than there are workers: each is cut off when its request's time is up, and
// requests get through again.
TEST(DesktopUnderAttack, SlowClientsAreCutOffWhenTheirRequestsTimeIsUp) {
  Served d;
  ASSERT_GT(d.port(), 0) << d.err();
  std::vector<int> slow;
  for (int i = 0; i < 24; ++i) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(d.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    slow.push_back(s);
  }
  const std::string head = "GET /scene HTTP/1.1\r\nX-Padding: " + std::string(64, 'a');
  for (std::size_t k = 0; k < 9; ++k) {
    for (int s : slow) ::send(s, head.data() + k, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // Every one of them was ended by the server (end of stream, or a reset).
  int ended = 0;
  for (int s : slow) {
    char c;
    timeval tv{1, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = ::recv(s, &c, 1, 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) ++ended;
    ::close(s);
  }
  EXPECT_EQ(ended, 24);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(alive(d));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// A host busy past the limit (a form module that takes long to build): the request is 503, it
// writes nothing, and it is not played when the host wakes.
TEST(DesktopUnderAttack, ABusyHostGivesBusyAndTheRequestIsWithdrawn) {
  testing::TempDir saves;
  std::atomic<bool> stall{false};
  Served d(0, saves.path(), [&](app::DesktopOptions& o) {
    o.hostWait = std::chrono::milliseconds(300);
    o.afterTurn = [&] {
      if (stall.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    };
  });
  ASSERT_GT(d.port(), 0) << d.err();
  stall = true;
  ASSERT_EQ(d.input({{"kind", "leave"}})->status, 200);  // the turn after it stalls
  auto save = d.post("/save", "{}");
  ASSERT_TRUE(save);
  EXPECT_EQ(save->status, 503) << save->body;
  auto open = d.input({{"kind", "open"}, {"what", "design-form"}});
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 503) << open->body;
  auto picture = d.client().Get(d.path("/picture?name=anything"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 503);
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // the host wakes
  EXPECT_TRUE(fs::is_empty(saves.path()));
  json woken = d.scene();
  for (const auto& w : woken["windows"])
    EXPECT_EQ(w["name"].get<std::string>().find("NEW"), std::string::npos) << w["name"];
  // Awake, the same save is whole.
  auto again = d.post("/save", "{}");
  ASSERT_EQ(again->status, 200);
  EXPECT_FALSE(json::parse(again->body)["session"].get<std::string>().empty());
}

// --open hands the browser a file only this user reads, never the token on a command line that
// every user sees, and reaps the opener when it ends.
TEST(DesktopUnderAttack, OpenKeepsTheTokenOffTheCommandLineAndLeavesNoZombie) {
  testing::TempDir bin;
  fs::path log = bin.path() / "log";
  {
    std::ofstream script(bin.path() / "xdg-open");
    script << "#!/bin/sh\necho \"$$\" > '" << log.string() << ".pid'\n"
           << "{ echo \"args: $*\"; stat -c %a \"$1\"; cat \"$1\"; } > '" << log.string() << "'\n";
  }
  fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  {
    Served d(0, {}, [](app::DesktopOptions& o) { o.open = true; });
    for (int i = 0; i < 50 && !fs::exists(log.string() + ".pid"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_GT(d.port(), 0) << d.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string seen = testing::readAll(log);
    std::string args = seen.substr(0, seen.find('\n'));
    EXPECT_EQ(args.find(d.token()), std::string::npos) << args;
    EXPECT_NE(seen.find("\n600\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("/?token=" + d.token()), std::string::npos) << seen;
    // Ended and reaped: no entry for it is left, not even a zombie's.
    std::string pid = testing::readAll(log.string() + ".pid");
    pid = pid.substr(0, pid.find('\n'));
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists("/proc/" + pid)) << testing::readAll("/proc/" + pid + "/stat");
  }
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace vantorix
