#include "host/emu/module_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string_view>

#include "host/emu/module_file.h"

namespace host::emu {

namespace fs = std::filesystem;

namespace {
// A module loaded from its private copy. The module stays mapped for good (see openModule); the
// copy's descriptor is let go once it is, since the mappings keep the bytes.
struct Module {
  void* handle = nullptr;
};

// Every version this process has loaded, by the digest of its bytes, with the mapping of its
// copy. A module is never unloaded, so the same bytes met again (at another path, by another
// host: a fresh drive for each session) take the module loaded from them before rather than a
// copy of their own, and a process keeps one copy of each version however many sessions it runs.
struct Version {
  ModuleLoader::Loaded loaded;
  std::string_view image;
};
std::mutex gVersionsMutex;
std::map<Digest, Version>& versions() {
  static auto* v = new std::map<Digest, Version>;  // never destroyed: its modules outlive main
  return *v;
}

}  // namespace

ModuleLoader::~ModuleLoader() = default;

void forgetLoadedVersions() {
  std::lock_guard lock(gVersionsMutex);
  versions().clear();
}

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
  std::lock_guard lock(gVersionsMutex);
  if (auto it = versions().find(digest); it != versions().end()) {
    known.image = it->second.image;
    known.loaded = it->second.loaded;
    return known.loaded;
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
  // Under a path of its own: a path given before would give the module loaded then.
  const LoadPath at = uniqueLoadPath(copy);
  if (at.path.empty()) {
    ::close(at.fd);
    why = "the module cannot be copied for loading (no descriptor is free)";
    return std::nullopt;
  }
  auto opened = openModule(at.path, name, why);
  // Mapped, or refused: either way the descriptor is done with (a refused module may have been
  // partly mapped, and the mappings keep what they need).
  ::close(at.fd);
  if (!opened) {
    ::munmap(const_cast<char*>(image.data()), image.size());
    return std::nullopt;
  }
  // The image stays mapped with its version: it shares the module's own pages.
  known.image = image;
  known.loaded = Loaded{std::make_shared<Module>(Module{opened->handle}), opened->definition};
  versions()[digest] = Version{*known.loaded, image};
  return known.loaded;
}

}  // namespace host::emu
