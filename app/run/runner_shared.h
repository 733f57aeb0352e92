#pragma once
// What the runner's three files (the runner, its commands, its expectations) share.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "app/draw/draw.h"
#include "app/run/drive_files.h"
#include "app/run/parser.h"
#include "app/run/printable.h"
#include "app/run/session.h"
#include "app/run/suggest.h"
#include "host/emu/code_page.h"
#include "host/emu/designer.h"
#include "host/menus.h"
#include "host/profile/profile_file.h"

namespace vantorix::app::detail {

using host::emu::Effect;
using host::emu::EffectKind;

struct SessionStop {
  std::string message;
};

// The menu constants a session may name in `host-menu`: the host's own table.
using host::kMenuConstants;

// The effect kinds that wait in queues for expectations.
constexpr EffectKind kQueuedKinds[] = {EffectKind::Sent,        EffectKind::Dialog, EffectKind::Wrote,
                                       EffectKind::WriteFailed, EffectKind::Opened, EffectKind::OpenFailed,
                                       EffectKind::Launched};

inline bool queued(EffectKind k) {
  return std::find(std::begin(kQueuedKinds), std::end(kQueuedKinds), k) != std::end(kQueuedKinds);
}

// Design objects of the kinds a session can put into a design window.
struct NamedKind {
  std::string_view name;
  host::ObjectKind kind;
};
constexpr NamedKind kDesignKinds[] = {
    {"box", host::ObjectKind::Box},       {"field", host::ObjectKind::Field}, {"text", host::ObjectKind::Text},
    {"button", host::ObjectKind::Button}, {"line", host::ObjectKind::Line},   {"graphic", host::ObjectKind::Graphic},
};

constexpr long kLongestWait = 2147483647;

// The toolbar's timers, by the objects a session names them by.
constexpr std::string_view kToolbarTimers[] = {"VANTORIX", "ZoomButton"};

inline std::string effectSummary(const Effect& e) { return formatText(e).substr(9); }

// Figures as an expectation prints them: "3689 40".
inline std::string figures(const std::vector<std::int32_t>& v) {
  std::string out;
  for (auto n : v) {
    if (!out.empty()) out += ' ';
    out += std::to_string(n);
  }
  return out;
}

// The runner works in host text: the words of a line as the host takes them.
inline const std::string& arg(const SessionLine& line, std::size_t i) { return line.words[i].host; }

// What a person typed as a keyword ("dismiss", "absent", "*") is the word outside quotes.
inline bool keyword(const Word& w, std::string_view k) { return !w.quoted && w.text == k; }

}  // namespace vantorix::app::detail

// The names the runner's files (runner.cpp, play.cpp, expect.cpp) speak in.
namespace vantorix::app {
namespace fs = std::filesystem;
using host::emu::DialogAnswer;
using host::emu::DialogKind;
using host::emu::DialogRequest;
using host::emu::Effect;
using host::emu::EffectKind;
using host::emu::Host;
using host::emu::Mode;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using host::emu::WindowKind;
using namespace detail;
}  // namespace vantorix::app
