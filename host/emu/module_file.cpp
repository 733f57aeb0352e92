#include "host/emu/module_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace host::emu {

namespace {
bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}
}  // namespace

std::string checkModuleFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "the file cannot be read";
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  Elf64_Ehdr eh{};
  if (size < sizeof eh || !in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return "not a shared library (too short)";
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return "not a shared library";
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != EM_X86_64)
    return "a shared library for another machine";
  if (eh.e_type != ET_DYN) return "not a shared library (not a dynamic object)";
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > 256 ||
      !within(eh.e_phoff, std::uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), size))
    return "a damaged shared library (program headers)";
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  in.seekg(static_cast<std::streamoff>(eh.e_phoff));
  if (!in.read(reinterpret_cast<char*>(ph.data()), static_cast<std::streamsize>(ph.size() * sizeof(Elf64_Phdr))))
    return "a damaged shared library (program headers)";
  bool loads = false;
  for (const auto& p : ph) {
    if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) continue;
    loads = loads || p.p_type == PT_LOAD;
    if (!within(p.p_offset, p.p_filesz, size)) return "a truncated shared library";
  }
  if (!loads) return "a damaged shared library (nothing to load)";
  if (eh.e_shoff != 0 && !within(eh.e_shoff, std::uint64_t{eh.e_shnum} * eh.e_shentsize, size))
    return "a truncated shared library";
  return {};
}

}  // namespace host::emu
