/*
 * Copies one file into another through descriptors: cloneFile opens the target and hands it to
 * cloneFileInto, which asks for a reflink of the whole file and falls back on copyRest when that
 * is refused. Errors travel through errno and come back as text; an empty string means success.
 */
#include "app/run/clone_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantorix::app {

namespace {
// The rest of IN from its offset, by the kernel where it can (copy_file_range), else by reads.
bool copyRest(int in, int out) {
  for (;;) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // These errors mean the kernel will not copy between this pair, so reading takes over; both
    // file offsets already stand past what was copied, so nothing is written twice.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // write may take fewer bytes than asked, so the rest of the buffer is offered again.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}
}  // namespace

std::string cloneFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::strerror(errno);
  // O_NOFOLLOW: the caller has looked at the path; a link planted since is not written through.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    // Kept before close, which may change errno.
    std::string why = std::strerror(errno);
    ::close(in);
    return why;
  }
  ::close(in);
  return cloneFileInto(from, out);
}

std::string cloneFileInto(const std::filesystem::path& from, int out) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::string why = std::strerror(errno);
    ::close(out);
    return why;
  }
  bool ok = ::ioctl(out, FICLONE, in) == 0 || copyRest(in, out);
  std::string why = ok ? std::string() : std::strerror(errno);
  if (::close(out) != 0 && why.empty()) why = std::strerror(errno);
  ::close(in);
  return why;
}

}  // namespace vantorix::app
