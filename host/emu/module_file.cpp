#include "host/emu/module_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/module.h"

extern char** environ;

namespace host::emu {

namespace fs = std::filesystem;

namespace {
constexpr const char* kChecker = "vtbmodcheck";
constexpr int kCheckSeconds = 10;
constexpr int kCopyFd = 3;  // where the checker finds the bytes
// Far above any form module; a bigger file is not read into memory at all.
constexpr std::uint64_t kMaxModuleBytes = 256u << 20;
// A definition deeper or larger than this is damaged (or a loop), not a form.
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxObjects = 100000;

bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::string errnoText(int e) { return std::strerror(e); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
}  // namespace

std::optional<ModuleBytes> readModuleFile(const std::filesystem::path& file, std::string_view same, std::string& why) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "not a form module (the file cannot be read)";
    return std::nullopt;
  }
  // Read to the end rather than to the size seen first: the file may change meanwhile, and what
  // was read is what gets checked and loaded. While what was read matches SAME nothing is kept:
  // an unchanged module costs its read and a compare, not a copy.
  ModuleBytes out;
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  bool comparing = !same.empty() && (!sized || static_cast<std::uint64_t>(st.st_size) == same.size());
  if (!comparing && sized && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= kMaxModuleBytes)
    out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::size_t at = 0;  // bytes read
  char buf[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      why = "not a form module (the file cannot be read)";
      return std::nullopt;
    }
    if (got == 0) break;
    const auto n = static_cast<std::size_t>(got);
    if (at + n > kMaxModuleBytes) {
      ::close(fd);
      why = "not a form module (far too large)";
      return std::nullopt;
    }
    if (comparing && (at + n > same.size() || std::memcmp(buf, same.data() + at, n) != 0)) {
      // The first difference: what came before it is SAME's.
      comparing = false;
      out.bytes.reserve(std::max<std::size_t>(same.size(), at + n));
      out.bytes.assign(same.substr(0, at));
    }
    if (!comparing) out.bytes.append(buf, n);
    at += n;
  }
  ::close(fd);
  if (comparing && at == same.size())
    out.same = true;
  else if (comparing)
    out.bytes.assign(same.substr(0, at));  // shorter: a prefix of SAME
  return out;
}

std::string checkModuleBytes(std::string_view bytes) {
  const std::uint64_t size = bytes.size();
  Elf64_Ehdr eh{};
  if (size < sizeof eh) return "not a shared library (too short)";
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return "not a shared library";
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != EM_X86_64)
    return "a shared library for another machine";
  if (eh.e_type != ET_DYN) return "not a shared library (not a dynamic object)";
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > 256 ||
      !within(eh.e_phoff, std::uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), size))
    return "a damaged shared library (program headers)";
  std::vector<Elf64_Phdr> ph(eh.e_phnum);
  std::memcpy(ph.data(), bytes.data() + eh.e_phoff, ph.size() * sizeof(Elf64_Phdr));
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

int privateCopy(std::string_view bytes, const std::string& name, std::string& why) {
  int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  bool sealable = fd >= 0;
  if (fd < 0) {
    // Without memory files: a file with no name in the temporary folder, reachable only by its
    // descriptor.
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (!ec) fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
  }
  if (fd < 0) {
    why = "the module cannot be copied for loading (" + errnoText(errno) + ")";
    return -1;
  }
  if (!writeAll(fd, bytes) ||
      (sealable && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)) {
    why = "the module cannot be copied for loading (" + errnoText(errno) + ")";
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string_view mapCopy(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
  // The copy is sealed against shrinking (or reachable by no name), so the mapping never points
  // past its end.
  void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return {};
  return {static_cast<const char*>(at), static_cast<std::size_t>(st.st_size)};
}

std::string privatePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

LoadPath uniqueLoadPath(int fd) {
  // Each number takes at most this many spellings before the copy moves to a higher one.
  constexpr int kSpellings = 32;
  static std::mutex lock;
  static std::map<int, int> used;
  std::lock_guard guard(lock);
  while (used[fd] >= kSpellings) {
    int higher = ::fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
    if (higher < 0) return {fd, {}};
    ::close(fd);
    fd = higher;
  }
  const int n = used[fd]++;
  return {fd, "/proc/self/fd" + std::string(static_cast<std::size_t>(n) + 1, '/') + std::to_string(fd)};
}

namespace {
// The checker is installed beside the host library, in lib/ next to bin/. Code built into a
// program rather than the library looks from the program's folder.
fs::path checkerProgram() { return besideHostLibrary(kChecker); }

std::string cannotRun(const std::string& what) { return "the module check cannot be run (" + what + ")"; }

// The last line of OUT that starts with PREFIX, without it.
std::string lastLine(std::string_view out, std::string_view prefix) {
  while (!out.empty()) {
    std::size_t end = out.find_last_not_of("\r\n");
    if (end == std::string_view::npos) break;
    out = out.substr(0, end + 1);
    std::size_t start = out.find_last_of('\n');
    std::string_view line = start == std::string_view::npos ? out : out.substr(start + 1);
    if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
    out = start == std::string_view::npos ? std::string_view{} : out.substr(0, start);
  }
  return {};
}

}  // namespace

fs::path besideHostLibrary(const char* name) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&besideHostLibrary), &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  fs::path self = fs::weakly_canonical(info.dli_fname, ec);
  if (ec) self = info.dli_fname;
  for (const fs::path& candidate : {self.parent_path() / name, self.parent_path() / ".." / "lib" / name})
    if (::access(candidate.c_str(), F_OK) == 0) return candidate;
  return self.parent_path() / name;
}

namespace {
std::atomic<std::size_t> checks{0};
}  // namespace

std::size_t checksRun() { return checks; }

const fs::path& checkerPath() {
  static const fs::path program = checkerProgram();
  return program;
}

CheckerVerdict runChecker(int copy, const std::string& name) {
  const fs::path& program = checkerPath();
  if (program.empty()) return {false, false, cannotRun("the host library's folder is unknown")};
  ++checks;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {false, false, cannotRun(std::strerror(errno))};
  // The checker's output and the copy go to its 1, 2 and 3, in that order: a copy below 3 would
  // be overwritten first.
  int lifted = copy < kCopyFd ? ::fcntl(copy, F_DUPFD_CLOEXEC, kCopyFd) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_adddup2(&actions, lifted >= 0 ? lifted : copy, kCopyFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kCopyFd + 1);
  // Signals as a fresh program has them, whatever the host has blocked or ignored.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string arg0 = program.string(), arg1 = std::to_string(kCopyFd), arg2 = name;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, arg0.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (lifted >= 0) ::close(lifted);
  if (spawned != 0) {
    ::close(out[0]);
    return {false, false, cannotRun(arg0 + ": " + std::strerror(spawned))};
  }

  // Only the end of what it says matters: the reason is its last line.
  std::string said;
  bool late = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCheckSeconds);
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      late = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
    if (said.size() > 2 * sizeof buf) said.erase(0, said.size() - sizeof buf);
  }
  ::close(out[0]);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return {false, false, cannotRun(std::strerror(errno))};

  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // The answer on a line of its own; a module's clean-up may have printed after it.
    const std::string line = std::string(kCheckPassed) + "\n";
    if (said.starts_with(line) || said.find("\n" + line) != std::string::npos) return {true, false, {}};
    // Its start-up code (or the definition's) ended the checker before it could answer.
    return {false, true, std::string(kEndedByStartUp)};
  }
  if (late && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
    return {
        false, false,
        "the module file is damaged: its start-up did not end within " + std::to_string(kCheckSeconds) + " seconds"};
  if (WIFSIGNALED(status)) {
    const char* abbrev = sigabbrev_np(WTERMSIG(status));
    std::string sig = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(WTERMSIG(status));
    return {false, true, "the module file is damaged: the loader stopped with " + sig};
  }
  if (WEXITSTATUS(status) == 1)
    if (std::string reason = lastLine(said, kCheckRefusal); !reason.empty()) return {false, true, reason};
  // The loader's own exit (127 on a fatal error) with what it printed last.
  std::string why =
      "the module file is damaged: the loader stopped with exit status " + std::to_string(WEXITSTATUS(status));
  std::string line = lastLine(said, "");
  const std::string path = privatePath(kCopyFd);
  for (auto at = line.find(path); at != std::string::npos; at = line.find(path, at + name.size()))
    line.replace(at, path.size(), name);
  if (line.size() > 200) line.resize(200);
  if (!line.empty()) why += " (" + line + ")";
  return {false, true, why};
}

std::optional<OpenedModule> openModule(const std::string& path, std::string_view name, std::string& why) {
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) {
    const char* e = dlerror();
    std::string reason = e ? e : "unknown loader error";
    // The loader names the private copy; a person knows the file.
    for (auto at = reason.find(path); at != std::string::npos; at = reason.find(path, at + name.size()))
      reason.replace(at, path.size(), name);
    why = "not a form module (" + reason + ")";
    return std::nullopt;
  }
  auto entry = reinterpret_cast<VtbFormModuleEntry>(dlsym(h, VTB_MODULE_ENTRY));
  if (!entry) {
    why = "the module file has no form entry point";
    return std::nullopt;
  }
  const FormDefinition* def = entry(VTB_MODULE_ABI);
  if (!def || !def->create) {
    why = "the module speaks another version of the host";
    return std::nullopt;
  }
  return OpenedModule{h, def};
}

namespace {
struct DefinitionReader {
  const FormDefinition& def;
  std::uint64_t sum = 0;
  std::size_t count = 0;

  // Unsigned sums: a damaged definition's numbers may be anything.
  template <typename... T>
  void mix(T... values) {
    ((sum = sum * 31 + static_cast<std::uint64_t>(values)), ...);
  }
  void text(std::string_view s) {
    for (char c : s) mix(static_cast<unsigned char>(c));
  }
  void font(const Font& f) {
    text(f.face);
    mix(f.points, f.weight);
  }
  void look(const Look& l) {
    mix(l.fill, l.color, l.frame, l.align, l.lineWidth, l.role);
    font(l.font);
    text(l.text);
    text(l.picture);
    for (const Font& f : l.lineFonts) font(f);
  }
  void picture(std::string_view name) {
    if (!def.picture || name.empty()) return;
    if (const Picture* p = def.picture(name)) {
      text(p->name);
      mix(p->width, p->height, p->bitsPerPixel);
      for (std::uint32_t px : p->pixels) mix(px);
    }
  }
  std::string objects(std::span<const ObjectSpec> list, int depth) {
    if (depth > kMaxDepth) return "the form's objects nest too deep";
    if (list.size() > kMaxObjects - count) return "the form has too many objects";
    count += list.size();
    for (const ObjectSpec& s : list) {
      mix(s.kind, s.x, s.y, s.w, s.h, s.shown);
      text(s.name);
      text(s.label);
      look(s.look);
      if (s.kind == ObjectKind::Bitmap) picture(s.look.picture);
      if (const RecordBinding* b = s.binding) {
        text(b->table);
        text(b->field);
        mix(b->records, b->stepX);
        for (std::string_view row : b->defaultRows) text(row);
      }
      if (std::string bad = objects(s.contents, depth + 1); !bad.empty()) return bad;
    }
    return {};
  }
};
}  // namespace

std::string readDefinition(const FormDefinition& def, std::uint64_t& sum) {
  DefinitionReader r{def};
  r.text(def.name);
  r.text(def.title);
  r.mix(def.width, def.height, def.mouseActivate, def.pageWidth, def.pageHeight, def.pageColor);
  std::string bad = r.objects(def.page, 0);
  sum = r.sum;
  return bad;
}

}  // namespace host::emu
