#pragma once
// Virtual drives on real directories, aliases, and host paths ("C:\WORK\A.FSL", ":WORK:A.FSL").
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace host::emu {

class World {
 public:
  void mapDrive(char letter, std::filesystem::path root);
  // The real folder of drive LETTER; nothing for a drive not mapped.
  std::optional<std::filesystem::path> driveFolder(char letter) const;
  // NAME names the host directory DIR (a drive path such as "C:\WORK"); redefines an existing alias.
  void setAlias(std::string_view name, std::string_view dir);
  bool removeAlias(std::string_view name);  // false when NAME was not defined
  // The host path of NAME's directory without a closing backslash, also for a drive root ("C:").
  std::optional<std::string> aliasDir(std::string_view name) const;
  // Every alias, by upper-case name, with its canonical host directory.
  const std::map<std::string, std::string>& aliases() const { return aliases_; }
  void setWorkingDir(std::string_view dir) { workingDir_ = dir; }

  // The host path in canonical form ("C:\WORK\A.FSL"): aliases expanded, "." and ".." folded
  // (never above the drive root), separators made backslashes. Nothing when the drive or alias
  // is unknown or the path is malformed.
  std::optional<std::string> canonical(std::string_view hostPath) const;
  // The real file behind a host path, each component matched without regard to case.
  std::optional<std::filesystem::path> resolve(std::string_view hostPath) const;
  // Why canonical() refused a path, for the host's error box.
  std::string whyNot(std::string_view hostPath) const;

  // Writes go only where a drive's folder holds them; reads may follow a link anywhere (a real
  // forms folder linked into a drive). Why a write to REAL (a real path below a drive's folder,
  // as resolve() gives it) would land outside that folder once every symbolic link on the way is
  // followed: the host path of the first link that leads out. Empty when REAL stays inside.
  std::string outsideDrive(const std::filesystem::path& real) const;
  bool staysInside(const std::filesystem::path& real) const { return outsideDrive(real).empty(); }

 private:
  std::map<char, std::filesystem::path> drives_;
  std::map<std::string, std::string> aliases_;  // upper-case name -> canonical host dir
  std::string workingDir_ = "C:\\";
};

}  // namespace host::emu
