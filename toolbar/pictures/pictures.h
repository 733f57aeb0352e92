#pragma once
// The toolbar's button and tab pictures, decoded once from the XPM art built into the library.
#include <span>
#include <string_view>

#include "host/picture.h"

namespace toolbar::pictures {

// The picture of the button whose status text is NAME ("Align Left", "Info", ...), or of a tab
// ("tab inactive", "tab active"); nullptr when unknown.
const host::Picture* picture(std::string_view name);

// Every picture, in a fixed order: the twenty layout tools left to right, the ten commands, the
// two tabs.
std::span<const host::Picture* const> allPictures();

}  // namespace toolbar::pictures
