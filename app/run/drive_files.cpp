#include "app/run/drive_files.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "app/run/lexer.h"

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
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    std::error_code ec;
    auto st = fs::status(reals[i], ec);
    if (fs::is_directory(st)) continue;
    if (fs::exists(st)) return "a file " + quote(hosts[i]) + " is in the way";
    if (st.type() != fs::file_type::not_found) return reasonOf(ec);
    if (std::string out = world.outsideDrive(reals[i]); !out.empty()) return out;
    if (!fs::create_directory(reals[i], ec) && ec) return reasonOf(ec);
  }
  return {};
}

std::string readyToWrite(const host::emu::World& world, std::string_view file, fs::path& real) {
  auto c = world.canonical(file);
  auto r = c ? world.resolve(*c) : std::nullopt;
  if (!r) return world.whyNot(file);
  if (c->size() <= 3) return quote(*c) + " is a drive, not a file";
  if (std::string why = makeFolders(world, c->substr(0, c->rfind('\\'))); !why.empty()) return why;
  std::error_code ec;
  if (fs::is_directory(*r, ec)) return quote(*c) + " is a folder";
  if (std::string out = world.outsideDrive(*r); !out.empty()) return out;
  real = *r;
  return {};
}

}  // namespace vantorix::app
