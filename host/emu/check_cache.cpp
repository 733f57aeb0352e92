#include "host/emu/check_cache.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
// The digest function itself, not the provider API: EVP_sha256() loads the default provider and
// builds its name tables first, which cost every process more than the digest of the module.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/emu/module_file.h"

namespace host::emu {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxVerdicts = 256;
constexpr std::string_view kPass = "passed by the module checker\n";

std::mutex lock;
std::optional<fs::path> chosen;  // set by keepVerdictsIn
bool none = false;               // set by keepNoVerdicts

fs::path defaultFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return fs::path(x) / "vantorix";
  if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".cache" / "vantorix";
  return {};
}

// The build ID in the notes of one loaded object, or in a file's note segments.
void noteBuildId(const char* notes, std::size_t size, std::string& out) {
  std::size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= size) {
    Elf64_Nhdr nh;
    std::memcpy(&nh, notes + at, sizeof nh);
    const std::size_t name = (nh.n_namesz + 3u) & ~std::size_t{3}, desc = (nh.n_descsz + 3u) & ~std::size_t{3};
    const std::size_t body = at + sizeof nh;
    if (body + name + desc > size) return;
    if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(notes + body, "GNU", 4) == 0) {
      out.assign(notes + body + name, nh.n_descsz);
      return;
    }
    at = body + name + desc;
  }
}

// The build ID of the loaded object that holds ADDRESS.
std::string loadedBuildId(const void* address) {
  struct Search {
    std::uintptr_t address;
    std::string id;
  } search{reinterpret_cast<std::uintptr_t>(address), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        bool holds = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& p = info->dlpi_phdr[i];
          const std::uintptr_t start = info->dlpi_addr + p.p_vaddr;
          if (p.p_type == PT_LOAD && s.address >= start && s.address < start + p.p_memsz) holds = true;
        }
        if (!holds) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const auto& p = info->dlpi_phdr[i];
          if (p.p_type == PT_NOTE && s.id.empty())
            noteBuildId(reinterpret_cast<const char*>(info->dlpi_addr + p.p_vaddr), p.p_memsz, s.id);
        }
        return 1;
      },
      &search);
  return search.id;
}

std::string fileBuildId(const fs::path& file) {
  std::string id;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return id;
  Elf64_Ehdr eh{};
  if (::pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh) &&
      std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum <= 64) {
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    const auto want = static_cast<ssize_t>(ph.size() * sizeof(Elf64_Phdr));
    if (::pread(fd, ph.data(), static_cast<std::size_t>(want), static_cast<off_t>(eh.e_phoff)) == want)
      for (const auto& p : ph) {
        if (p.p_type != PT_NOTE || p.p_filesz > 4096 || !id.empty()) continue;
        std::string notes(p.p_filesz, '\0');
        if (::pread(fd, notes.data(), notes.size(), static_cast<off_t>(p.p_offset)) == static_cast<ssize_t>(p.p_filesz))
          noteBuildId(notes.data(), notes.size(), id);
      }
  }
  ::close(fd);
  return id;
}

// What every verdict of this build is known by besides the module: the build IDs of the
// checker, the host library and the C library; empty when one of them has none.
const std::string& buildIds() {
  static const std::string ids = [] {
    std::string checker = fileBuildId(checkerPath());
    std::string hostLibrary = loadedBuildId(reinterpret_cast<const void*>(&sha256));
    std::string libc = loadedBuildId(reinterpret_cast<const void*>(&::open));
    if (checker.empty() || hostLibrary.empty() || libc.empty()) return std::string();
    return checker + '\0' + hostLibrary + '\0' + libc;
  }();
  return ids;
}

std::string hex(const Digest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The folder verdicts are kept in, made when missing; empty when there is none to use: one that
// is not a folder of the user's own, closed to everyone else, is not trusted.
fs::path folder(bool make) {
  std::lock_guard guard(lock);
  if (none) return {};
  fs::path dir = chosen ? *chosen : defaultFolder();
  if (dir.empty()) return {};
  if (make) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return {};
  return dir;
}

// The verdict file of a module of DIGEST, or empty when verdicts cannot be kept.
fs::path verdictFile(const Digest& module, bool make) {
  const std::string& ids = buildIds();
  if (ids.empty()) return {};
  fs::path dir = folder(make);
  if (dir.empty()) return {};
  std::string key(module.begin(), module.end());
  key += ids;
  return dir / ("check-" + hex(sha256(key)));
}

void dropOldest(const fs::path& dir) {
  std::vector<std::pair<fs::file_time_type, fs::path>> kept;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with("check-")) kept.emplace_back(e.last_write_time(ec), e.path());
  if (kept.size() <= kMaxVerdicts) return;
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i + kMaxVerdicts < kept.size(); ++i) fs::remove(kept[i].second, ec);
}
}  // namespace

Digest sha256(std::string_view bytes) {
  static_assert(sizeof(Digest) == SHA256_DIGEST_LENGTH);
  Digest d{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d.data());
  return d;
}

void keepVerdictsIn(const fs::path& dir) {
  std::lock_guard guard(lock);
  chosen = dir;
  none = false;
}

void keepNoVerdicts() {
  std::lock_guard guard(lock);
  none = true;
}

bool passedBefore(const Digest& module) {
  fs::path file = verdictFile(module, false);
  if (file.empty()) return false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[64];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n == static_cast<ssize_t>(kPass.size()) && std::string_view(buf, kPass.size()) == kPass;
}

void notePassed(const Digest& module) {
  fs::path file = verdictFile(module, true);
  if (file.empty()) return;
  // Written whole under another name first: a verdict is there whole or not at all.
  std::string temp = (file.parent_path() / ".new-XXXXXX").string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool ok = ::write(fd, kPass.data(), kPass.size()) == static_cast<ssize_t>(kPass.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return;
  }
  dropOldest(file.parent_path());
}

}  // namespace host::emu
