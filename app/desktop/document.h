#pragma once
// The text of a document the host started Write on, for the page to show beside the desktop.
#include <filesystem>
#include <optional>
#include <string>

namespace vantorix::app {

// FILE's text as UTF-8, read with libwps; nothing, with a reason in ERROR, when it is no
// document libwps reads.
std::optional<std::string> documentText(const std::filesystem::path& file, std::string& error);

}  // namespace vantorix::app
