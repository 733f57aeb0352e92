#pragma once
// Draws a window's tree of objects to a PNG file with cairo.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/emu/host.h"

namespace vantorix::app {

struct DrawOptions {
  // Pixels per 15 twips. Two by default: at one the toolbar's 8-point labels are six pixels high
  // and hard to read on today's screens.
  int scale = 2;
};

// Pixels, row-major, 0x00RRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// A window is drawn whole, as the desktop shows it: its frame and caption round its rectangle
// (host::emu::outerRect gives where the picture lies on the screen), a design window's form at
// its zoom, a dialog with its title, a text prompt with its question above its field.

// False, with a reason in ERROR, when the picture cannot be written.
bool drawWindow(const host::emu::Window& window, const std::filesystem::path& png, const DrawOptions& options,
                std::string& error);
// The window as drawn, in memory.
bool drawImage(const host::emu::Window& window, const DrawOptions& options, Image& image, std::string& error);
// The size of the window's drawing at SCALE, in pixels.
std::pair<int, int> drawingSize(const host::emu::Window& window, int scale);
bool writePng(const Image& image, const std::filesystem::path& png, std::string& error);
// False, with the reason, when PNG cannot be read or is no PNG image.
bool readPng(const std::filesystem::path& png, Image& image, std::string& error);

// The same picture as PNG bytes; empty, with a reason in ERROR, when it cannot be drawn.
std::string windowPng(const host::emu::Window& window, const DrawOptions& options, std::string& error);

// Where a text prompt's field lies in its window, twips from the window's top left corner; empty
// for any other window.
host::emu::Rect promptField(const host::emu::Window& window);

// The picture as a PNG image, one picture pixel to a pixel; empty when it cannot be encoded.
std::string picturePng(const host::Picture& picture);

}  // namespace vantorix::app
