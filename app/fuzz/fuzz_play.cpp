// Any bytes played as a whole session: world set-up, the runner, the host and the add-on's
// modules, each run in a fresh temporary drive C:. Real paths are confined to that drive, so a
// fuzzed snapshot writes nowhere else. A run ends with one of its three exit codes, leaves no
// drive behind, names the file in each error and prints no raw control byte; a file operation
// that failed without a reason of its own is a fault.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "app/run/parser.h"
#include "app/run/session.h"

namespace {
namespace fs = std::filesystem;

// Time passing costs one round of the toolbar's timers every 300 ms and finds nothing new: a
// session that waits longer than this in all is not played.
constexpr std::int64_t kMostWaiting = 10 * 60 * 1000;

bool waitsTooLong(std::string_view text) {
  std::string error;
  std::int64_t total = 0;
  for (const auto& line : vantorix::app::parseSession("f.session", text, error)) {
    if (line.words.size() != 2 || line.words[0].text != "wait") continue;
    const std::string& ms = line.words[1].text;
    std::int64_t n = 0;
    auto r = std::from_chars(ms.data(), ms.data() + ms.size(), n);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && n > kMostWaiting - total)) return true;
    if (r.ec == std::errc() && n > 0) total += n;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (waitsTooLong(text)) return 0;
  std::ostringstream out, err;
  vantorix::app::SessionOptions options;
  options.addonDir = VTB_ADDON_DIR;
  options.confine = true;
  options.out = &out;
  options.err = &err;
  int code = -1;
  fs::path root;
  {
    vantorix::app::Session session("f.session", options);
    code = session.run(text);
    root = session.root();
  }
  if (code < 0 || code > 2) std::abort();
  std::error_code ec;
  if (!root.empty() && fs::exists(fs::symlink_status(root, ec))) std::abort();
  const std::string e = err.str();
  if (code == 2 && e.rfind("f.session:", 0) != 0) std::abort();
  for (unsigned char c : e)
    if ((c < 0x20 && c != '\n') || c == 0x7f) std::abort();
  // The runner's last resort for a file operation that failed where no reason was given, said
  // right after "f.session:LINE: "; the session's own words may say the same further along.
  std::istringstream lines(e);
  for (std::string line; std::getline(lines, line);) {
    auto colon = line.find(": ");
    if (colon != std::string::npos && line.compare(colon + 2, 24, "a file operation failed:") == 0) std::abort();
  }
  return 0;
}
