#pragma once
// The fonts the drawing uses for the host's face names, found through fontconfig and cached.
#include <cairo.h>

#include <string>
#include <string_view>

namespace vantorix::app::fonts {

enum class Weight { Normal, Bold };

// Host weights are 100..900; 600 and above draw bold.
Weight weightOf(int hostWeight);

// The family asked of fontconfig for a host face ("Arial" gives "Liberation Sans"); a face the
// table does not know is asked for by its own name.
std::string_view familyFor(std::string_view hostFace);

struct Match {
  std::string family;  // as fontconfig names the font it picked
  Weight weight = Weight::Normal;
};
// What fontconfig picks for the face.
Match match(std::string_view hostFace, Weight weight);

// The cairo face for a host face; owned by the cache and kept for the life of the process.
cairo_font_face_t* fontFace(std::string_view hostFace, Weight weight);

}  // namespace vantorix::app::fonts
