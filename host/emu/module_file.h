#pragma once
// A look at a module file before the dynamic loader maps it: a truncated shared library would
// otherwise be mapped past its end, and the first touch of the missing part kills the process.
#include <filesystem>
#include <string>

namespace host::emu {

// Empty when FILE is a whole shared library for this machine; otherwise why not.
std::string checkModuleFile(const std::filesystem::path& file);

}  // namespace host::emu
