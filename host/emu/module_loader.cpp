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
  std::error_code ec;
  fs::path where = fs::absolute(file, ec);
  Known& known = known_[(ec ? file : where).lexically_normal().string()];
  auto read = readModuleFile(file, known.loaded ? known.image : std::string_view{}, why);
  if (!read) return std::nullopt;
  if (read->same) return known.loaded;
  const std::string& bytes = read->bytes;
  // Taken once per version: what the verdicts of the checker (kept and refused) are known by.
  const Digest digest = sha256(bytes);
  if (!known.refused.empty() && known.refusedDigest == digest) {
    why = known.refused;
    return std::nullopt;
  }
  if (std::string bad = checkModuleBytes(bytes); !bad.empty()) {
    why = "not a form module (" + bad + ")";
    return std::nullopt;
  }

  const std::string name = file.filename().string();
  const int copy = privateCopy(bytes, name, why);
  if (copy < 0) return std::nullopt;
  if (!passedBefore(digest)) {
    CheckerVerdict verdict = runChecker(copy, name);
    if (!verdict.ok) {
      ::close(copy);
      if (verdict.lasting) {
        known.refused = verdict.why;
        known.refusedDigest = digest;
      }
      why = verdict.why;
      return std::nullopt;
    }
    notePassed(digest);
  }
  std::string_view image = mapCopy(copy);
  if (image.size() != bytes.size()) {
    ::close(copy);
    why = "the module cannot be copied for loading (it cannot be mapped)";
    return std::nullopt;
  }
  // From here the loader may hold the copy by its path, so its descriptor stays open.
  auto opened = openModule(privatePath(copy), name, why);
  if (!opened) return std::nullopt;
  known.image = image;
  known.loaded = Loaded{std::make_shared<Module>(Module{copy, opened->handle}), opened->definition};
  return known.loaded;
}

}  // namespace host::emu
