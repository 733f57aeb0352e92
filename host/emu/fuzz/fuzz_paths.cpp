// Any host path against a world of two drives and an alias: the canonical form is a drive path
// with no "." or ".." left, and the real file it names never lies outside its drive's folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/emu/world.h"

namespace {
namespace fs = std::filesystem;

struct Fixture {
  fs::path root = fs::temp_directory_path() / ("vtb-fuzz-paths-" + std::to_string(::getpid()));
  host::emu::World world;
  Fixture() {
    fs::create_directories(root / "c" / "WORK" / "Sub");
    fs::create_directories(root / "d");
    world.mapDrive('C', root / "c");
    world.mapDrive('d', root / "d");
    world.setAlias("WORK", "C:\\WORK");
    world.setAlias("Deep", "C:\\WORK\\Sub");
  }
};

bool under(const fs::path& p, const fs::path& base) {
  auto rel = p.lexically_normal().lexically_relative(base.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  std::string path(reinterpret_cast<const char*>(data), size);
  auto canonical = f.world.canonical(path);
  if (!canonical) {
    if (f.world.whyNot(path).empty()) std::abort();
    return 0;
  }
  const std::string& c = *canonical;
  if (c.size() < 3 || c[1] != ':' || c[2] != '\\') std::abort();
  if (c.find("\\..\\") != std::string::npos || c.ends_with("\\..") || c.find("\\.\\") != std::string::npos)
    std::abort();
  if (f.world.canonical(c) != canonical) std::abort();  // canonical twice is canonical once
  auto real = f.world.resolve(path);
  if (!real) std::abort();
  fs::path base = f.root / (c[0] == 'C' ? "c" : "d");
  if (!under(*real, base) && real->lexically_normal() != base.lexically_normal()) std::abort();
  return 0;
}
