#include "host/emu/world.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "host/emu/tree.h"

namespace host::emu {

namespace fs = std::filesystem;

void World::mapDrive(char letter, fs::path root) {
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::move(root);
}

std::optional<fs::path> World::driveFolder(char letter) const {
  auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

void World::setAlias(std::string_view name, std::string_view dir) {
  auto c = canonical(dir);
  aliases_[upper(name)] = c ? *c : std::string(dir);
}

bool World::removeAlias(std::string_view name) { return aliases_.erase(upper(name)) > 0; }

std::optional<std::string> World::aliasDir(std::string_view name) const {
  auto it = aliases_.find(upper(name));
  if (it == aliases_.end()) return std::nullopt;
  // A drive root too ("C:"): a caller that appends "\readme.wri" gets one path.
  std::string d = it->second;
  while (!d.empty() && d.back() == '\\') d.pop_back();
  return d;
}

namespace {
constexpr std::size_t kMaxPath = 4096;

bool badChar(char c) { return c == '\0' || c == '/' || static_cast<unsigned char>(c) < 0x20; }
}  // namespace

std::string World::whyNot(std::string_view p) const {
  if (p.empty()) return "empty path";
  if (p.size() > kMaxPath) return "path too long";
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char d = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (!drives_.count(d)) return std::string("drive ") + d + ": does not exist";
  }
  if (p[0] == ':') {
    auto end = p.find(':', 1);
    if (end == std::string_view::npos) return "malformed alias path";
    if (!aliasDir(p.substr(1, end - 1))) return "alias " + std::string(p.substr(1, end - 1)) + " is not defined";
  }
  return "invalid path";
}

std::optional<std::string> World::canonical(std::string_view p) const {
  if (p.empty() || p.size() > kMaxPath) return std::nullopt;
  std::string full;
  if (p[0] == ':') {
    auto end = p.find(':', 1);
    if (end == std::string_view::npos) return std::nullopt;
    auto dir = aliasDir(p.substr(1, end - 1));
    if (!dir) return std::nullopt;
    full = *dir + "\\" + std::string(p.substr(end + 1));
  } else if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    // "C:" and "C:DIR" are taken from the drive's root.
    bool rooted = p.size() > 2 && (p[2] == '\\' || p[2] == '/');
    full = std::string(p.substr(0, 2)) + "\\" + std::string(p.substr(rooted ? 3 : 2));
  } else if (p[0] == '\\' || p[0] == '/') {
    full = workingDir_.substr(0, 2) + std::string(p);
  } else {
    full = workingDir_ + "\\" + std::string(p);
  }
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
  if (!drives_.count(drive)) return std::nullopt;
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == ".") {
    } else if (cur == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the drive root
    } else {
      for (char c : cur)
        if (badChar(c)) return false;
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  for (std::size_t i = 3; i < full.size(); ++i) {
    char c = full[i];
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      if (c == '\0') return std::nullopt;
      cur += c;
    }
  }
  if (!flush()) return std::nullopt;
  std::string out{drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

std::optional<fs::path> World::resolve(std::string_view hostPath) const {
  auto c = canonical(hostPath);
  if (!c) return std::nullopt;
  fs::path real = drives_.at((*c)[0]);
  std::string_view rest = std::string_view(*c).substr(3);
  bool exists = true;
  while (!rest.empty()) {
    auto cut = rest.find('\\');
    std::string part(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    std::string found;
    std::error_code ec;
    if (exists) {
      fs::path direct = real / part;
      if (fs::exists(fs::symlink_status(direct, ec))) {
        found = part;
      } else {
        for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
          std::string n = it->path().filename().string();
          if (equalsNoCase(n, part)) {
            found = n;
            break;
          }
        }
      }
    }
    if (found.empty()) {
      exists = false;
      found = part;
    }
    real /= found;
  }
  return real;
}

namespace {
constexpr int kMostLinks = 40;  // as the kernel's walk: a longer chain is taken for a loop

// P without "." and "..", made absolute, without a closing separator.
fs::path tidy(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec) a = p;
  a = a.lexically_normal();
  if (!a.has_filename() && a != a.root_path()) a = a.parent_path();
  return a;
}

// Where P lands once every symbolic link on it is followed, walked one component at a time as
// the kernel walks a path. weakly_canonical is not enough: it stops at a link to something not
// there yet, which a write still follows and creates. Nothing for a loop of links.
std::optional<fs::path> followLinks(const fs::path& p) {
  std::vector<fs::path> todo;  // components still to walk, the next one last
  auto push = [&todo](const fs::path& q) {
    fs::path rel = q.relative_path();
    std::vector<fs::path> parts(rel.begin(), rel.end());
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
  };
  fs::path start = tidy(p);
  push(start);
  fs::path at = start.root_path();
  int links = 0;
  while (!todo.empty()) {
    fs::path part = std::move(todo.back());
    todo.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    fs::path next = at / part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(next, ec))) {
      if (++links > kMostLinks) return std::nullopt;
      fs::path target = fs::read_symlink(next, ec);
      if (ec) return std::nullopt;
      if (target.is_absolute()) at = target.root_path();
      push(target);
      continue;
    }
    at = std::move(next);
  }
  return at;
}

bool within(const fs::path& p, const fs::path& base) {
  return std::mismatch(base.begin(), base.end(), p.begin(), p.end()).first == base.end();
}
}  // namespace

std::string World::outsideDrive(const fs::path& real) const {
  fs::path target = tidy(real);
  // The drive whose folder holds REAL; the deepest, should one drive lie inside another.
  const std::pair<const char, fs::path>* drive = nullptr;
  fs::path root;
  for (const auto& d : drives_) {
    fs::path r = tidy(d.second);
    if (within(target, r) && (!drive || std::distance(r.begin(), r.end()) > std::distance(root.begin(), root.end()))) {
      drive = &d;
      root = r;
    }
  }
  if (!drive) return "the path lies on no drive";
  std::string letter = std::string(1, drive->first) + ":";
  auto base = followLinks(root);
  if (!base) return "the folder of drive " + letter + " is a loop of links";
  // Only a link can lead out: each one on the way is followed to where it lands.
  fs::path at = root;
  std::string host = letter;
  for (const auto& part : target.lexically_relative(root)) {
    if (part.empty() || part == ".") continue;
    at /= part;
    host += '\\';
    host += part.string();
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) continue;
    auto lands = followLinks(at);
    if (!lands) return host + " is a link that goes round in a loop";
    if (!within(*lands, *base)) return host + " is a link that leads outside drive " + letter;
  }
  return {};
}

}  // namespace host::emu
