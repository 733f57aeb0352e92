#pragma once
// A module file's bytes on their way to the dynamic loader. The loader maps what it is given and
// reads it on first touch, so the host never hands it the user's file: that file may be rewritten
// or truncated while its module is loaded, and a mapping past a file's end kills the process. The
// bytes are read once, looked at, and put in a sealed private copy that nothing can change.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/layout.h"

namespace host::emu {

// What reading a module file gave: either exactly the bytes it was compared with, or its bytes.
struct ModuleBytes {
  bool same = false;  // the file holds exactly the bytes it was compared with; BYTES is empty
  std::string bytes;
};
// The whole file, or nothing with WHY set. The file is compared with SAME (the bytes of the
// module loaded from it before) while it is read: when it holds exactly them, no copy is made.
// A file of another size is not compared at all.
std::optional<ModuleBytes> readModuleFile(const std::filesystem::path& file, std::string_view same, std::string& why);

// Empty when BYTES are a whole shared library for this machine; otherwise why not.
std::string checkModuleBytes(std::string_view bytes);

// A descriptor of a private, sealed in-memory file holding BYTES, or -1 with WHY set. NAME is
// what it is called in the process's maps. All of the bytes, sections too, as the file has them.
int privateCopy(std::string_view bytes, const std::string& name, std::string& why);
// The bytes of the sealed private copy on FD, mapped for reading for as long as the process
// lives (as its module is), or empty when they cannot be.
std::string_view mapCopy(int fd);
// The path the dynamic loader opens the private copy on FD by.
std::string privatePath(int fd);
// A path to the private copy on FD that no module loaded in this process was given before: the
// dynamic loader takes a name it has loaded for that module, and the number of a descriptor let
// go comes back for the next copy. "/proc/self/fd" then as many slashes as the number was used.
// FD may be moved to another number to keep the path short; the descriptor it is on is returned.
struct LoadPath {
  int fd = -1;
  std::string path;
};
LoadPath uniqueLoadPath(int fd);

// What the checker program made of a private copy.
struct CheckerVerdict {
  bool ok = false;
  bool lasting = false;  // the same bytes would be refused again: not a time-out, not a failure to start
  std::string why;
};
// Runs the checker program on the private copy COPY of module file NAME, in a process of its own
// started from its program file (never a bare fork: the host may have threads), and waits for it.
CheckerVerdict runChecker(int copy, const std::string& name);
// How many times this process has run the checker.
std::size_t checksRun();
// A file installed beside the host library (in lib/ next to bin/), by its NAME; code built into
// a program rather than the library looks from the program's folder.
std::filesystem::path besideHostLibrary(const char* name);
// The checker program's file, or empty when it is not known where the host library is.
const std::filesystem::path& checkerPath();

// Maps the module at PATH for good and asks its entry point for the form, or nothing with WHY
// set; NAME stands for PATH in the loader's reasons. A module is never unloaded: one whose
// clean-up is damaged would leave its destructors registered, and they would run on whatever
// the next module mapped at the same address put there.
struct OpenedModule {
  void* handle = nullptr;
  const FormDefinition* definition = nullptr;
};
std::optional<OpenedModule> openModule(const std::string& path, std::string_view name, std::string& why);

// Reads every string, table and picture of DEF, as building and drawing the form will, so that a
// damaged definition faults here and not in a form being built. Empty, or why DEF cannot be built.
std::string readDefinition(const FormDefinition& def, std::uint64_t& sum);

// The checker program prints this before its reason for refusing a module, as its last line.
inline constexpr std::string_view kCheckRefusal = "refused: ";
// The checker's one answer for a module it passes, its last line, printed once the whole
// definition was read. An exit without it is no pass, whatever its status.
inline constexpr std::string_view kCheckPassed = "passed";
// Why a module that ended the checker with no answer is refused.
inline constexpr std::string_view kEndedByStartUp = "its start-up code ended the program";

}  // namespace host::emu
