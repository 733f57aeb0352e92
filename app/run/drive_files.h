#pragma once
// What a session writes into its world's drives: folders made, files written. Each refusal is a
// reason a person reads, in host paths, and no write goes through a link out of its drive.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/emu/world.h"

namespace vantorix::app {

// Makes the host folder DIR and the folders above it that are missing. Empty when they are all
// there, else why not ("a file C:\A is in the way").
std::string makeFolders(const host::emu::World& world, std::string_view dir);

// Readies the host path FILE for a write: its folders made, and the write kept inside its drive.
// Empty with the real file in REAL, else why not.
std::string readyToWrite(const host::emu::World& world, std::string_view file, std::filesystem::path& real);

// An error of the file system as a reason ("file name too long").
std::string reasonOf(const std::error_code& ec);

}  // namespace vantorix::app

namespace vantorix::app {

// Opens the host path FILE with FLAGS (open(2)'s) from a descriptor on its drive's folder, every
// component resolved beneath it: a folder swapped for a link out of the drive between any check
// and this open cannot lead the open out. Links inside the drive are followed. The descriptor,
// or -1 with the reason in WHY.
int openInDrive(const host::emu::World& world, std::string_view file, int flags, std::string& why);

// Writes BYTES to the host file FILE (made or emptied first), its folders made, the write kept
// inside its drive; a failed write or close is a failure. Empty, or why not.
std::string writeInDrive(const host::emu::World& world, std::string_view file, std::string_view bytes);

// Removes the host path FILE (a file, or an empty folder; a link itself, not what it names) from
// a descriptor on its folder, opened beneath the drive's. GONE says whether there was one.
// Empty, or why not.
std::string removeInDrive(const host::emu::World& world, std::string_view file, bool& gone);

}  // namespace vantorix::app
