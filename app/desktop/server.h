#pragma once
// `vantorix desktop`: the emulated desktop served to a browser on the loopback address, with
// the toolbar open on it, live on the real clock.
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace vantorix::app {

struct DesktopOptions {
  int port = 0;                               // 0: any free port
  std::optional<std::filesystem::path> root;  // drive C:; by default the user's data folder
  bool fresh = false;                         // a temporary drive C:, removed at exit
  std::optional<std::filesystem::path> from;  // a session whose world lines build the desktop
  bool open = false;                          // start a browser on the address
  std::filesystem::path addonDir;
  std::filesystem::path saveDir;  // where "Save as session" writes
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::function<void(const std::string& address)> ready;  // called once the server listens
  std::chrono::milliseconds hostWait{10000};              // how long a request waits for a busy host
  std::function<void()> afterTurn;                        // on the host's thread after each turn (tests)
};

// Serves until stopped (SIGINT, SIGTERM or stopDesktop()); the exit code.
int runDesktop(DesktopOptions options);
void stopDesktop();

// The world of the built-in desktop: the files laid out the first time a drive is used, and the
// desktop built on every start.
std::string desktopDefaultFiles();
std::string desktopDefaultWindows();
// The text a fresh desktop is prepared from, and every recording of it starts with.
std::string desktopOpening();

}  // namespace vantorix::app
