#include "about/layout.h"

namespace vantorix::about::layout {

using host::Align;
using host::Frame;
using host::Look;
using host::ObjectKind;
using host::ObjectSpec;

using namespace host::table;

namespace {
// The tables keep the columns of the tables they come from.
// clang-format off

constexpr host::Font kArial10{"Arial", 10, 400};
constexpr host::Font kSans8Bold{"MS Sans Serif", 8, 700};

constexpr host::Font kLineFonts[] = {
    {"Times New Roman", 16, 400},  // the product's name
    {"Times New Roman", 8, 700},   // the version
    kArial10,
    kArial10,
    kArial10,
    kArial10,
};

// Both boxes share one frame.
constexpr Look kBoxLook{.fill = host::LightGray, .frame = Frame::Inset};
constexpr Look kAboutTextLook{.fill = host::LightGray,
                              .color = host::Black,
                              .font = kArial10,  // also the font of the line breaks
                              .align = Align::Center,
                              .text = kAboutText,
                              .lineFonts = kLineFonts};
constexpr Look kRuleLook{.color = host::Black, .lineWidth = 30};
constexpr Look kButtonLook{.fill = host::LightGray, .frame = Frame::Raised};
constexpr Look label(std::string_view text) {
  return Look{.color = host::Black, .font = kSans8Bold, .align = Align::Center, .text = text};
}

constexpr ObjectSpec kUpperBox[] = {
    // kind name label         x    y    w     h     look            shown
    {Text, "", "about text",   413, 240, 4335, 1545, kAboutTextLook},
    {Line, "", "title rule",   405, 600, 4395, 0,    kRuleLook},
};

// A button's label is its first child, centred in it.
constexpr ObjectSpec kOkLabel[] = {{Text, "", "", 667, 82, 270, 195, label("OK")}};
constexpr ObjectSpec kViewReadmeLabel[] = {{Text, "", "", 217, 82, 1170, 195, label("View Readme")}};

constexpr ObjectSpec kLowerBox[] = {
    // kind   name label          x     y    w     h    look         shown    contents
    {Button, "", "OK",            858,  315, 1605, 360, kButtonLook, Visible, kOkLabel},
    {Button, "", "View Readme",   2771, 315, 1605, 360, kButtonLook, Visible, kViewReadmeLabel},
};

constexpr ObjectSpec kPage[] = {
    // kind name label        x   y     w     h     look      shown    contents
    {Box,  "", "upper box",   15, 15,   5264, 1950, kBoxLook, Visible, kUpperBox},
    {Box,  "", "lower box",   15, 1965, 5264, 900,  kBoxLook, Visible, kLowerBox},
};
// clang-format on
}  // namespace

std::span<const ObjectSpec> page() { return kPage; }
std::span<const host::Font> aboutLineFonts() { return kLineFonts; }

}  // namespace vantorix::about::layout
