// Module files under the loader: a file rewritten while its module is loaded, and damaged copies
// of the built toolbar module that pass the look at the header but would kill the dynamic loader.
#include "host/emu/module_loader.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "host/emu/check_cache.h"
#include "host/emu/host.h"
#include "host/emu/module_file.h"
#include "host/module.h"
#include "temp_dir.h"

namespace host::emu {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Rewrites FILE in place, as a copy over it or an editor's save does: same file, new bytes.
void rewrite(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The checker's verdicts of these tests go to a folder of their own, never the user's; the
// programs the tests start find it in the environment.
const struct VerdictsOfTheTests {
  fs::path folder;
  VerdictsOfTheTests() {
    std::string tmpl = (fs::temp_directory_path() / "vtb-verdicts-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    folder = tmpl;
    ::setenv("XDG_CACHE_HOME", tmpl.c_str(), 1);
  }
  ~VerdictsOfTheTests() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
} kVerdicts;

const std::string& builtModule() {
  static const std::string bytes = readAll(fs::path(VTB_ADDON_DIR) / "VANTORIX.FDL");
  return bytes;
}

// Where the pieces of a module lie in its file, read from the built one's headers.
struct ElfMap {
  std::size_t phoff = 0, phsize = 0;     // program headers
  std::size_t dynamic = 0, dynsize = 0;  // dynamic section
  std::size_t dynsym = 0, dynsymsize = 0, dynstr = 0;

  explicit ElfMap(const std::string& b) {
    Elf64_Ehdr eh;
    std::memcpy(&eh, b.data(), sizeof eh);
    phoff = eh.e_phoff;
    phsize = std::size_t{eh.e_phnum} * sizeof(Elf64_Phdr);
    for (std::size_t i = 0; i < eh.e_phnum; ++i) {
      Elf64_Phdr p = at<Elf64_Phdr>(b, phoff + i * sizeof p);
      if (p.p_type == PT_DYNAMIC) dynamic = p.p_offset, dynsize = p.p_filesz;
    }
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
      Elf64_Shdr s = at<Elf64_Shdr>(b, eh.e_shoff + i * sizeof s);
      if (s.sh_type != SHT_DYNSYM) continue;
      dynsym = s.sh_offset, dynsymsize = s.sh_size;
      dynstr = at<Elf64_Shdr>(b, eh.e_shoff + s.sh_link * sizeof s).sh_offset;
    }
  }
  template <typename T>
  static T at(const std::string& b, std::size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
  }
  template <typename T>
  static void put(std::string& b, std::size_t offset, const T& v) {
    std::memcpy(b.data() + offset, &v, sizeof v);
  }
  // File offset of the dynamic entry TAG.
  std::size_t dynamicEntry(const std::string& b, Elf64_Sxword tag) const {
    for (std::size_t o = dynamic; o + sizeof(Elf64_Dyn) <= dynamic + dynsize; o += sizeof(Elf64_Dyn))
      if (at<Elf64_Dyn>(b, o).d_tag == tag) return o;
    throw std::runtime_error("no dynamic entry " + std::to_string(tag));
  }
  // File offset of the name of the needed library NAME.
  std::size_t needed(const std::string& b, std::string_view name) const {
    for (std::size_t o = dynamic; o + sizeof(Elf64_Dyn) <= dynamic + dynsize; o += sizeof(Elf64_Dyn)) {
      auto d = at<Elf64_Dyn>(b, o);
      if (d.d_tag == DT_NEEDED && std::string_view(b.data() + dynstr + d.d_un.d_val) == name)
        return dynstr + d.d_un.d_val;
    }
    throw std::runtime_error("no needed library " + std::string(name));
  }
  // File offset of the dynamic symbol NAME.
  std::size_t symbol(const std::string& b, std::string_view name) const {
    for (std::size_t o = dynsym; o + sizeof(Elf64_Sym) <= dynsym + dynsymsize; o += sizeof(Elf64_Sym))
      if (std::string_view(b.data() + dynstr + at<Elf64_Sym>(b, o).st_name) == name) return o;
    throw std::runtime_error("no symbol " + std::string(name));
  }
  // File offset of the program header of type TYPE, the INDEX-th of that type.
  std::size_t programHeader(const std::string& b, Elf64_Word type, int index = 0) const {
    for (std::size_t o = phoff; o < phoff + phsize; o += sizeof(Elf64_Phdr))
      if (at<Elf64_Phdr>(b, o).p_type == type && index-- == 0) return o;
    throw std::runtime_error("no program header " + std::to_string(type));
  }
};

// The built module without what only debuggers read (sections: symbols, line tables), which is
// most of its size: each loaded mutant stays in memory, and the loader reads the same image.
std::string withoutSections(const std::string& b) {
  auto eh = ElfMap::at<Elf64_Ehdr>(b, 0);
  std::size_t end = eh.e_phoff + std::size_t{eh.e_phnum} * sizeof(Elf64_Phdr);
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    auto p = ElfMap::at<Elf64_Phdr>(b, eh.e_phoff + i * sizeof(Elf64_Phdr));
    end = std::max<std::size_t>(end, p.p_offset + p.p_filesz);
  }
  eh.e_shoff = 0;
  eh.e_shnum = 0;
  eh.e_shstrndx = SHN_UNDEF;
  std::string image = b.substr(0, end);
  ElfMap::put(image, 0, eh);
  return image;
}

// A drive whose add-on folder holds a copy of the built toolbar module, and a host on it.
class ModuleLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "ADDON");
    rewrite(file(), builtModule());
    h.world().mapDrive('C', root);
    h.world().setAlias("VTB", "C:\\ADDON");
  }
  void TearDown() override { h.closeAll(); }
  fs::path file() const { return root / "ADDON" / "VANTORIX.FDL"; }
  Window* open() { return h.forms().openForm(":VTB:VANTORIX"); }

  vantorix::testing::TempDir tmp{"vtb-modules"};
  fs::path root = tmp.path();
  Host h;
};

TEST_F(ModuleLoading, AModuleRewrittenWhileLoadedKeepsRunningAndTheNextOpenReadsTheNewBytes) {
  const std::string& good = builtModule();
  struct Rewrite {
    const char* what;
    std::string bytes;
    const char* reasonHas;  // nullptr: the next open succeeds
  };
  const Rewrite cases[] = {
      {"garbage", "garbage", "not a form module (not a shared library"},
      {"cut to its first page", good.substr(0, 4096), "not a form module (a truncated shared library)"},
      {"emptied", "", "not a form module (not a shared library (too short))"},
      {"the about module", readAll(fs::path(VTB_ADDON_DIR) / "VANTOABT.FDL"), nullptr},
  };
  for (const Rewrite& c : cases) {
    SCOPED_TRACE(c.what);
    rewrite(file(), good);
    Window* w = open();
    ASSERT_NE(w, nullptr) << h.lastError();
    const std::uint32_t id = w->id;
    const FormDefinition* before = w->def;
    rewrite(file(), c.bytes);
    // The open toolbar's timers run its code, pages of it not touched before among them.
    h.loop().advance(600);
    ASSERT_EQ(h.desktop().window(id), w);
    Window* again = open();
    if (c.reasonHas) {
      EXPECT_EQ(again, nullptr);
      EXPECT_NE(h.lastError().find(c.reasonHas), std::string::npos) << h.lastError();
    } else {
      ASSERT_NE(again, nullptr) << h.lastError();
      EXPECT_NE(again->def, before);
      EXPECT_EQ(again->def->name, "VANTOABT") << "the new bytes are loaded, not the module loaded before";
      h.closeWindow(*again);
    }
    h.closeWindow(*w);
    EXPECT_EQ(h.desktop().window(id), nullptr);
    // The good bytes back open the toolbar again.
    rewrite(file(), good);
    Window* back = open();
    ASSERT_NE(back, nullptr) << h.lastError();
    EXPECT_EQ(back->def->name, "VANTORIX");
    // Bytes that were refused leave the module loaded before in place.
    if (c.reasonHas) {
      EXPECT_EQ(back->def, before);
    }
    h.closeWindow(*back);
  }
}

TEST_F(ModuleLoading, ChangedBytesOfTheSameModuleLoadBesideTheOnesAlreadyLoaded) {
  Window* first = open();
  ASSERT_NE(first, nullptr) << h.lastError();
  // Another build id: the same library, other bytes, all of them read by the loader.
  std::string other = builtModule();
  const ElfMap elf(other);
  const auto note = ElfMap::at<Elf64_Phdr>(other, elf.programHeader(other, PT_NOTE));
  other[note.p_offset + note.p_filesz - 1] ^= 1;
  rewrite(file(), other);
  Window* second = open();
  ASSERT_NE(second, nullptr) << h.lastError();
  EXPECT_NE(second->def, first->def);
  // Both run their own code: the two loads of one library name did not meet in the loader.
  h.loop().advance(600);
  EXPECT_NE(h.desktop().window(first->id), nullptr);
  EXPECT_NE(h.desktop().window(second->id), nullptr);
  Window* third = open();
  ASSERT_NE(third, nullptr) << h.lastError();
  EXPECT_EQ(third->def, second->def) << "unchanged bytes reuse the module loaded from them";
}

// Each version loaded lets its descriptor go once it is mapped: many versions opened one after
// another keep no descriptor each, and each still runs its own code.
TEST_F(ModuleLoading, VersionsLoadedOneAfterAnotherKeepNoDescriptorEach) {
  auto descriptors = [] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += !e.path().empty();
    return n;
  };
  ASSERT_NE(open(), nullptr) << h.lastError();
  const std::size_t before = descriptors();
  std::string other = withoutSections(builtModule());
  const ElfMap elf(other);
  const auto note = ElfMap::at<Elf64_Phdr>(other, elf.programHeader(other, PT_NOTE));
  std::vector<const FormDefinition*> defs;
  for (int version = 0; version < 40; ++version) {  // past the spellings one descriptor number takes
    other[note.p_offset + note.p_filesz - 1] = static_cast<char>(version);
    rewrite(file(), other);
    Window* w = open();
    ASSERT_NE(w, nullptr) << h.lastError();
    EXPECT_EQ(std::count(defs.begin(), defs.end(), w->def), 0) << "version " << version << " is a module of its own";
    defs.push_back(w->def);
    h.closeWindow(*w);
  }
  EXPECT_LE(descriptors(), before + 2);
}

// The same bytes met again by another loader at another path (the next session's fresh drive)
// take the module loaded from them: a process keeps one copy of each version, however many
// sessions it runs; other bytes still load a module of their own.
TEST_F(ModuleLoading, TheSameBytesElsewhereTakeTheModuleLoadedFromThemBefore) {
  auto copiesMapped = [] {
    std::ifstream in("/proc/self/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(in, line);)
      if (auto at = line.find("memfd:"); at != std::string::npos) files.insert(line.substr(line.rfind(' ', at)));
    return files.size();
  };
  std::string why;
  auto first = ModuleLoader().load(file(), why);
  ASSERT_TRUE(first) << why;
  const std::size_t copies = copiesMapped();
  for (int i = 0; i < 5; ++i) {
    const fs::path elsewhere = root / ("SESSION" + std::to_string(i)) / file().filename();
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(file(), elsewhere);
    auto again = ModuleLoader().load(elsewhere, why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(again->definition, first->definition);
  }
  EXPECT_EQ(copiesMapped(), copies);
  std::string other = withoutSections(builtModule());
  rewrite(file(), other);
  auto changed = ModuleLoader().load(file(), why);
  ASSERT_TRUE(changed) << why;
  EXPECT_NE(changed->definition, first->definition);
}

// Damaged copies that the look at the header lets through: the checker process meets the
// damage, and the open fails with its reason while the test process goes on.
struct Damage {
  const char* what;
  std::function<void(const ElfMap&, std::string&)> spoil;
  const char* reasonHas;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

const Damage kDamages[] = {
    {"DT_INIT_ARRAYSZ made 16 MiB",
     [](const ElfMap& p, std::string& b) {
       ElfMap::put<Elf64_Xword>(b, p.dynamicEntry(b, DT_INIT_ARRAYSZ) + offsetof(Elf64_Dyn, d_un), 16u << 20);
     },
     "the module file is damaged: the loader stopped with SIGSEGV"},
    {"DT_STRTAB far outside the image",
     [](const ElfMap& p, std::string& b) {
       ElfMap::put<Elf64_Addr>(b, p.dynamicEntry(b, DT_STRTAB) + offsetof(Elf64_Dyn, d_un), Elf64_Addr{1} << 40);
     },
     "the module file is damaged: the loader stopped with SIG"},
    {"DT_RELA's first relocation writing far outside the image",
     [](const ElfMap& p, std::string& b) {
       auto rela = ElfMap::at<Elf64_Dyn>(b, p.dynamicEntry(b, DT_RELA)).d_un.d_ptr;  // offset = address here
       ElfMap::put<Elf64_Addr>(b, rela + offsetof(Elf64_Rela, r_offset), Elf64_Addr{1} << 40);
     },
     "the module file is damaged: the loader stopped with SIG"},
    {"a needed library renamed", [](const ElfMap& p, std::string& b) { b[p.needed(b, "libvtbhost.so")] = 'X'; },
     "not a form module (Xibvtbhost.so: cannot open shared object file"},
    {"the entry point's symbol pointing into the ELF header",
     [](const ElfMap& p, std::string& b) {
       ElfMap::put<Elf64_Addr>(b, p.symbol(b, VTB_MODULE_ENTRY) + offsetof(Elf64_Sym, st_value), 8);
     },
     "the module file is damaged: the loader stopped with SIGSEGV"},
    {"the entry point's symbol made local",
     [](const ElfMap& p, std::string& b) {
       const std::size_t info = p.symbol(b, VTB_MODULE_ENTRY) + offsetof(Elf64_Sym, st_info);
       b[info] = static_cast<char>(ELF64_ST_INFO(STB_LOCAL, STT_FUNC));
     },
     "the module file has no form entry point"},
    {"the entry point's name changed",
     [](const ElfMap& p, std::string& b) {
       auto sym = ElfMap::at<Elf64_Sym>(b, p.symbol(b, VTB_MODULE_ENTRY));
       b[p.dynstr + sym.st_name] = 'w';
     },
     "the module file has no form entry point"},
    {"the writable segment's memory size made 64 TiB",
     [](const ElfMap& p, std::string& b) {
       ElfMap::put<Elf64_Xword>(b, p.programHeader(b, PT_LOAD, 3) + offsetof(Elf64_Phdr, p_memsz),
                                Elf64_Xword{1} << 46);
     },
     "not a form module ("},
    {"the dynamic segment moved outside the image",
     [](const ElfMap& p, std::string& b) {
       ElfMap::put<Elf64_Addr>(b, p.programHeader(b, PT_DYNAMIC) + offsetof(Elf64_Phdr, p_vaddr), Elf64_Addr{1} << 40);
     },
     "the module file is damaged: the loader stopped with SIG"},
    {"the program headers beyond the end (the header look)",
     [](const ElfMap&, std::string& b) { ElfMap::put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_phoff), b.size()); },
     "not a form module (a damaged shared library (program headers))"},
};

class DamagedModule : public ModuleLoading, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedModule, FailsTheOpenWithAReasonAndTheGoodModuleOpensAfter) {
  const Damage& d = GetParam();
  std::string bytes = builtModule();
  d.spoil(ElfMap(bytes), bytes);
  ASSERT_NE(bytes, builtModule());
  rewrite(file(), bytes);
  for (int attempt = 0; attempt < 2; ++attempt) {  // the second answer comes from what was learnt
    EXPECT_EQ(open(), nullptr);
    EXPECT_NE(h.lastError().find(d.reasonHas), std::string::npos) << h.lastError();
    EXPECT_NE(h.lastError().find("Cannot open form :VTB:VANTORIX: "), std::string::npos) << h.lastError();
  }
  rewrite(file(), builtModule());
  EXPECT_NE(open(), nullptr) << h.lastError();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModule, ::testing::ValuesIn(kDamages));

// Many random mutants of the header, program header, dynamic and symbol regions: none may end
// the test process. What became of them is printed for the record. The image without sections
// loads as the built module does; it is checked first like any mutant.
TEST(ModuleMutants, NoMutantEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
  const int count = 150;  // the checker starts slowly under the sanitizers
#else
  const int count = 900;
#endif
  const ElfMap elf(builtModule());
  const std::string good = withoutSections(builtModule());
  struct Region {
    std::size_t offset, size;
  };
  const Region regions[] = {
      {0, sizeof(Elf64_Ehdr)}, {elf.phoff, elf.phsize}, {elf.dynamic, elf.dynsize}, {elf.dynsym, elf.dynsymsize}};
  const std::uint64_t values[] = {0, 1, 0xff, 0x7fffffff, 0xffffffff, 16u << 20, ~std::uint64_t{0}, good.size()};
  std::mt19937_64 random(20240611);
  vantorix::testing::TempDir tmp("vtb-mutants");
  ASSERT_FALSE(tmp.path().empty());
  const fs::path file = tmp.path() / "VANTORIX.FDL";

  std::map<std::string, int> outcomes;
  {
    ModuleLoader loader;
    rewrite(file, good);
    std::string why;
    ASSERT_TRUE(loader.load(file, why)) << why;
    for (int i = 0; i < count; ++i) {
      std::string bytes = good;
      const Region& r = regions[random() % std::size(regions)];
      std::size_t at = r.offset + random() % r.size;
      switch (random() % 3) {
        case 0:  // one bit
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
          break;
        case 1:  // a word of the region set to an edge value
          at = std::min(at & ~std::size_t{7}, r.offset + r.size - 8);
          ElfMap::put(bytes, at, values[random() % std::size(values)]);
          break;
        default:  // a word of noise
          at = std::min(at & ~std::size_t{7}, r.offset + r.size - 8);
          ElfMap::put(bytes, at, random());
      }
      rewrite(file, bytes);
      std::string why;
      auto loaded = loader.load(file, why);
      std::string outcome;
      if (loaded) {
        std::uint64_t sum = 0;
        EXPECT_EQ(readDefinition(*loaded->definition, sum), "") << "mutant " << i;
        outcome = "loaded";
      } else if (std::string header = checkModuleBytes(bytes); !header.empty()) {
        EXPECT_EQ(why, "not a form module (" + header + ")") << "mutant " << i;
        outcome = "refused by the header look";
      } else if (auto sig = why.find("the loader stopped with SIG"); sig != std::string::npos) {
        outcome = "refused: the checker died of " + why.substr(sig + 24);
      } else if (why.find("the loader stopped with exit status") != std::string::npos) {
        outcome =
            "refused: the checker's loader exited " + std::to_string(std::stoi(why.substr(why.find("status") + 7)));
      } else {
        EXPECT_FALSE(why.empty()) << "mutant " << i;
        EXPECT_EQ(why.find("cannot be run"), std::string::npos) << why;
        EXPECT_EQ(why.find("did not end"), std::string::npos) << why;
        outcome = "refused: the checker's reason";
      }
      ++outcomes[outcome];
    }
  }
  for (const auto& [outcome, n] : outcomes) {
    std::cout << "  " << outcome << ": " << n << "\n";
    RecordProperty(outcome, n);
  }
}

}  // namespace
}  // namespace host::emu

namespace host::emu {
namespace {

// Modules whose own code ends the program with status 0: in the checker, that is no pass; in
// the host, it ends the run with status 2 and the reason, not with the module's status.
TEST_F(ModuleLoading, AModuleWhoseStartUpCodeEndsTheCheckerIsRefused) {
  rewrite(file(), readAll(VTB_EXIT_AT_START));
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(open(), nullptr);
    EXPECT_NE(h.lastError().find("Cannot open form :VTB:VANTORIX: its start-up code ended the program"),
              std::string::npos)
        << h.lastError();
  }
}

using ModuleLoadingDeathTest = ModuleLoading;
TEST_F(ModuleLoadingDeathTest, FormCodeThatEndsTheProgramEndsItWithStatusTwoAndTheReason) {
  for (const char* module : {VTB_EXIT_IN_CREATE, VTB_EXIT_ON_OPEN}) {
    SCOPED_TRACE(module);
    rewrite(file(), readAll(module));
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(2), "vantorix: the form \"Exits\": its code ended the program");
  }
}

// The checker's passing verdicts, kept in a folder of the test's own and read by loaders of
// later processes (a fresh loader stands for one).
class KeptVerdicts : public ModuleLoading {
 protected:
  void SetUp() override {
    ModuleLoading::SetUp();
    keepVerdictsIn(cache());
  }
  void TearDown() override {
    keepVerdictsIn(kVerdicts.folder / "vantorix");
    ModuleLoading::TearDown();
  }
  fs::path cache() const { return root / "cache" / "vantorix"; }
  // Checker runs of one load by a loader of its own.
  std::size_t checksOfALoad() {
    forgetLoadedVersions();
    ModuleLoader loader;
    std::string why;
    const std::size_t before = checksRun();
    EXPECT_TRUE(loader.load(file(), why)) << why;
    return checksRun() - before;
  }
  std::vector<fs::path> verdicts() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(cache())) out.push_back(e.path());
    return out;
  }
};

// What verdicts are kept by: SHA-256 itself (the standard's own examples, one of them longer
// than a block), never a digest that two modules could share by accident.
TEST(VerdictKey, IsTheSha256OfTheBytes) {
  auto hex = [](const Digest& d) {
    std::string out;
    for (unsigned char c : d) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
  };
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_F(KeptVerdicts, AnUnchangedModuleIsCheckedOnceAndOtherBytesAgain) {
  EXPECT_EQ(checksOfALoad(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(cache().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
  ASSERT_EQ(verdicts().size(), 1u);
  EXPECT_EQ(checksOfALoad(), 0u) << "the same bytes under the same checker: the kept verdict holds";

  std::string other = builtModule();
  const ElfMap elf(other);
  const auto note = ElfMap::at<Elf64_Phdr>(other, elf.programHeader(other, PT_NOTE));
  other[note.p_offset + note.p_filesz - 1] ^= 1;
  rewrite(file(), other);
  EXPECT_EQ(checksOfALoad(), 1u) << "changed bytes are checked";
  EXPECT_EQ(checksOfALoad(), 0u);
  EXPECT_EQ(verdicts().size(), 2u);
}

TEST_F(KeptVerdicts, AVerdictThatCannotBeTrustedIsCheckedAsWithout) {
  // Each spoils the kept verdicts, their folder or a spare path outside it.
  struct Case {
    const char* what;
    std::function<void(const std::vector<fs::path>& verdicts, const fs::path& folder, const fs::path& spare)> spoil;
    bool keptAfter;  // whether the check that follows keeps a verdict again
  };
  const Case cases[] = {
      {"the verdict damaged",
       [](const auto& verdicts, const auto&, const auto&) {
         for (const auto& v : verdicts) rewrite(v, "passed by someone\n");
       },
       true},
      {"the verdict a link",
       [](const auto& verdicts, const auto&, const auto& spare) {
         for (const auto& v : verdicts) {
           fs::rename(v, spare);
           fs::create_symlink(spare, v);
         }
       },
       true},
      {"the folder open to others",
       [](const auto&, const auto& folder, const auto&) {
         fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
       },
       false},
      {"verdicts turned off", [](const auto&, const auto&, const auto&) { keepNoVerdicts(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "cache");
    fs::remove(root / "elsewhere");
    keepVerdictsIn(cache());
    ASSERT_EQ(checksOfALoad(), 1u);
    c.spoil(verdicts(), cache(), root / "elsewhere");
    EXPECT_EQ(checksOfALoad(), 1u);
    EXPECT_EQ(checksOfALoad(), c.keptAfter ? 0u : 1u) << "nothing kept where it cannot be trusted";
  }
}

TEST_F(KeptVerdicts, TheOldestVerdictsGoBeyondTheBound) {
  fs::create_directories(cache());
  fs::permissions(cache(), fs::perms::owner_all, fs::perm_options::replace);
  for (int i = 0; i < 300; ++i) {
    const fs::path old = cache() / ("check-old" + std::to_string(i));
    rewrite(old, "passed by the module checker\n");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  EXPECT_EQ(checksOfALoad(), 1u);
  EXPECT_LE(verdicts().size(), 256u);
  EXPECT_EQ(checksOfALoad(), 0u) << "the newest verdict is the one kept";
}

}  // namespace
}  // namespace host::emu
