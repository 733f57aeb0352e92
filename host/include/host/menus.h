#pragma once
// The host's menu constants, by the names its language gives them: the menu actions a form sends
// with menuAction and those the host announces to forms. The one place their numbers are
// written; the modules, the emulated menu bars and designer, and the runner take them from here.
#include <string_view>

namespace host {

// clang-format off
inline constexpr int MenuEditUndo                  = 150;
inline constexpr int MenuDesignDuplicate           = 7202;
inline constexpr int MenuDesignBringFront          = 7203;
inline constexpr int MenuDesignSendBack            = 7204;
inline constexpr int MenuAlignLeft                 = 7205;
inline constexpr int MenuAlignRight                = 7206;
inline constexpr int MenuAlignCenter               = 7207;
inline constexpr int MenuAlignTop                  = 7208;
inline constexpr int MenuAlignBottom               = 7209;
inline constexpr int MenuAlignMiddle               = 7210;
inline constexpr int MenuSizeMinWidth              = 7217;
inline constexpr int MenuSizeMinHeight             = 7218;
inline constexpr int MenuSizeMaxWidth              = 7220;
inline constexpr int MenuSizeMaxHeight             = 7221;
inline constexpr int MenuSpaceHorz                 = 7223;
inline constexpr int MenuSpaceVert                 = 7224;
inline constexpr int MenuPropertiesZoom25          = 7301;
inline constexpr int MenuPropertiesZoom50          = 7302;
inline constexpr int MenuPropertiesZoom100         = 7303;
inline constexpr int MenuPropertiesZoom200         = 7304;
inline constexpr int MenuPropertiesZoom400         = 7305;
inline constexpr int MenuPropertiesHorizontalRuler = 7309;
inline constexpr int MenuPropertiesVerticalRuler   = 7310;
inline constexpr int MenuPropertiesDesigner        = 7329;
inline constexpr int MenuFormPageNext              = 7453;
inline constexpr int MenuFormPagePrevious          = 7454;
// Announced by the host to every form before the working or private directory changes.
inline constexpr int MenuChangingWork              = 9001;
inline constexpr int MenuChangingPriv              = 9002;
// clang-format on

struct MenuConstant {
  std::string_view name;
  int value;
};

// Every constant above by its name, in the order of the numbers: what a session's `host-menu`
// may name, and the table of menu numbers in the README.
// clang-format off
inline constexpr MenuConstant kMenuConstants[] = {
    {"MenuEditUndo",                  MenuEditUndo},
    {"MenuDesignDuplicate",           MenuDesignDuplicate},
    {"MenuDesignBringFront",          MenuDesignBringFront},
    {"MenuDesignSendBack",            MenuDesignSendBack},
    {"MenuAlignLeft",                 MenuAlignLeft},
    {"MenuAlignRight",                MenuAlignRight},
    {"MenuAlignCenter",               MenuAlignCenter},
    {"MenuAlignTop",                  MenuAlignTop},
    {"MenuAlignBottom",               MenuAlignBottom},
    {"MenuAlignMiddle",               MenuAlignMiddle},
    {"MenuSizeMinWidth",              MenuSizeMinWidth},
    {"MenuSizeMinHeight",             MenuSizeMinHeight},
    {"MenuSizeMaxWidth",              MenuSizeMaxWidth},
    {"MenuSizeMaxHeight",             MenuSizeMaxHeight},
    {"MenuSpaceHorz",                 MenuSpaceHorz},
    {"MenuSpaceVert",                 MenuSpaceVert},
    {"MenuPropertiesZoom25",          MenuPropertiesZoom25},
    {"MenuPropertiesZoom50",          MenuPropertiesZoom50},
    {"MenuPropertiesZoom100",         MenuPropertiesZoom100},
    {"MenuPropertiesZoom200",         MenuPropertiesZoom200},
    {"MenuPropertiesZoom400",         MenuPropertiesZoom400},
    {"MenuPropertiesHorizontalRuler", MenuPropertiesHorizontalRuler},
    {"MenuPropertiesVerticalRuler",   MenuPropertiesVerticalRuler},
    {"MenuPropertiesDesigner",        MenuPropertiesDesigner},
    {"MenuFormPageNext",              MenuFormPageNext},
    {"MenuFormPagePrevious",          MenuFormPagePrevious},
    {"MenuChangingWork",              MenuChangingWork},
    {"MenuChangingPriv",              MenuChangingPriv},
};
// clang-format on

}  // namespace host
