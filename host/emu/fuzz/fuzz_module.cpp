// Patches to the built toolbar module's ELF header, program headers, dynamic section and dynamic
// symbols, each patched copy checked as the host checks a module before it loads it: the look at
// the header, then the checker program in a process of its own. A crash of the dynamic loader is
// the checker's and comes back as a refusal; a fault here is the host's side going wrong: a read
// outside the bytes, a refusal without a reason, a checker that could not be run.
#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/emu/module_file.h"

namespace {

struct Region {
  std::size_t offset, size;
};

struct Module {
  std::string bytes;
  std::vector<Region> regions;

  Module() {
    std::ifstream in(VTB_FUZZ_MODULE, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
      std::fprintf(stderr, "cannot read %s\n", VTB_FUZZ_MODULE);
      std::abort();
    }
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    regions.push_back({0, sizeof eh});
    regions.push_back({eh.e_phoff, std::size_t{eh.e_phnum} * sizeof(Elf64_Phdr)});
    for (std::size_t i = 0; i < eh.e_phnum; ++i) {
      Elf64_Phdr p;
      std::memcpy(&p, bytes.data() + eh.e_phoff + i * sizeof p, sizeof p);
      if (p.p_type == PT_DYNAMIC) regions.push_back({p.p_offset, p.p_filesz});
    }
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
      Elf64_Shdr s;
      std::memcpy(&s, bytes.data() + eh.e_shoff + i * sizeof s, sizeof s);
      if (s.sh_type == SHT_DYNSYM) regions.push_back({s.sh_offset, s.sh_size});
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Module module;
  std::string bytes = module.bytes;
  // Each patch: the region (1 byte), the place in it (2), the width 1, 2, 4 or 8 (1), the value (8).
  constexpr std::size_t kPatch = 12, kPatches = 16;
  for (std::size_t at = 0; at + kPatch <= size && at < kPatch * kPatches; at += kPatch) {
    const Region& r = module.regions[data[at] % module.regions.size()];
    std::uint16_t place;
    std::memcpy(&place, data + at + 1, sizeof place);
    const std::size_t width = std::size_t{1} << (data[at + 3] % 4);
    if (r.size < width) continue;
    const std::size_t offset = r.offset + std::min<std::size_t>(place % r.size, r.size - width);
    std::memcpy(bytes.data() + offset, data + at + 4, width);
  }
  if (!host::emu::checkModuleBytes(bytes).empty()) return 0;
  std::string why;
  const int copy = host::emu::privateCopy(bytes, "VANTORIX.FDL", why);
  if (copy < 0) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
  }
  const host::emu::CheckerVerdict verdict = host::emu::runChecker(copy, "VANTORIX.FDL");
  ::close(copy);
  if (!verdict.ok && (verdict.why.empty() || verdict.why.find("cannot be run") != std::string::npos)) {
    std::fprintf(stderr, "refused without a usable reason: [%s]\n", verdict.why.c_str());
    std::abort();
  }
  return 0;
}
