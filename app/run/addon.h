#pragma once
// Where the installed add-on's files (the form modules, the tab label table, the readme) lie.
#include <filesystem>
#include <optional>

namespace vantorix::app {

// Beside the program: "addon" next to it in the build tree, lib/vantorix/addon after install.
std::optional<std::filesystem::path> findAddonDir();

}  // namespace vantorix::app
