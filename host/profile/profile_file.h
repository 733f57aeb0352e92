#pragma once

// Profile (INI) files as the host's profile-string calls see them. The text
// functions are pure and safe on any bytes (NULs included); the file functions
// add locking and atomic replacement on top of them.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace host::profile {

// How long a write waits for another writer of the same folder to finish.
inline constexpr std::chrono::milliseconds kDefaultLockWait{1000};

// Value of KEY in [SECTION] of the profile text; "" when the section or key is missing.
std::string readProfileStringFrom(std::string_view contents, std::string_view section, std::string_view key);

// True when [SECTION] holds KEY, whatever its value (an empty one too).
bool hasProfileKey(std::string_view contents, std::string_view section, std::string_view key);

// The file's whole new text after writing KEY=VALUE into [SECTION] (section created at the end
// when missing, key appended at the end of its section when missing, an existing key's value
// replaced); every other line byte-for-byte kept. An entry that canWriteProfileEntry() rejects
// leaves the text unchanged.
std::string applyProfileWrite(std::string_view contents, std::string_view section, std::string_view key,
                              std::string_view value);

// False for entries that would not read back as written: a line break in any part, or a key that
// is empty, holds '=' or would start a comment or a section line.
bool canWriteProfileEntry(std::string_view section, std::string_view key, std::string_view value);

// A bare file name lives in the Windows folder, never in the current one; anything with a folder
// part is taken as it is.
std::filesystem::path resolveProfilePath(const std::filesystem::path& name, const std::filesystem::path& windowsDir);

// Reads a real file; a missing or unreadable file reads as empty. A bare file name (see
// resolveProfilePath) reads as empty too.
std::string readProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Writes atomically under an exclusive lock on the containing folder: reads the current file,
// applies the write, writes a temporary file beside it, fsyncs it, renames it over the old file
// and fsyncs the folder. Returns false, leaving the old file whole and no temporary behind, when
// anything fails (read-only file or folder, full disk, lock not free within lockWait, failed
// rename, bare file name, entry rejected by canWriteProfileEntry).
bool writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);
bool writeProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, std::chrono::milliseconds lockWait);

// The same write made in the folder open at descriptor FOLDER (opened for reading), on the file
// FILENAME inside it (a name, no folder part), which is opened without following a link: every
// step happens from that descriptor, so where the folder sits cannot change under the write.
bool writeProfileStringIn(int folder, std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view value, std::chrono::milliseconds lockWait);

}  // namespace host::profile
