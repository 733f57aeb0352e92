/*
 * Tries an addon folder beside the running program, then ../lib/vantorix/addon, and takes the
 * first that holds VANTORIX.FDL; an unreadable program link or no match gives nullopt.
 */
#include "app/run/addon.h"

#include <system_error>

namespace vantorix::app {

namespace fs = std::filesystem;

std::optional<fs::path> findAddonDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path dir = exe.parent_path();
  for (const fs::path& candidate : {dir / "addon", dir / ".." / "lib" / "vantorix" / "addon"})
    if (fs::exists(candidate / "VANTORIX.FDL", ec)) return fs::weakly_canonical(candidate, ec);
  return std::nullopt;
}

}  // namespace vantorix::app
