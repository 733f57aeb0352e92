#include "app/draw/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <utility>

#include "host/emu/tree.h"

namespace vantorix::app::fonts {

namespace {

struct FaceMapping {
  std::string_view hostFace;
  std::string_view family;
};

// Metric-compatible families where they exist. The host's bitmap faces get the family nearest
// their widths, so labels sized for them still fit; "" is a face the object never set.
constexpr FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Serif", "Liberation Serif"},
    {"System", "Liberation Sans"},
    {"", "Liberation Sans"},
};

struct Entry {
  Match match;
  cairo_font_face_t* face = nullptr;
};

class Cache {
 public:
  ~Cache() {
    for (auto& [key, entry] : entries_) cairo_font_face_destroy(entry.face);
  }

  const Entry& get(std::string_view family, Weight weight) {
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(std::string(family), weight);
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::move(key), load(family, weight)).first;
    return it->second;
  }

 private:
  // The face's file with the way it is drawn set here, not by the machine's font settings
  // (which fontconfig writes into every match): grey smoothing and no hinting of any kind, so a
  // drawing is the same wherever it is made.
  static FcPattern* rendering(FcPattern* matched) {
    FcPattern* p = FcPatternCreate();
    FcChar8* file = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    if (FcPatternGetString(matched, FC_FILE, 0, &file) == FcResultMatch) FcPatternAddString(p, FC_FILE, file);
    if (FcPatternGetInteger(matched, FC_INDEX, 0, &index) == FcResultMatch) FcPatternAddInteger(p, FC_INDEX, index);
    // A family without a bold face is made bold by the drawing, as fontconfig chose.
    if (FcPatternGetBool(matched, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
      FcPatternAddBool(p, FC_EMBOLDEN, embolden);
    FcPatternAddBool(p, FC_ANTIALIAS, FcTrue);
    FcPatternAddBool(p, FC_HINTING, FcFalse);
    FcPatternAddInteger(p, FC_HINT_STYLE, FC_HINT_NONE);
    FcPatternAddBool(p, FC_AUTOHINT, FcFalse);
    FcPatternAddInteger(p, FC_RGBA, FC_RGBA_NONE);
    FcPatternAddInteger(p, FC_LCD_FILTER, FC_LCD_NONE);
    FcPatternAddBool(p, FC_EMBEDDED_BITMAP, FcFalse);
    return p;
  }

  static Entry load(std::string_view family, Weight weight) {
    Entry e;
    FcPattern* want = FcPatternCreate();
    std::string name(family);
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(want, FC_WEIGHT, weight == Weight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (!got) {
      // No font at all on this system: cairo's own fallback still draws something.
      e.match = {"", weight};
      e.face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                          weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      return e;
    }
    FcChar8* gotFamily = nullptr;
    if (FcPatternGetString(got, FC_FAMILY, 0, &gotFamily) == FcResultMatch)
      e.match.family = reinterpret_cast<const char*>(gotFamily);
    int gotWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(got, FC_WEIGHT, 0, &gotWeight);
    e.match.weight = gotWeight >= FC_WEIGHT_DEMIBOLD ? Weight::Bold : Weight::Normal;
    FcPattern* drawn = rendering(got);
    e.face = cairo_ft_font_face_create_for_pattern(drawn);  // holds a reference of its own
    FcPatternDestroy(drawn);
    FcPatternDestroy(got);
    return e;
  }

  std::mutex mutex_;
  std::map<std::pair<std::string, Weight>, Entry> entries_;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

Weight weightOf(int hostWeight) { return hostWeight >= 600 ? Weight::Bold : Weight::Normal; }

std::string_view familyFor(std::string_view hostFace) {
  for (const auto& f : kFaces)
    if (host::emu::equalsNoCase(f.hostFace, hostFace)) return f.family;
  return hostFace;
}

Match match(std::string_view hostFace, Weight weight) { return cache().get(familyFor(hostFace), weight).match; }

cairo_font_face_t* fontFace(std::string_view hostFace, Weight weight) {
  return cache().get(familyFor(hostFace), weight).face;
}

}  // namespace vantorix::app::fonts
