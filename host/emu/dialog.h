#pragma once
// A dialog as the host asks it, the answer a person gives, and an open dialog window's state.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/dialogs.h"
#include "host/emu/kinds.h"

namespace host::emu {

struct DialogRequest {
  DialogKind kind{};
  std::string title;
  std::string text;
  std::vector<std::pair<std::string, bool>> items;  // popup items and their check marks
};

struct DialogAnswer {
  bool cancelled = false;
  std::string text;  // answer, typed text or chosen item
  FileBrowserInfo browser;
  std::string file;
};

// A dialog window's question and, once given, its answer.
struct DialogState {
  DialogRequest request;
  std::optional<DialogAnswer> answer;
  std::uint32_t returnTo = 0;  // the window that was active when it opened
};

}  // namespace host::emu
