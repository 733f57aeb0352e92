#pragma once
// The module checker's passing verdicts, kept between processes in the user's cache folder, so
// that an unchanged module is not checked again by every process that opens it. A verdict is
// known by the SHA-256 of the module's bytes together with the build IDs of the checker, the
// host library and the C library: other bytes, or another build of any of the three, find none.
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host::emu {

using Digest = std::array<unsigned char, 32>;
Digest sha256(std::string_view bytes);

// Where verdicts are kept. By default $XDG_CACHE_HOME/vantorix, else ~/.cache/vantorix; nothing
// turns them off (every module checked, nothing kept).
void keepVerdictsIn(const std::filesystem::path& folder);
void keepNoVerdicts();

// True when a checker of this build passed a module of DIGEST before, by a verdict still kept.
bool passedBefore(const Digest& module);
// Keeps the checker's pass of a module of DIGEST; the oldest verdicts go beyond a few hundred.
// Nothing is kept where the folder cannot be made private to the user.
void notePassed(const Digest& module);

}  // namespace host::emu
