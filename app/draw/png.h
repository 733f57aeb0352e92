#pragma once
// Opaque drawings to PNG, written for speed: the pixels are those cairo's own writer gives; each
// row goes as its difference from the one above, at zlib's fastest level (a drawing is mostly
// flat colour, so the file stays small), where cairo's writer searches every filter at the
// default level, which cost a draw a quarter of its time.
#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>

namespace vantorix::app {

// Writes the RGB24 image SURFACE as an 8-bit RGB PNG through WRITE (false from WRITE stops it);
// false with the reason in ERROR.
bool writeRgbPng(cairo_surface_t* surface, const std::function<bool(std::string_view)>& write, std::string& error);

}  // namespace vantorix::app
