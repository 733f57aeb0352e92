#include "host/emu/module_loader.h"

#include <unistd.h>

#include <string_view>

#include "host/emu/module_file.h"

namespace host::emu {

namespace fs = std::filesystem;

namespace {
// A module loaded from its private copy. Neither is ever let go: the module stays mapped (see
// openModule), and the loader knows it by the path /proc/self/fd/N, which must not come to name
// another copy.
struct Module {
  int fd = -1;
  void* handle = nullptr;
};

}  // namespace

ModuleLoader::~ModuleLoader() = default;

std::optional<ModuleLoader::Loaded> ModuleLoader::load(const fs::path& file, std::string& why) {
  auto bytes = readModuleFile(file, why);
  if (!bytes) return std::nullopt;
  std::error_code ec;
  fs::path where = fs::absolute(file, ec);
  Known& known = known_[(ec ? file : where).lexically_normal().string()];
  const std::size_t hash = std::hash<std::string_view>{}(*bytes);
  if (known.loaded && known.hash == hash && holds(known.copy, *bytes)) return known.loaded;
  if (!known.refused.empty() && known.refusedHash == hash && known.refusedSize == bytes->size()) {
    why = known.refused;
    return std::nullopt;
  }
  if (std::string bad = checkModuleBytes(*bytes); !bad.empty()) {
    why = "not a form module (" + bad + ")";
    return std::nullopt;
  }

  const std::string name = file.filename().string();
  const int copy = privateCopy(*bytes, name, why);
  if (copy < 0) return std::nullopt;
  CheckerVerdict verdict = runChecker(copy, name);
  if (!verdict.ok) {
    ::close(copy);
    if (verdict.lasting) {
      known.refused = verdict.why;
      known.refusedHash = hash;
      known.refusedSize = bytes->size();
    }
    why = verdict.why;
    return std::nullopt;
  }
  // From here the loader may hold the copy by its path, so its descriptor stays open.
  auto opened = openModule(privatePath(copy), name, why);
  if (!opened) return std::nullopt;
  known.hash = hash;
  known.copy = copy;
  known.loaded = Loaded{std::make_shared<Module>(Module{copy, opened->handle}), opened->definition};
  return known.loaded;
}

}  // namespace host::emu
