/*
 * Ties a fixed table of named XPM arrays to decoded pictures that live until the program ends. The
 * first lookup that needs pixels runs decodeXpm over the whole table, and later calls read the
 * same array. A name is matched against the table and its index then selects the decoded picture,
 * so the table and the decoded array must keep the same order. Callers receive pointers into that
 * shared array and never own what they point to.
 */
#include "toolbar/pictures/pictures.h"

#include <array>
#include <cstddef>

#include "toolbar/pictures/xpm.h"

// The art itself: one XPM array per picture, kept as text so it can be read and redrawn by hand.
#include "toolbar/pictures/xpm/align_bottom.xpm"
#include "toolbar/pictures/xpm/align_centre.xpm"
#include "toolbar/pictures/xpm/align_left.xpm"
#include "toolbar/pictures/xpm/align_middle.xpm"
#include "toolbar/pictures/xpm/align_right.xpm"
#include "toolbar/pictures/xpm/align_top.xpm"
#include "toolbar/pictures/xpm/bring_to_front.xpm"
#include "toolbar/pictures/xpm/center_horizontally.xpm"
#include "toolbar/pictures/xpm/center_vertically.xpm"
#include "toolbar/pictures/xpm/close.xpm"
#include "toolbar/pictures/xpm/compile_form.xpm"
#include "toolbar/pictures/xpm/deliver.xpm"
#include "toolbar/pictures/xpm/designer_properties.xpm"
#include "toolbar/pictures/xpm/duplicate.xpm"
#include "toolbar/pictures/xpm/group.xpm"
#include "toolbar/pictures/xpm/info.xpm"
#include "toolbar/pictures/xpm/next_page.xpm"
#include "toolbar/pictures/xpm/previous_page.xpm"
#include "toolbar/pictures/xpm/ruler_horizontal.xpm"
#include "toolbar/pictures/xpm/ruler_vertical.xpm"
#include "toolbar/pictures/xpm/save.xpm"
#include "toolbar/pictures/xpm/send_to_back.xpm"
#include "toolbar/pictures/xpm/size_max_height.xpm"
#include "toolbar/pictures/xpm/size_max_width.xpm"
#include "toolbar/pictures/xpm/size_min_height.xpm"
#include "toolbar/pictures/xpm/size_min_width.xpm"
#include "toolbar/pictures/xpm/spacing_horiz.xpm"
#include "toolbar/pictures/xpm/spacing_vert.xpm"
#include "toolbar/pictures/xpm/tab_active.xpm"
#include "toolbar/pictures/xpm/tab_inactive.xpm"
#include "toolbar/pictures/xpm/undo.xpm"
#include "toolbar/pictures/xpm/ungroup.xpm"

namespace toolbar::pictures {
namespace {

// A row only refers to its art: the span covers an included XPM array and copies nothing.
struct Source {
  std::string_view name;  // the button's status text, which is also how callers ask for it
  std::span<const char* const> lines;
  int bitsPerPixel;  // XPM carries no depth, so it lives here
};

// Toolbar order: the layout tools left to right, then the commands, then the tabs.
constexpr Source kSources[] = {
    {"Undo", undo_xpm, 8},
    {"Align Left", align_left_xpm, 8},
    {"Align Centre", align_centre_xpm, 8},
    {"Align Right", align_right_xpm, 8},
    {"Align Top", align_top_xpm, 8},
    {"Align Middle", align_middle_xpm, 8},
    {"Align Bottom", align_bottom_xpm, 8},
    {"Size - Max Height", size_max_height_xpm, 8},
    {"Size - Max Width", size_max_width_xpm, 8},
    {"Size - Min Height", size_min_height_xpm, 8},
    {"Size - Min Width", size_min_width_xpm, 8},
    {"Adjust Spacing - Vert", spacing_vert_xpm, 8},
    {"Adjust Spacing - Horiz", spacing_horiz_xpm, 8},
    {"Bring to Front", bring_to_front_xpm, 8},
    {"Send to Back", send_to_back_xpm, 8},
    {"Center Horizontally", center_horizontally_xpm, 8},
    {"Center Vertically", center_vertically_xpm, 8},
    {"Group selected objects", group_xpm, 8},
    {"Ungroup selected object", ungroup_xpm, 8},
    {"Duplicate object", duplicate_xpm, 8},
    {"Previous Page", previous_page_xpm, 8},
    {"Next Page", next_page_xpm, 8},
    {"Show/Hide Horizontal Ruler", ruler_horizontal_xpm, 24},
    {"Show/Hide Vertical Ruler", ruler_vertical_xpm, 8},
    {"Compile Form", compile_form_xpm, 4},
    {"Designer Properties", designer_properties_xpm, 4},
    {"Deliver Form/Report", deliver_xpm, 8},
    {"Save Form/Report", save_xpm, 8},
    {"Info", info_xpm, 8},
    {"Close", close_xpm, 8},
    {"tab inactive", tab_inactive_xpm, 8},
    {"tab active", tab_active_xpm, 8},
};
// Sizes both the decoded array and the pointer list, so a new row in kSources grows them without
// another edit.
constexpr std::size_t kCount = std::size(kSources);

using Decoded = std::array<host::Picture, kCount>;

// Decoded on first use, so loading the add-on costs nothing until a toolbar is drawn.
const Decoded& decoded() {
  // The language runs this initialiser once, even when several threads arrive together. If
  // decodeXpm throws, the static stays uninitialised and the next call starts again from the first
  // picture.
  static const Decoded pictures = [] {
    Decoded d;
    // Slot i must hold row i, because picture() finds an index in kSources and uses it here.
    for (std::size_t i = 0; i < kCount; ++i)
      d[i] = decodeXpm(kSources[i].lines, kSources[i].name, kSources[i].bitsPerPixel);
    return d;
  }();
  return pictures;
}

}  // namespace

// The match is exact, including case and spaces. An unknown name returns without decoding
// anything, while the first hit decodes the whole table, not just the picture asked for.
const host::Picture* picture(std::string_view name) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (kSources[i].name == name) return &decoded()[i];
  return nullptr;
}

// The returned span needs storage that outlives the call, hence the static array of pointers. Its
// entries are the same addresses picture() returns, so the two can be compared by pointer.
std::span<const host::Picture* const> allPictures() {
  static const auto order = [] {
    std::array<const host::Picture*, kCount> o;
    for (std::size_t i = 0; i < kCount; ++i) o[i] = &decoded()[i];
    return o;
  }();
  return order;
}

}  // namespace toolbar::pictures
