#pragma once
// Reading a session file: whole, but never more than a session can be, and only text.
#include <cstddef>
#include <string>

namespace vantorix::app {

constexpr std::size_t kMostSessionBytes = std::size_t{64} << 20;

// The whole of the session file PATH, or why it cannot be had: a directory, a file over
// kMostSessionBytes (read no further, so /dev/zero ends), or one that is not text (a NUL byte,
// bytes that are not UTF-8). Pipes and standard input (/dev/stdin, /dev/fd/N) are read to their
// end like any file.
bool readSessionFile(const std::string& path, std::string& text, std::string& why);

}  // namespace vantorix::app
