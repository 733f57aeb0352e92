/*
 * Turns a cairo RGB24 image into PNG bytes and hands them to the caller's function piece by piece
 * as libpng produces them. Checks on the surface come first, then the libpng structures, then one
 * row at a time through a reused buffer. A Writer on the stack carries the output function and the
 * first failure reason between the callbacks and writeRgbPng. A failure inside libpng jumps back
 * to the setjmp there, which frees both structures and reports the reason.
 */
#include "app/draw/png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace vantorix::app {

namespace {
struct Writer {
  const std::function<bool(std::string_view)>* write;
  std::string why;
};

void onError(png_structp png, png_const_charp message) {
  // The first reason stays: after a refused write, onWrite has already filled it in. libpng
  // requires that an error handler not return, hence the jump.
  auto* w = static_cast<Writer*>(png_get_error_ptr(png));
  if (w->why.empty()) w->why = message;
  std::longjmp(png_jmpbuf(png), 1);
}
void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<Writer*>(png_get_io_ptr(png));
  if (!(*w->write)(std::string_view(reinterpret_cast<const char*>(data), length))) {
    w->why = "the write failed";
    png_error(png, "the write failed");
  }
}
// An empty function rather than null, because for null libpng installs its own flush, which would
// treat the Writer as a FILE.
void onFlush(png_structp) {}
}  // namespace

bool writeRgbPng(cairo_surface_t* surface, const std::function<bool(std::string_view)>& write, std::string& error) {
  cairo_surface_flush(surface);
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
    error = "the picture is not an opaque image";
    return false;
  }
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (width <= 0 || height <= 0 || !data) {
    error = "the picture is empty";
    return false;
  }
  Writer w{&write, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // Nothing with a destructor is made between the jump's setting and its return.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = w.why.empty() ? "cannot encode the picture" : w.why;
    return false;
  }
  png_set_write_fn(png, &w, onWrite, onFlush);
  // One filter for every row, no search (libpng's default tries all five on each row, most of an
  // encoding's cost): each row as its difference from the row above, at deflate's fastest level.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The stride is in bytes and may exceed width * 4. Widening y first keeps the offset of a tall
    // picture out of int arithmetic.
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    png_bytep out = row.data();
    // Each pixel is a native 32-bit word with red in bits 16 to 23, so 0x00102030 goes out as
    // 0x10, 0x20, 0x30 and the unused top byte is dropped.
    for (int x = 0; x < width; ++x) {
      *out++ = static_cast<png_byte>(px[x] >> 16);
      *out++ = static_cast<png_byte>(px[x] >> 8);
      *out++ = static_cast<png_byte>(px[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace vantorix::app
