#pragma once
// The desktop page's files, compiled into the program: nothing is fetched from elsewhere.
#include <span>
#include <string_view>

namespace vantorix::app {

struct Asset {
  std::string_view path;  // as the page asks for it
  std::string_view type;  // its content type
  std::string_view body;
};

std::span<const Asset> desktopAssets();

}  // namespace vantorix::app
