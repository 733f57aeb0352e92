#include "host/profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

namespace host::profile {
namespace {

constexpr std::string_view kNewLine = "\r\n";

bool isProfileSpace(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case '\x1a':
      return true;
    default:
      return false;
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isProfileSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isProfileSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Plain ASCII folding: the host compares names byte-wise outside A-Z.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// One physical line: content [begin, end), terminator [end, next). CRLF is one terminator.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

std::optional<Line> lineAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  Line line{pos, text.find_first_of("\r\n", pos), 0};
  if (line.end == std::string_view::npos) {
    line.end = line.next = text.size();
  } else if (text[line.end] == '\r' && line.end + 1 < text.size() && text[line.end + 1] == '\n') {
    line.next = line.end + 2;
  } else {
    line.next = line.end + 1;
  }
  return line;
}

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ParsedLine {
  LineKind kind = LineKind::Blank;
  std::string_view name;    // section or key name, trimmed
  std::string_view value;   // key value, trimmed, quotes kept
  std::size_t valueAt = 0;  // offset in the text just past the key's '='
};

ParsedLine parseLine(std::string_view text, const Line& line) {
  const std::string_view raw = text.substr(line.begin, line.end - line.begin);
  const std::string_view content = trim(raw);
  ParsedLine parsed;
  if (content.empty()) return parsed;
  if (content.front() == ';') {
    parsed.kind = LineKind::Comment;
    return parsed;
  }
  if (content.front() == '[') {
    // The last ']' closes the name; a '[' line without one is read like any other line.
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      parsed.kind = LineKind::Section;
      parsed.name = trim(content.substr(1, close - 1));
      return parsed;
    }
  }
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) {
    parsed.kind = LineKind::Other;
    return parsed;
  }
  parsed.kind = LineKind::Key;
  parsed.name = trim(content.substr(0, eq));
  parsed.value = trim(content.substr(eq + 1));
  parsed.valueAt = static_cast<std::size_t>(content.data() - text.data()) + eq + 1;
  return parsed;
}

// Where the first [section] is and, within it, the first matching key or where a new one goes.
struct EntryPlace {
  bool sectionFound = false;
  std::optional<Line> keyLine;
  ParsedLine key;
  std::size_t insertAt = 0;       // just past the section's last non-blank, non-comment line
  bool insertNeedsBreak = false;  // that line ends the file without a terminator
};

EntryPlace locate(std::string_view text, std::string_view section, std::string_view key) {
  EntryPlace place;
  std::size_t pos = 0;
  while (auto line = lineAt(text, pos)) {
    pos = line->next;
    const ParsedLine parsed = parseLine(text, *line);
    if (!place.sectionFound) {
      if (parsed.kind == LineKind::Section && sameName(parsed.name, section)) {
        place.sectionFound = true;
        place.insertAt = line->next;
        place.insertNeedsBreak = line->end == line->next;
      }
      continue;
    }
    if (parsed.kind == LineKind::Section) break;
    if (parsed.kind == LineKind::Key && !key.empty() && sameName(parsed.name, key)) {
      place.keyLine = line;
      place.key = parsed;
      break;
    }
    if (parsed.kind == LineKind::Key || parsed.kind == LineKind::Other) {
      place.insertAt = line->next;
      place.insertNeedsBreak = line->end == line->next;
    }
  }
  return place;
}

bool endsWithLineBreak(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

// Owns a file descriptor; closing it also drops any flock taken through it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Close and report failure: a failed close can mean lost written data.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

std::optional<std::string> readAll(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return data;
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// flock() has no timed form; polling with a short, growing pause keeps the wait bounded.
bool lockWithin(int fd, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  std::chrono::microseconds pause{50};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds{2000});
  }
}

bool isBareName(const std::filesystem::path& file) { return !file.has_parent_path(); }

// The file a write really replaces: a symbolic link is followed so that the link stays a link.
std::optional<std::filesystem::path> writeTarget(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (!std::filesystem::is_symlink(status)) return file;
  auto target = std::filesystem::canonical(file, ec);
  if (ec) return std::nullopt;
  return target;
}

}  // namespace

std::string readProfileStringFrom(std::string_view contents, std::string_view section, std::string_view key) {
  const EntryPlace place = locate(contents, trim(section), trim(key));
  if (!place.keyLine) return {};
  return std::string(unquote(place.key.value));
}

bool hasProfileKey(std::string_view contents, std::string_view section, std::string_view key) {
  return locate(contents, trim(section), trim(key)).keyLine.has_value();
}

bool canWriteProfileEntry(std::string_view section, std::string_view key, std::string_view value) {
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  const std::string_view name = trim(key);
  return !name.empty() && name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

std::string applyProfileWrite(std::string_view contents, std::string_view section, std::string_view key,
                              std::string_view value) {
  if (!canWriteProfileEntry(section, key, value)) return std::string(contents);
  const std::string_view sectionName = trim(section);
  const std::string_view keyName = trim(key);
  const EntryPlace place = locate(contents, sectionName, keyName);

  std::string out;
  if (place.keyLine) {
    // Only the bytes after '=' change; the line's indentation, key spelling and terminator stay.
    const std::size_t from = place.key.valueAt;
    const std::size_t to = place.keyLine->end;
    out.reserve(contents.size() - (to - from) + value.size());
    out.append(contents.substr(0, from)).append(value).append(contents.substr(to));
    return out;
  }

  std::string entry;
  entry.reserve(keyName.size() + value.size() + 3);
  entry.append(keyName).append("=").append(value).append(kNewLine);

  if (place.sectionFound) {
    out.reserve(contents.size() + entry.size() + 2);
    out.append(contents.substr(0, place.insertAt));
    if (place.insertNeedsBreak) out.append(kNewLine);
    out.append(entry).append(contents.substr(place.insertAt));
    return out;
  }

  out.reserve(contents.size() + sectionName.size() + entry.size() + 6);
  out.append(contents);
  if (!contents.empty() && !endsWithLineBreak(contents)) out.append(kNewLine);
  out.append("[").append(sectionName).append("]").append(kNewLine).append(entry);
  return out;
}

std::filesystem::path resolveProfilePath(const std::filesystem::path& name, const std::filesystem::path& windowsDir) {
  return isBareName(name) ? windowsDir / name : name;
}

std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  if (isBareName(file)) return {};
  // O_NONBLOCK so that a FIFO in the file's place cannot hang the reader; only plain files count.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto contents = readAll(fd.get());
  if (!contents) return {};
  return readProfileStringFrom(*contents, section, key);
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  return writeProfileString(file, section, key, value, kDefaultLockWait);
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, std::chrono::milliseconds lockWait) {
  if (isBareName(file) || !canWriteProfileEntry(section, key, value)) return false;
  const auto target = writeTarget(file);
  if (!target || !target->has_filename()) return false;
  UniqueFd dir(::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && writeProfileStringIn(dir.get(), target->filename().string(), section, key, value, lockWait);
}

bool writeProfileStringIn(int folder, std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view value, std::chrono::milliseconds lockWait) {
  const std::string name(fileName);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      !canWriteProfileEntry(section, key, value))
    return false;
  // Kept beside the file so the rename stays within one file system; a fixed name means a writer
  // killed mid-way leaves at most one, which the next write reuses. It is only ever made afresh
  // (O_EXCL, no link followed) and renamed within FOLDER, so nothing planted there is written through.
  const std::string tempName = "." + name + ".vtbnew";

  // The folder is what gets locked: the file itself is replaced by every write, so a lock on it
  // would not be seen by a writer that opened the new one.
  // The lock belongs to the folder's open file, which the caller keeps: it is given back here.
  if (!lockWithin(folder, lockWait)) return false;
  struct Unlock {
    int fd;
    ~Unlock() { ::flock(fd, LOCK_UN); }
  } unlock{folder};

  std::string old;
  bool exists = false;
  mode_t mode = 0666;
  {
    UniqueFd in(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.valid()) {
      struct stat st {};
      if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
      // No write bit at all is the read-only attribute; that holds even for a privileged user.
      if ((st.st_mode & 0222) == 0 || ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
      auto contents = readAll(in.get());
      if (!contents) return false;
      old = std::move(*contents);
      exists = true;
      mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
      return false;
    }
  }

  const std::string updated = applyProfileWrite(old, section, key, value);
  if (exists && updated == old) return true;

  if (::unlinkat(folder, tempName.c_str(), 0) != 0 && errno != ENOENT) return false;
  UniqueFd out(::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!out.valid()) return false;
  const auto discard = [&] {
    out.close();
    ::unlinkat(folder, tempName.c_str(), 0);
    return false;
  };
  if (exists) (void)::fchmod(out.get(), mode);  // keep the old file's bits whatever the umask
  if (!writeAll(out.get(), updated) || ::fsync(out.get()) != 0 || !out.close()) return discard();
  if (::renameat(folder, tempName.c_str(), folder, name.c_str()) != 0) return discard();
  // Some file systems cannot sync a folder (EINVAL); the rename is then as durable as they allow.
  return ::fsync(folder) == 0 || errno == EINVAL;
}

}  // namespace host::profile
