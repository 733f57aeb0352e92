#pragma once
#include <string_view>

namespace vantorix::app {

// The built-in demonstration session: it needs no file of the user's.
std::string_view demoSession();

}  // namespace vantorix::app
