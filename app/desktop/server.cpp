#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "app/desktop/desktop_server.h"
#include "app/run/session_file.h"

namespace vantorix::app {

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
constexpr std::string_view kRecordingHeading =
    "# What a person did on the vantorix desktop, as a session that vantorix run replays.\n";
}  // namespace

std::string desktopOpening() {
  return std::string(kRecordingHeading) + desktopDefaultFiles() + desktopDefaultWindows() + "dialogs stay\n";
}

namespace {

std::atomic<host::emu::LiveInput*> gLive{nullptr};
std::atomic<httplib::Server*> gServer{nullptr};

void stopAll() {
  if (auto* live = gLive.load()) live->stop();
  if (auto* server = gServer.load()) server->stop();
}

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

// Starts a browser on ADDRESS through a page of mode 0600 in a folder of mode 0700 that
// redirects to it; the page's path in OPENER. Empty, or why not.
std::string openBrowser(const std::string& address, fs::path& opener) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  fs::path base = runtime && *runtime ? fs::path(runtime) : fs::temp_directory_path(ec);
  std::string tmpl = (base / "vantorix-open-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return std::strerror(errno);
  opener = fs::path(tmpl) / "desktop.html";
  int fd = ::open(opener.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  std::string page =
      "<!doctype html><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
      "<meta http-equiv=\"refresh\" content=\"0;url=" +
      address +
      "\"><title>vantorix desktop</title>"
      "<a href=\"" +
      address + "\">Open the desktop</a>\n";
  bool written = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
  if (::close(fd) != 0 || !written) return "cannot write " + opener.string();
  if (!host::emu::startDetached({"xdg-open", opener.string()})) return "xdg-open cannot be started";
  return {};
}

}  // namespace

void DesktopServer::publish() {
  // Every turn takes the scene; a turn that changed nothing (most pointer moves, an idle tick
  // that docks the toolbar where it was) costs a compare of keys and sends nothing.
  bool changed = scene_.take(h_, desk_.lastLines(), desk_.notice());
  if (changed) events_.publish(scene_.whole(), scene_.delta());
  if (!pendingSince_) return;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *pendingSince_).count();
  pendingSince_.reset();
  std::lock_guard lock(mutex_);
  auto& kept = changed ? latencies_ : stills_;
  kept.push_back(ms);
  if (kept.size() > kLatencies) kept.pop_front();
}

int DesktopServer::serve() {
  token_ = randomToken();
  h_.recorder().setQueuedKinds({});  // nobody takes effects here: keep none
  h_.loop().useRealClock();
  h_.loop().setInput(&input_);
  live_.setAfterTurn([this] {
    publish();
    if (o_.afterTurn) o_.afterTurn();
  });
  live_.setAdvance([this](std::int64_t now) { desk_.turn(now); });
  std::string why;
  if (!desk_.open(why)) {
    *o_.err << "vantorix: cannot open the toolbar: " << why << "\n";
    return 2;
  }
  publish();

  route();

  // SO_REUSEADDR alone: the library's default adds SO_REUSEPORT, which would let a second
  // server share a port that is taken.
  http_.set_tcp_nodelay(true);  // an update goes out when it is made, not after a delayed ack
  http_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void*>(&yes), sizeof yes);
  });
  port_ = o_.port ? (http_.bind_to_port("127.0.0.1", o_.port) ? o_.port : -1) : http_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    *o_.err << "vantorix: cannot listen on 127.0.0.1:" << o_.port << " (is the port taken?)\n";
    return 2;
  }
  std::string address = "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
  *o_.out << address << std::endl;
  gLive = &live_;
  gServer = &http_;
  watch_.start(port_);
  std::thread server([this] { http_.listen_after_bind(); });
  if (o_.ready) o_.ready(address);
  // The browser gets the address through a file only this user can read, which sends it on:
  // an argument of xdg-open would show the token to every user of the machine (ps).
  fs::path opener;
  if (o_.open) {
    std::string why = openBrowser(address, opener);
    if (!why.empty()) *o_.err << "vantorix: cannot start a browser (" << why << "); open " << address << "\n";
  }
  // A line whose handler fails stops, not the desktop: the desk shows the reason and the loop
  // goes on.
  for (bool more = true; more;) {
    try {
      more = input_.step();
    } catch (const host::emu::InputEnded&) {
      more = false;  // stopped while a dialog waited: the handlers that waited have unwound
    } catch (const host::HostError& e) {
      *o_.err << "vantorix: host error: " << e.what() << "\n";
    } catch (const std::exception& e) {
      // A library's failure inside one input ends that input, never the desktop.
      *o_.err << "vantorix: internal error: " << printable(e.what()) << "\n";
    }
  }
  events_.stop();
  http_.stop();
  server.join();
  watch_.stop();
  gLive = nullptr;
  gServer = nullptr;
  if (!opener.empty()) {
    std::error_code ec;
    fs::remove_all(opener.parent_path(), ec);
  }
  try {
    h_.closeAll();  // the toolbar's close step runs; every profile write was whole already
  } catch (const host::HostError& e) {
    *o_.err << "vantorix: host error while closing: " << e.what() << "\n";
  }
  return 0;
}

void stopDesktop() { stopAll(); }

int runDesktop(DesktopOptions o) {
  if (!o.out) o.out = &std::cout;
  if (!o.err) o.err = &std::cerr;
  if (o.saveDir.empty()) o.saveDir = fs::current_path();
  // Ctrl-C and SIGTERM are taken by a thread of their own, so the host's thread stops cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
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
  auto finish = [&](int code) {
    done = true;
    watcher.join();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return code;
  };

  SessionOptions so;
  so.addonDir = o.addonDir;
  std::ostringstream transcript;  // the desk takes it turn by turn
  so.out = &transcript;
  so.err = o.err;
  // The text the session is prepared from is the text a recording starts with, so that its
  // replay prints the same transcript; the lines that only make files print nothing.
  std::string text = std::string(kRecordingHeading), extra;
  if (o.from) {
    std::string fileText;
    if (std::string why; !readSessionFile(o.from->string(), fileText, why)) {
      *o.err << "vantorix: cannot read " << printable(o.from->string()) << ": " << why << "\n";
      return finish(2);
    }
    text += worldLines(fileText);
  }
  if (!o.fresh) {
    fs::path root = o.root ? *o.root : defaultRoot();
    std::error_code ec;
    bool first = !fs::exists(root / ".vantorix-desktop", ec);
    fs::create_directories(root, ec);
    if (ec) {
      *o.err << "vantorix: cannot make " << root.string() << ": " << ec.message() << "\n";
      return finish(2);
    }
    so.root = root;
    if (!o.from) text += (first ? desktopDefaultFiles() : std::string()) + desktopDefaultWindows();
    // What a later day starts from: the profile file as it stands goes into the recorded world.
    if (std::ifstream ini(root / "WINDOWS" / "VANTORIX.INI", std::ios::binary); ini) {
      std::string contents((std::istreambuf_iterator<char>(ini)), {});
      extra = "file C:\\WINDOWS\\VANTORIX.INI " + quoteHostAlways(contents) + "\n";
    }
    std::ofstream(root / ".vantorix-desktop") << "a desktop of vantorix\n";
  } else if (!o.from) {
    text += desktopDefaultFiles() + desktopDefaultWindows();
  }
  text += "dialogs stay\n";
  Session session("desktop", so);
  std::string error;
  if (!session.prepare(text, error)) {
    *o.err << error << "\n";
    return finish(2);
  }
  if (o.root || !o.fresh) *o.err << "vantorix: the desktop's drive C: is " << session.root().string() << "\n";
  Desk desk(session, transcript, text, extra);
  DesktopServer server(o, session, desk);
  return finish(server.serve());
}

}  // namespace vantorix::app
