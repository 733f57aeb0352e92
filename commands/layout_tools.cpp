// Tab 2, the layout tools: sixteen buttons name a host menu action, four work on the selection.
#include <cmath>
#include <string_view>
#include <vector>

#include "host/dialogs.h"
#include "host/event.h"
#include "host/menus.h"
#include "toolbar/toolbar.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
// The status text doubles as the button's name under tabBox2, so the two cannot be changed apart.
struct MenuTool {
  std::string_view status;
  int action;  // the host's menu constant
};

// clang-format off
constexpr MenuTool kMenuTools[] = {
    {"Undo",                   host::MenuEditUndo},
    {"Align Left",             host::MenuAlignLeft},
    {"Align Centre",           host::MenuAlignCenter},
    {"Align Right",            host::MenuAlignRight},
    {"Align Top",              host::MenuAlignTop},
    {"Align Middle",           host::MenuAlignMiddle},
    {"Align Bottom",           host::MenuAlignBottom},
    {"Size - Max Height",      host::MenuSizeMaxHeight},
    {"Size - Max Width",       host::MenuSizeMaxWidth},
    {"Size - Min Height",      host::MenuSizeMinHeight},
    {"Size - Min Width",       host::MenuSizeMinWidth},
    {"Adjust Spacing - Vert",  host::MenuSpaceVert},
    {"Adjust Spacing - Horiz", host::MenuSpaceHorz},
    {"Bring to Front",         host::MenuDesignBringFront},
    {"Send to Back",           host::MenuDesignSendBack},
    {"Duplicate object",       host::MenuDesignDuplicate},
};
// clang-format on

constexpr std::string_view kCenterMessage = "You must select an object to center";
constexpr std::string_view kGroupMessage = "You must select objects to group.";

// The new coordinate lands on a half twip when the two sizes differ in parity; the host takes
// whole twips, so it is rounded half away from zero (12.5 -> 13, -12.5 -> -13).
host::Twips centred(host::Twips container, host::Twips object) {
  // Dividing by 2.0 keeps the half that integer division would lose: 101 and 76 give 50.5 - 38.0 =
  // 12.5, hence 13, where whole numbers would give 50 - 38 = 12. An object larger than its
  // container gets a negative coordinate.
  return static_cast<host::Twips>(std::lround(container / 2.0 - object / 2.0));
}

enum class Axis { Horizontal, Vertical };

// Without a design window on top this does nothing and says nothing. The message appears when the
// attach succeeded but left the handle unbound, as for a method editor, or when the selection is
// empty.
void centre(Toolbar& t, Axis axis) {
  if (!t.attachDesignLcm()) return;
  std::vector<UIObject> objects;
  int n = 0;
  bool assigned = t.formOrReportS == "F" ? t.DesignForm.isAssigned() : t.DesignReport.isAssigned();
  if (!assigned) {
    host::msgInfo("", kCenterMessage);
    return;
  }
  n = t.formOrReportS == "F" ? t.DesignForm.getSelectedObjects(objects) : t.DesignReport.getSelectedObjects(objects);
  if (n == 0) {
    host::msgInfo("", kCenterMessage);
    return;
  }
  // Each object is centred in its own container, so a selection spread over several containers is
  // not centred as one block. Only the container's size enters the sum: 1000 wide with an object
  // 200 wide gives x = 500 - 100 = 400, wherever the container lies.
  for (int i = 0; i < n; ++i) {
    host::Twips xo, yo, wo, ho, xc, yc, wc, hc;
    objects[i].getPosition(xo, yo, wo, ho);
    objects[i].container().getPosition(xc, yc, wc, hc);
    if (axis == Axis::Vertical)
      objects[i].setPosition(xo, centred(hc, ho), wo, ho);
    else
      objects[i].setPosition(centred(wc, wo), yo, wo, ho);
  }
}

// Serves both grouping and ungrouping, and both show the same message when no window is attached.
void group(Toolbar& t, bool on) {
  if (!t.attachDesignLcm()) return;
  bool assigned = t.formOrReportS == "F" ? t.DesignForm.isAssigned() : t.DesignReport.isAssigned();
  if (!assigned) {
    host::msgInfo("", kGroupMessage);
    return;
  }
  try {
    // The active object only leads to the window: setGroupObjects works on that window's whole
    // selection, and throws HostError when the host refuses.
    UIObject active = t.formOrReportS == "F" ? t.DesignForm.active() : t.DesignReport.active();
    active.setGroupObjects(on);
  } catch (const host::HostError&) {
    // A refused grouping shows nothing.
  }
}
}  // namespace

void Toolbar::centerHorizXcm() { centre(*this, Axis::Horizontal); }
void Toolbar::centerVertXcm() { centre(*this, Axis::Vertical); }

void bindLayoutTools(Toolbar& t) {
  host::Form& f = t.form();
  // The zoom button finds its menu actions by position in this list, so the order must match
  // kZoomActions. Until it is filled, no zoom can be recognised and the button reads "Zoom".
  f.on("tabBox2", EventKind::Open, [&t](UIObject, Event&) {
    t.ZoomValues = {"25 %", "50 %", "100 %", "200 %", "400 %"};
  });
  f.on("tabBox2", EventKind::MouseExit, [&t](UIObject, Event&) { t.setStatusBarXcm(""); });
  // The inner handler stores a string_view, not a copy, so the text passed in must outlive the
  // binding; the table entries are literals and do.
  auto status = [&t](std::string_view text) { return [&t, text](UIObject, Event&) { t.setStatusBarXcm(text); }; };
  auto path = [](std::string_view status) { return "tabBox2." + std::string(status); };
  for (const MenuTool& tool : kMenuTools) {
    f.on(path(tool.status), EventKind::MouseEnter, status(tool.status));
    f.on(path(tool.status), EventKind::PushButton, [&t, a = tool.action](UIObject, Event&) { t.runMenuActionXcm(a); });
  }
  struct Own {
    std::string_view status;
    void (*action)(Toolbar&);
  };
  // The action is a plain function pointer, so these lambdas may capture nothing; the on or off
  // choice for group is written into each body instead.
  static constexpr Own kOwn[] = {
      {"Center Horizontally", [](Toolbar& tb) { tb.centerHorizXcm(); }},
      {"Center Vertically", [](Toolbar& tb) { tb.centerVertXcm(); }},
      {"Group selected objects", [](Toolbar& tb) { group(tb, true); }},
      {"Ungroup selected object", [](Toolbar& tb) { group(tb, false); }},
  };
  for (const Own& own : kOwn) {
    f.on(path(own.status), EventKind::MouseEnter, status(own.status));
    f.on(path(own.status), EventKind::PushButton, [&t, a = own.action](UIObject, Event&) { a(t); });
  }
}

}  // namespace vantorix
