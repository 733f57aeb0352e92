/*
 * Creates folders, and opens, writes and deletes files inside the folders that stand for host
 * drives. A host path is made canonical and resolved to a real path through World; changes then go
 * through a descriptor from openBeneath. Failures come back as text, with an empty string for
 * success, except that openInDrive returns -1 and fills in the reason. writeInDrive calls
 * readyToWrite, which calls makeFolders, so the parents exist before the file is opened.
 */
#include "app/run/drive_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "app/run/lexer.h"
#include "host/emu/drive_open.h"

namespace vantorix::app {

namespace fs = std::filesystem;

std::string reasonOf(const std::error_code& ec) {
  std::string m = ec.message();
  if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
  return m;
}

namespace {
// The host path C:\A\B as its prefixes C:\, C:\A, C:\A\B.
std::vector<std::string> prefixes(const std::string& canonical) {
  std::vector<std::string> out{canonical.substr(0, 3)};
  for (std::size_t i = 3; i <= canonical.size(); ++i)
    if (i == canonical.size() || canonical[i] == '\\') out.push_back(canonical.substr(0, i));
  if (out.size() > 1 && out[1].size() <= 3) out.erase(out.begin() + 1);  // the root alone
  return out;
}
std::string sysReason() { return reasonOf(std::error_code(errno, std::system_category())); }

using host::emu::Fd;
using host::emu::openBeneath;

}  // namespace

std::string makeFolders(const host::emu::World& world, std::string_view dir) {
  auto c = world.canonical(dir);
  if (!c) return world.whyNot(dir);
  auto real = world.resolve(*c);
  if (!real) return world.whyNot(dir);
  // One resolve for the whole path: its real folders are its parents, deepest first.
  std::vector<std::string> hosts = prefixes(*c);
  std::vector<fs::path> reals(hosts.size());
  fs::path at = *real;
  for (std::size_t i = hosts.size(); i-- > 0;) {
    reals[i] = at;
    at = at.parent_path();
  }
  // Shallowest first, so a folder's parent is there before mkdirat needs it.
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    std::error_code ec;
    auto st = fs::status(reals[i], ec);
    if (fs::is_directory(st)) continue;
    if (fs::exists(st)) return "a file " + quote(hosts[i]) + " is in the way";
    if (st.type() != fs::file_type::not_found) return reasonOf(ec);
    if (std::string out = world.outsideDrive(reals[i]); !out.empty()) return out;
    // Made from a descriptor on its parent, opened beneath the drive's folder.
    std::string why;
    Fd parent(openBeneath(world, *c, reals[i].parent_path(), O_PATH | O_DIRECTORY, why));
    if (parent.fd < 0) return why;
    // EEXIST passes: another process may have made the folder since the status call.
    if (::mkdirat(parent.fd, reals[i].filename().c_str(), 0777) != 0 && errno != EEXIST) return sysReason();
  }
  return {};
}

int openInDrive(const host::emu::World& world, std::string_view file, int flags, std::string& why) {
  auto c = world.canonical(file);
  auto r = c ? world.resolve(*c) : std::nullopt;
  if (!r) return why = world.whyNot(file), -1;
  return openBeneath(world, *c, *r, flags, why);
}

std::string writeInDrive(const host::emu::World& world, std::string_view file, std::string_view bytes) {
  fs::path real;
  // Must run before the open, because O_CREAT makes the file but not the folders above it.
  if (std::string why = readyToWrite(world, file, real); !why.empty()) return why;
  std::string why;
  Fd fd(openInDrive(world, file, O_WRONLY | O_CREAT | O_TRUNC, why));
  if (fd.fd < 0) return why;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return sysReason();
    done += static_cast<std::size_t>(n);
  }
  // A full disk or a quota shows at the close on some file systems, not at the write.
  if (::close(fd.release()) != 0) return sysReason();
  return {};
}

std::string readyToWrite(const host::emu::World& world, std::string_view file, fs::path& real) {
  auto c = world.canonical(file);
  auto r = c ? world.resolve(*c) : std::nullopt;
  if (!r) return world.whyNot(file);
  if (c->size() <= 3) return quote(*c) + " is a drive, not a file";
  // Cuts at the last backslash: for C:\A\F.TXT the folder to make is C:\A.
  if (std::string why = makeFolders(world, c->substr(0, c->rfind('\\'))); !why.empty()) return why;
  std::error_code ec;
  if (fs::is_directory(*r, ec)) return quote(*c) + " is a folder";
  if (std::string out = world.outsideDrive(*r); !out.empty()) return out;
  // Set only when all the checks have passed; on failure the caller's path is left as it was.
  real = *r;
  return {};
}

std::string removeInDrive(const host::emu::World& world, std::string_view file, bool& gone) {
  gone = false;
  auto c = world.canonical(file);
  auto r = c ? world.resolve(*c) : std::nullopt;
  if (!r) return world.whyNot(file);
  if (c->size() <= 3) return quote(*c) + " is a drive, not a file";
  std::string why;
  Fd parent(openBeneath(world, *c, r->parent_path(), O_PATH | O_DIRECTORY, why));
  // A missing parent folder means there is no file to remove, which counts as success with GONE
  // still false.
  if (parent.fd < 0) return errno == ENOENT ? std::string() : why;
  const std::string name = r->filename().string();
  // unlinkat answers EISDIR for a folder, which needs AT_REMOVEDIR instead; that takes only an
  // empty one. If the second try fails, its errno is the one reported below.
  if (::unlinkat(parent.fd, name.c_str(), 0) == 0 ||
      (errno == EISDIR && ::unlinkat(parent.fd, name.c_str(), AT_REMOVEDIR) == 0)) {
    gone = true;
    return {};
  }
  return errno == ENOENT ? std::string() : sysReason();
}

}  // namespace vantorix::app
