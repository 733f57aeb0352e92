#include "host/emu/drive_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

#include "host/profile/profile_file.h"

namespace host::emu {

namespace fs = std::filesystem;

std::string reasonOfErrno(int err) {
  std::string m = std::error_code(err, std::system_category()).message();
  if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
  return m;
}

namespace {

std::string sysReason() { return reasonOfErrno(errno); }

constexpr int kMostLinks = 40;  // as the kernel's walk: a longer chain is taken for a loop
constexpr const char* kLeadsOut = "the path leads through a link out of its drive";

std::vector<std::string> partsOf(const fs::path& rel) {
  std::vector<std::string> out;
  for (const auto& p : rel) out.push_back(p.string());
  return out;
}

// An absolute link target as a path below the drive's folder, if it lies there (by the folder's
// real path or the one the drive was mapped with); nothing when it lies outside.
std::optional<fs::path> belowRoot(const fs::path& target, const fs::path& root, const fs::path& rootReal) {
  const fs::path t = target.lexically_normal();
  for (const fs::path* base : {&rootReal, &root}) {
    auto [r, _] = std::mismatch(base->begin(), base->end(), t.begin(), t.end());
    if (r == base->end()) return t.lexically_relative(*base);
  }
  return std::nullopt;
}

// The walk for a kernel without openat2, or where it refused a link it does not follow (an
// absolute one): one component at a time from a descriptor, never following a link by name, so
// what is opened is what the walk saw. A link is read and its target walked in its place; one
// that climbs above the drive's folder or names a place outside it is refused.
int walkBeneath(int rootFd, const fs::path& rootReal, const fs::path& rel, int flags, std::string& why) {
  std::vector<Fd> stack;
  stack.emplace_back(::dup(rootFd));
  if (stack.back().fd < 0) return why = sysReason(), -1;
  std::deque<std::string> todo;
  for (auto& p : partsOf(rel)) todo.push_back(p);
  int links = 0;
  while (!todo.empty()) {
    std::string part = todo.front();
    todo.pop_front();
    if (part.empty() || part == "." || part == "/") continue;
    if (part == "..") {
      if (stack.size() == 1) return why = kLeadsOut, -1;
      stack.pop_back();
      continue;
    }
    int at = stack.back().fd;
    if (!todo.empty()) {
      int fd = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        stack.emplace_back(fd);
        continue;
      }
      if (errno != ENOTDIR) return why = sysReason(), -1;
    } else {
      int fd = ::openat(at, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      if (errno != ELOOP && errno != ENOTDIR) return why = sysReason(), -1;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(at, part.c_str(), buf, sizeof buf);
    if (n < 0) return why = errno == EINVAL ? "a file is in the way of a folder" : sysReason(), -1;
    if (++links > kMostLinks) return why = "the path goes round a loop of links", -1;
    fs::path target(std::string(buf, static_cast<std::size_t>(n)));
    if (target.is_absolute()) {
      fs::path t = target.lexically_normal();
      auto [r, _] = std::mismatch(rootReal.begin(), rootReal.end(), t.begin(), t.end());
      if (r != rootReal.end()) return why = kLeadsOut, -1;
      target = t.lexically_relative(rootReal);
      stack.resize(1);
    }
    auto tp = partsOf(target);
    todo.insert(todo.begin(), tp.begin(), tp.end());
  }
  // The drive's folder itself.
  if (flags & (O_WRONLY | O_RDWR | O_CREAT)) return why = "the path names the drive's folder", -1;
  return ::openat(stack.back().fd, ".", flags | O_CLOEXEC);
}

}  // namespace

int openBeneath(const World& world, const std::string& canonical, const fs::path& real, int flags, std::string& why) {
  auto root = world.driveFolder(canonical[0]);
  if (!root) return why = world.whyNot(canonical), -1;
  std::error_code ec;
  fs::path rootReal = fs::canonical(*root, ec);
  if (ec) return why = reasonOfErrno(ec.value()), -1;
  Fd rootFd(::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (rootFd.fd < 0) return why = sysReason(), -1;
  fs::path rel = real.lexically_relative(*root);
  if (rel.empty() || *rel.begin() == "..") return why = "the path lies on no drive", -1;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, rootFd.fd, rel.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  // EXDEV: a link leads out, or is absolute (perhaps to inside); the walk tells which.
  if (errno != ENOSYS && errno != EXDEV && errno != ELOOP && errno != EPERM) return why = sysReason(), -1;
  return walkBeneath(rootFd.fd, rootReal, rel, flags, why);
}

std::string writeProfileInDrive(const World& world, std::string_view file, std::string_view section,
                                std::string_view key, std::string_view value) {
  auto c = world.canonical(file);
  auto r = c ? world.resolve(*c) : std::nullopt;
  auto root = c ? world.driveFolder((*c)[0]) : std::nullopt;
  if (!r || !root) return world.whyNot(file);
  if (c->size() <= 3) return "the path names the drive's folder";
  std::error_code ec;
  const fs::path rootReal = fs::canonical(*root, ec);
  if (ec) return reasonOfErrno(ec.value());
  // The folder that holds the file, the file's own name followed while it is a link (so that the
  // link stays a link), each folder opened beneath the drive's; the write then happens from that
  // descriptor alone, by name within it.
  fs::path real = *r;
  for (int links = 0;; ++links) {
    std::string why;
    Fd dir(openBeneath(world, *c, real.parent_path(), O_RDONLY | O_DIRECTORY, why));
    if (dir.fd < 0) return why;
    const std::string name = real.filename().string();
    char buf[PATH_MAX];
    ssize_t n = ::readlinkat(dir.fd, name.c_str(), buf, sizeof buf);
    if (n < 0) {
      if (!profile::writeProfileStringIn(dir.fd, name, section, key, value, profile::kDefaultLockWait))
        return "the profile file could not be written";
      return {};
    }
    if (links == kMostLinks) return "the path goes round a loop of links";
    fs::path target(std::string(buf, static_cast<std::size_t>(n)));
    if (target.is_absolute()) {
      auto below = belowRoot(target, *root, rootReal);
      if (!below) return kLeadsOut;
      real = *root / *below;
    } else {
      real = (real.parent_path() / target).lexically_normal();
    }
    if (real.filename().empty()) return "a folder is in the way of the profile file";
  }
}

}  // namespace host::emu
