// The tools tab: cases, the user's world and the players its two suites share.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/profile/profile_file.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace tools_fixture {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Case {
  const char* what;
  const char* session;
};

// A user's form, report and script under the alias WORK.
constexpr std::string_view kWorld = R"(alias WORK C:\WORK
file C:\WORK\ORDERS.FSL
file C:\WORK\SALES.RSL
file C:\WORK\TOTALS.SSL
file C:\WORK\NOTES.TXT
)";

constexpr std::string_view kUndefinedStatus =
    "\"Undefined tool button.  Right-click to define Form, Report or Script to Run\"";
constexpr std::string_view kCannotRegister =
    "\"Cannot register new tool.  Error writing to VANTORIX.INI in the Windows directory.\"";

// The session text with its placeholders filled: $UNDEFINED and $CANNOT for the two long texts.
inline std::string expand(std::string_view text) {
  std::string s(text);
  for (auto [from, to] : {std::pair{std::string_view("$UNDEFINED"), kUndefinedStatus},
                          std::pair{std::string_view("$CANNOT"), kCannotRegister}})
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  return std::string(kWorld) + s;
}

// The session line that makes VANTORIX.INI hold TEXT.
inline std::string profileFile(std::string_view text) {
  return "file C:\\WINDOWS\\VANTORIX.INI " + app::quoteAlways(text) + "\n";
}

inline void playAll(std::span<const Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_SESSION_PASSES(expand(c.session));
  }
}

// A run on a drive C: whose VANTORIX.INI starts with the given bytes; the file as the run left it.
struct ProfileRun {
  testing::Run run;
  std::optional<std::string> after;
};

inline ProfileRun playWithProfile(const std::optional<std::string>& before, std::string_view session) {
  testing::TempDir drive("vantorix-tools");
  const fs::path& root = drive.path();
  if (root.empty()) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return {};
  }
  fs::path ini = root / "WINDOWS" / "VANTORIX.INI";
  if (before) {
    fs::create_directories(ini.parent_path());
    std::ofstream(ini, std::ios::binary) << *before;
  }
  app::SessionOptions o;
  o.root = root;
  ProfileRun r;
  r.run = testing::play(expand(session), o);
  if (fs::exists(ini)) r.after = testing::readAll(ini);
  return r;
}

}  // namespace tools_fixture
}  // namespace vantorix
