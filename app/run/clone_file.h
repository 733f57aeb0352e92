#pragma once
// A file put in a drive as a file of its own: a reflink (the file system shares the blocks until
// either file is written) where the file system has them, else a copy; never a hard or a
// symbolic link, so a write to one never shows in the other.
#include <filesystem>
#include <string>

namespace vantorix::app {

// Writes FROM's bytes to TO, replacing what TO held; empty, or why not.
std::string cloneFile(const std::filesystem::path& from, const std::filesystem::path& to);
// The same into OUT, a descriptor open for writing on an empty file, which it closes (a failed
// close is a failure).
std::string cloneFileInto(const std::filesystem::path& from, int out);

}  // namespace vantorix::app
