#pragma once
// Draws a window's tree of objects to a PNG file with cairo.
#include <filesystem>
#include <string>

#include "host/emu/host.h"

namespace vantorix::app {

struct DrawOptions {
  // Pixels per 15 twips. Two by default: at one the toolbar's 8-point labels are six pixels high
  // and hard to read on today's screens.
  int scale = 2;
};

// False, with a reason in ERROR, when the picture cannot be written.
bool drawWindow(const host::emu::Window& window, const std::filesystem::path& png, const DrawOptions& options,
                std::string& error);

// The picture as a PNG image, one picture pixel to a pixel; empty when it cannot be encoded.
std::string picturePng(const host::Picture& picture);

}  // namespace vantorix::app
