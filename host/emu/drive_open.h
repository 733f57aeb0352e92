#pragma once
// Opening inside a drive from a descriptor on its folder, so that no folder swapped for a link
// out of the drive between a check and the open can lead the open out. Links inside the drive
// are followed. Each refusal is a reason a person reads.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "host/emu/world.h"

namespace host::emu {

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// Opens REAL (what World::resolve gives for the canonical host path CANONICAL, or a folder above
// it on the same drive) with FLAGS (open(2)'s), every component resolved beneath the drive's
// folder. The descriptor, or -1 with the reason in WHY.
int openBeneath(const World& world, const std::string& canonical, const std::filesystem::path& real, int flags,
                std::string& why);

// Writes KEY=VALUE into [SECTION] of the profile file at host path FILE: the atomic write of
// host/profile made in the file's folder, opened beneath the drive's folder (a link at the file's
// own name is followed while it stays inside the drive). Empty, or why not.
std::string writeProfileInDrive(const World& world, std::string_view file, std::string_view section,
                                std::string_view key, std::string_view value);

// An error number as a reason ("file name too long").
std::string reasonOfErrno(int err);

}  // namespace host::emu
