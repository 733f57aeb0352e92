// Any host path against a world of two drives, aliases and symbolic links planted in drive C:
// (out of the drive, inside it, to nothing, round in a loop, out and back in): the canonical form
// is a drive path with no "." or ".." left, the real file it names never lies outside its drive's
// folder, and a write that outsideDrive() lets through lands inside the drive by the C library's
// own account of the links on the way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    fs::create_directories(root / "outside" / "forms");
    std::ofstream(root / "outside" / "forms" / "A.FSL") << "form";
    const char* links[][2] = {
        {"c/OUT", "../outside/forms"},
        {"c/WORK/UP", "../../outside"},
        {"c/IN", "WORK/Sub"},
        {"c/NOWHERE", "../outside/missing"},
        {"c/LATER", "WORK/missing"},
        {"c/LOOP", "LOOP2"},
        {"c/LOOP2", "LOOP"},
        {"c/BACK", "../outside/back"},
        {"outside/back", "../c/WORK"},
        {"c/WORK/Sub/FILE", "../../../outside/forms/A.FSL"},
        {"c/SELF", "."},
        {"c/TOD", "../d"},
    };
    for (const auto& l : links) fs::create_symlink(l[1], root / l[0]);
    world.mapDrive('C', root / "c");
    world.mapDrive('d', root / "d");
    world.setAlias("WORK", "C:\\WORK");
    world.setAlias("Deep", "C:\\WORK\\Sub");
    world.setAlias("LINKED", "C:\\OUT");
    world.setAlias("LOOPY", "C:\\LOOP");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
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

  std::string outside = f.world.outsideDrive(*real);
  // A refusal names the link on the way, by its host path on that drive.
  if (!outside.empty() && outside.rfind(std::string{c[0], ':', '\\'}, 0) != 0) std::abort();
  // What the C library resolves of the links that are there must agree with a write let through.
  std::error_code ec;
  fs::path lands = fs::weakly_canonical(*real, ec);
  if (!ec && outside.empty() && !under(lands, fs::canonical(base)) && lands != fs::canonical(base)) std::abort();
  return 0;
}
