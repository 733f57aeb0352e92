#pragma once
// A picture held by a bitmap object: decoded pixels plus the depth it was drawn for.
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct Picture {
  std::string_view name;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;               // 4, 8 or 24: the depth the picture was drawn at
  std::vector<std::uint32_t> pixels;  // row-major, 0xAARRGGBB; alpha 0 is transparent
};

}  // namespace host
