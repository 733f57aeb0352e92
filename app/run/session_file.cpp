/*
 * Reads a session file with plain POSIX calls, then checks what it got. Bytes gather chunk by
 * chunk in the caller's string, and the NUL and UTF-8 checks run once over the result, so a
 * character split between two chunks is judged whole.
 */
#include "app/run/session_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/emu/code_page.h"

namespace vantorix::app {

bool readSessionFile(const std::string& path, std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok)
    why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) {
    // A directory opens and reads as nothing on some systems: an empty session that passes.
    why = "it is a directory";
    ok = false;
  }
  char chunk[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal that arrives before any byte was read is no failure: the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    // Tested before the append, so exactly 64 MiB is still taken and one byte more is refused.
    if (text.size() + static_cast<std::size_t>(n) > kMostSessionBytes) {
      why = "it is larger than " + std::to_string(kMostSessionBytes >> 20) + " MiB, more than any session";
      ok = false;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return false;
  if (auto nul = text.find('\0'); nul != std::string::npos) {
    why = "it is not text (a NUL byte at offset " + std::to_string(nul) + ")";
    return false;
  }
  if (auto bad = host::emu::firstNonUtf8(text)) {
    why = "it is not UTF-8 text (at offset " + std::to_string(*bad) + ")";
    return false;
  }
  return true;
}

}  // namespace vantorix::app
