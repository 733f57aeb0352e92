#pragma once
// Reads the XPM 3 art that the toolbar's pictures are compiled from.
#include <span>
#include <stdexcept>
#include <string_view>

#include "host/picture.h"

namespace toolbar::pictures {

// Thrown for XPM text that is not a picture of the asked depth; the message names the picture.
class XpmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the strings of an XPM 3 array: the "W H NCOLOURS CHARS-PER-PIXEL" line, the colour
// lines ("c" keys: #RGB, #RRGGBB, #RRRRGGGGBBBB, None or a few X11 names) and H rows.
// BITSPERPIXEL (4, 8 or 24) caps the palette at 16, 256 or any size. NAME is kept, not copied.
host::Picture decodeXpm(std::span<const char* const> lines, std::string_view name, int bitsPerPixel);

}  // namespace toolbar::pictures
