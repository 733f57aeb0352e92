/*
 * Describes the toolbar's page as constant tables: boxes, lines, a status line and a strip of
 * tabs, each with its place, look and first state. The tables nest, a row pointing to the table of
 * its contents, so the page leads to a box, the box to its buttons and a button to its picture or
 * text. Inner tables therefore stand before the outer ones that name them, and the looks before
 * both. Nothing here changes at run time; the functions at the end hand out views of the tables.
 */
#include "toolbar/layout.h"

namespace vantorix::layout {

using host::Align;
using host::Frame;
using host::Look;
using host::ObjectKind;
using host::ObjectSpec;
using host::RecordBinding;
using host::Role;
using host::Shown;
using host::Twips;

using namespace host::table;

namespace {
// The tables keep the columns of the tables they come from.
// clang-format off

constexpr host::Font kArial7{"Arial", 7, 400};
// Shared by the status line and the active tab's label, so a change here shows in both.
constexpr host::Font kArial7Bold{"Arial", 7, 700};
constexpr host::Font kSans8{"MS Sans Serif", 8, 400};
constexpr host::Font kSans8Bold{"MS Sans Serif", 8, 700};

// Has the fill of the buttons but an inset frame where theirs is raised, so buttons stand out from
// the box that holds them.
constexpr Look kTabBoxLook{.fill = host::LightGray, .frame = Frame::Inset};
// Sets nothing and so takes every default of Look; tabBox1, which has no contents, uses it.
constexpr Look kEmptyBoxLook{};
constexpr Look kButtonLook{.fill = host::LightGray, .frame = Frame::Raised};
constexpr Look kLineLook{.color = host::Black, .lineWidth = 15};
constexpr Look kStatusLook{
    .fill = host::LightGray, .frame = Frame::Single, .color = host::Black, .font = kArial7Bold, .role = Role::StatusLine};
constexpr Look kStripLook{.fill = host::LightGray};
constexpr Look kRecordLook{.fill = host::White};
// The text is what the control shows at first; the row that uses it has a name, ZoomText, by which
// it can be found.
constexpr Look kZoomTextLook{.color = host::Black, .font = kArial7, .align = Align::Center, .text = "100 %"};
// All six tool buttons start with this text, since they share the one label row that uses this
// look.
constexpr Look kToolLabelLook{.color = host::DarkGray, .font = kSans8Bold, .align = Align::Center, .text = "Undefined"};
// Fields name the table field they show in their text.
constexpr Look kInactiveLabelLook{.color = host::Black, .font = kSans8, .align = Align::Center, .text = "TabLabel"};
// Differs from the inactive look in its font alone. The text of both must be the field that
// kTabBinding names, TabLabel, or the labels would not refer to the bound field.
constexpr Look kActiveLabelLook{.color = host::Black, .font = kArial7Bold, .align = Align::Center, .text = "TabLabel"};

// Callers here pass string literals, which last as long as the program, so a view of one kept in a
// table stays valid. A name built at run time would not do.
constexpr Look picture(std::string_view name) { return Look{.picture = name}; }

// The picture on a button's face; unnamed, called like its button.
constexpr ObjectSpec face(std::string_view status, Twips x, Twips y, Twips w, Twips h) {
  // The one string serves as label and as picture name, so rewording a label also changes which
  // picture is asked for. toolFace("Undo") gives an unnamed Bitmap labelled Undo with the picture
  // Undo; at 60 + 360 = 420 by 60 + 315 = 375 it fits its 435 x 390 button.
  return {Bitmap, "", status, x, y, w, h, picture(status)};
}
// Layout-tool pictures all sit at (60, 60), 360 x 315.
constexpr ObjectSpec toolFace(std::string_view status) { return face(status, 60, 60, 360, 315); }

// -- tabBox2: the layout tools ---------------------------------------------------------------
constexpr ObjectSpec kUndo[] = {toolFace("Undo")};
// An array of one row, as are its neighbours, because a button's contents are given as a table
// even when they hold a single picture.
constexpr ObjectSpec kAlignLeft[] = {toolFace("Align Left")};
constexpr ObjectSpec kAlignCentre[] = {toolFace("Align Centre")};
constexpr ObjectSpec kAlignRight[] = {toolFace("Align Right")};
constexpr ObjectSpec kAlignTop[] = {toolFace("Align Top")};
constexpr ObjectSpec kAlignMiddle[] = {toolFace("Align Middle")};
constexpr ObjectSpec kAlignBottom[] = {toolFace("Align Bottom")};
constexpr ObjectSpec kMaxHeight[] = {toolFace("Size - Max Height")};
constexpr ObjectSpec kMaxWidth[] = {toolFace("Size - Max Width")};
constexpr ObjectSpec kMinHeight[] = {toolFace("Size - Min Height")};
constexpr ObjectSpec kMinWidth[] = {toolFace("Size - Min Width")};
constexpr ObjectSpec kSpaceVert[] = {toolFace("Adjust Spacing - Vert")};
constexpr ObjectSpec kSpaceHoriz[] = {toolFace("Adjust Spacing - Horiz")};
constexpr ObjectSpec kFront[] = {toolFace("Bring to Front")};
constexpr ObjectSpec kBack[] = {toolFace("Send to Back")};
constexpr ObjectSpec kCenterH[] = {toolFace("Center Horizontally")};
constexpr ObjectSpec kCenterV[] = {toolFace("Center Vertically")};
constexpr ObjectSpec kGroup[] = {toolFace("Group selected objects")};
constexpr ObjectSpec kUngroup[] = {toolFace("Ungroup selected object")};
constexpr ObjectSpec kDuplicate[] = {toolFace("Duplicate object")};

// Places count from the box's corner. Within a set, buttons mostly step by 420 though they are 435
// wide, so neighbours overlap by 15: Align Left runs from 450 to 885 and Align Centre starts at
// 870. Wider gaps part the sets. The closing line at 420 lies 15 below the buttons, which end at
// 15 + 390 = 405.
constexpr ObjectSpec kTabBox2[] = {
    // kind  name label                      x     y    w    h   look         shown    contents
    {Button, "", "Undo",                     0,    15, 435, 390, kButtonLook, Visible, kUndo},
    {Button, "", "Align Left",               450,  15, 435, 390, kButtonLook, Visible, kAlignLeft},
    {Button, "", "Align Centre",             870,  15, 435, 390, kButtonLook, Visible, kAlignCentre},
    {Button, "", "Align Right",              1290, 15, 435, 390, kButtonLook, Visible, kAlignRight},
    {Button, "", "Align Top",                1755, 15, 435, 390, kButtonLook, Visible, kAlignTop},
    {Button, "", "Align Middle",             2185, 15, 435, 390, kButtonLook, Visible, kAlignMiddle},
    {Button, "", "Align Bottom",             2605, 15, 435, 390, kButtonLook, Visible, kAlignBottom},
    {Button, "", "Size - Max Height",        3060, 15, 435, 390, kButtonLook, Visible, kMaxHeight},
    {Button, "", "Size - Max Width",         3480, 15, 435, 390, kButtonLook, Visible, kMaxWidth},
    {Button, "", "Size - Min Height",        3945, 15, 435, 390, kButtonLook, Visible, kMinHeight},
    {Button, "", "Size - Min Width",         4365, 15, 435, 390, kButtonLook, Visible, kMinWidth},
    {Button, "", "Adjust Spacing - Vert",    4840, 15, 435, 390, kButtonLook, Visible, kSpaceVert},
    {Button, "", "Adjust Spacing - Horiz",   5260, 15, 435, 390, kButtonLook, Visible, kSpaceHoriz},
    {Button, "", "Bring to Front",           5722, 15, 435, 390, kButtonLook, Visible, kFront},
    {Button, "", "Send to Back",             6142, 15, 435, 390, kButtonLook, Visible, kBack},
    {Button, "", "Center Horizontally",      6645, 15, 435, 390, kButtonLook, Visible, kCenterH},
    {Button, "", "Center Vertically",        7065, 15, 435, 390, kButtonLook, Visible, kCenterV},
    {Button, "", "Group selected objects",   7590, 15, 435, 390, kButtonLook, Visible, kGroup},
    {Button, "", "Ungroup selected object",  8010, 15, 435, 390, kButtonLook, Visible, kUngroup},
    {Button, "", "Duplicate object",         8595, 15, 435, 390, kButtonLook, Visible, kDuplicate},
    {Line,   "", "",                         3637, 420, 5812, 0, kLineLook},
};

// -- tabBox3: commands on the whole design, and the zoom control ------------------------------
constexpr ObjectSpec kZoomText[] = {{Text, "ZoomText", "", 30, 120, 390, 165, kZoomTextLook}};
// These pictures differ in size, so each gives its own place instead of using toolFace. Keep x + w
// within 435 and y + h within 390, the size of the button: Save Form/Report fills it to the edge,
// with 44 + 391 = 435 and 20 + 370 = 390.
constexpr ObjectSpec kPrevPage[] = {face("Previous Page", 60, 22, 322, 345)};
constexpr ObjectSpec kNextPage[] = {face("Next Page", 60, 22, 337, 360)};
constexpr ObjectSpec kHRuler[] = {face("Show/Hide Horizontal Ruler", 59, 50, 346, 310)};
constexpr ObjectSpec kVRuler[] = {face("Show/Hide Vertical Ruler", 59, 50, 346, 310)};
constexpr ObjectSpec kCompile[] = {face("Compile Form", 75, 45, 270, 315)};
constexpr ObjectSpec kDesigner[] = {face("Designer Properties", 60, 60, 360, 315)};
constexpr ObjectSpec kDeliver[] = {face("Deliver Form/Report", 60, 98, 360, 270)};
constexpr ObjectSpec kSave[] = {face("Save Form/Report", 44, 20, 391, 370)};
constexpr ObjectSpec kInfo[] = {face("Info", 44, 35, 391, 355)};
constexpr ObjectSpec kClose[] = {face("Close", 59, 65, 346, 295)};

// Only the zoom button has a name, and only it holds a text in place of a picture; the others have
// to be told apart by their labels.
constexpr ObjectSpec kTabBox3[] = {
    // kind  name          label                          x     y    w    h   look         shown    contents
    {Button, "ZoomButton", "Zoom",                        172,  15, 435, 390, kButtonLook, Visible, kZoomText},
    {Button, "",           "Previous Page",               697,  15, 435, 390, kButtonLook, Visible, kPrevPage},
    {Button, "",           "Next Page",                   1132, 15, 435, 390, kButtonLook, Visible, kNextPage},
    {Button, "",           "Show/Hide Horizontal Ruler",  1695, 15, 435, 390, kButtonLook, Visible, kHRuler},
    {Button, "",           "Show/Hide Vertical Ruler",    2130, 15, 435, 390, kButtonLook, Visible, kVRuler},
    {Button, "",           "Compile Form",                2722, 15, 435, 390, kButtonLook, Visible, kCompile},
    {Button, "",           "Designer Properties",         3157, 15, 435, 390, kButtonLook, Visible, kDesigner},
    {Button, "",           "Deliver Form/Report",         3677, 15, 435, 390, kButtonLook, Visible, kDeliver},
    {Button, "",           "Save Form/Report",            4117, 15, 435, 390, kButtonLook, Visible, kSave},
    {Button, "",           "Info",                        5010, 15, 435, 390, kButtonLook, Visible, kInfo},
    {Button, "",           "Close",                       5580, 15, 435, 390, kButtonLook, Visible, kClose},
};

// -- tabBox4: the user's tools -----------------------------------------------------------------
constexpr ObjectSpec kToolLabel[] = {{Text, "", "", 60, 67, 1065, 225, kToolLabelLook}};

// The buttons step by 1623, from 97 to 1720 and on to 8212, which leaves 438 between them. They
// have no labels, so their names are what tells them apart. All point to the same kToolLabel row,
// so an edit to that row reaches all six.
constexpr ObjectSpec kTabBox4[] = {
    // kind  name           label  x     y   w     h    look         shown    contents
    {Button, "ToolButton1", "",    97,   30, 1185, 360, kButtonLook, Visible, kToolLabel},
    {Button, "ToolButton2", "",    1720, 30, 1185, 360, kButtonLook, Visible, kToolLabel},
    {Button, "ToolButton3", "",    3343, 30, 1185, 360, kButtonLook, Visible, kToolLabel},
    {Button, "ToolButton4", "",    4966, 30, 1185, 360, kButtonLook, Visible, kToolLabel},
    {Button, "ToolButton5", "",    6589, 30, 1185, 360, kButtonLook, Visible, kToolLabel},
    {Button, "ToolButton6", "",    8212, 30, 1185, 360, kButtonLook, Visible, kToolLabel},
};

// -- the tab strip: one record per row of the tab label table ------------------------------------
constexpr ObjectSpec kInactiveLabel[] = {{Field, "TabLabel1", "", 120, 15, 690, 195, kInactiveLabelLook}};
// Carries the same name as the inactive field, TabLabel1; the two are told apart by the bitmap
// that holds them.
constexpr ObjectSpec kActiveLabel[] = {{Field, "TabLabel1", "", 75, 7, 691, 195, kActiveLabelLook}};

// The two pictures cover nearly the same place, 15 apart, and one is visible while the other is
// hidden, so a tab starts out inactive. Showing a tab as active means changing both states
// together.
constexpr ObjectSpec kTabRecordContents[] = {
    // kind  name             label  x   y  w    h    look                    shown    contents
    {Bitmap, "Tab1_Inactive", "",    21, 6, 885, 255, picture("tab inactive"), Visible, kInactiveLabel},
    {Bitmap, "Tab1_Active",   "",    36, 6, 885, 255, picture("tab active"),   Hidden,  kActiveLabel},
};

// Its width of 915 equals the stepX of kTabBinding, so neighbouring records meet without a gap;
// change the two together.
constexpr ObjectSpec kTabRecord[] = {
    {Record, "", "tab record", 0, 0, 915, 291, kRecordLook, Visible, kTabRecordContents},
};

// The order is that of the tabs, left to right, and the count has to agree with the records in
// kTabBinding.
constexpr std::string_view kBuiltInLabels[] = {"Hide", "Layout", "Design", "Tools"};

// Four records at a step of 915 take 3660, which fits the strip's width of 3675 on the page. A
// fifth would need a wider strip, and the status bar already begins at 3689.
constexpr RecordBinding kTabBinding{
    .table = kTabLabelTable, .field = "TabLabel", .records = 4, .stepX = 915, .defaultRows = kBuiltInLabels};

// -- the page, bottom first ------------------------------------------------------------------------
constexpr ObjectSpec kPage[] = {
    // kind       name         label              x     y    w      h    look           shown    contents
    {Box,         "tabBox4",   "",                15,   15,  15374, 435, kTabBoxLook,   Hidden,  kTabBox4},
    {Box,         "tabBox2",   "",                15,   15,  15374, 435, kTabBoxLook,   Hidden,  kTabBox2},
    {Box,         "tabBox3",   "",                15,   15,  15344, 435, kTabBoxLook,   Hidden,  kTabBox3},
    {Line,        "",          "vertical line",   15,   15,  0,     442, kLineLook},
    {Text,        "StatusBar", "",                3689, 420, 11700, 180, kStatusLook},
    {Line,        "",          "horizontal line", 15,   15,  15329, 0,   kLineLook},
    {MultiRecord, "tab1",      "",                15,   405, 3675,  306, kStripLook,    Visible, kTabRecord, &kTabBinding},
    {Box,         "tabBox1",   "",                15,   126, 315,   585, kEmptyBoxLook, Hidden},
};
// clang-format on
}  // namespace

// The view is of a constant with static storage, as in the functions below, so a caller may keep
// it. All four tab boxes start hidden and share the top left area, with the strip and its tabs
// visible.
std::span<const ObjectSpec> page() { return kPage; }
// Has 21 rows for 20 buttons: the last is the line, so a caller that wants buttons must look at
// the kind.
std::span<const ObjectSpec> tabBox2() { return kTabBox2; }
std::span<const ObjectSpec> tabBox3() { return kTabBox3; }
std::span<const ObjectSpec> tabBox4() { return kTabBox4; }
// Gives the two pictures inside a record, inactive first, and not the Record row that encloses
// them.
std::span<const ObjectSpec> tabRecord() { return kTabRecordContents; }
std::span<const std::string_view> builtInTabLabels() { return kBuiltInLabels; }

}  // namespace vantorix::layout
