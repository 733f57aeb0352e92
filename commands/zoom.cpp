/*
 * Labels a button with the design's current zoom and lets the user pick another from a popup. A
 * timer, started when the button opens and stopped when it closes, rereads the check marks in the
 * host's menu, so the label also follows changes made elsewhere. A new pick goes out through the
 * toolbar as a menu action. bind must come first, as it sets the handle the timer calls use.
 */
#include "commands/zoom.h"

#include <array>

#include "host/dialogs.h"
#include "host/event.h"
#include "host/menus.h"
#include "toolbar/toolbar.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
// In milliseconds, so the label may lag the real zoom by about a second.
constexpr int kZoomInterval = 1000;
// The zoom menu actions, in the order of ZoomValues.
constexpr std::array<int, 5> kZoomActions = {host::MenuPropertiesZoom25, host::MenuPropertiesZoom50,
                                             host::MenuPropertiesZoom100, host::MenuPropertiesZoom200,
                                             host::MenuPropertiesZoom400};
constexpr std::string_view kNoZoom = "ERROR";

std::string caption(const std::string& zoom) { return zoom == kNoZoom ? std::string("Zoom") : zoom; }
}  // namespace

ZoomButton::ZoomButton(Toolbar& toolbar) : t_(toolbar) {}

void ZoomButton::bind(host::Form& form) {
  self_ = form.object("tabBox3.ZoomButton");
  const char* me = "tabBox3.ZoomButton";
  form.on(me, EventKind::MouseEnter, [this](UIObject, Event&) { t_.setStatusBarXcm("Zoom"); });
  form.on(me, EventKind::Open, [this](UIObject, Event&) { setZoomTimerXcm(); });
  form.on(me, EventKind::Close, [this](UIObject, Event&) { killZoomTimerXcm(); });
  form.on(me, EventKind::Timer, [this](UIObject self, Event&) { self.setLabelText(caption(GetCurrentZoom())); });
  form.on(me, EventKind::PushButton, [this](UIObject self, Event&) {
    // Mouse activation is on only while the toolbar is brought up and the popup runs.
    t_.fSelf.setMouseActivate(true);
    t_.fSelf.moveto();
    std::string c = setZoomLcm();
    self.object("ZoomText").setValue(caption(c));
    t_.fSelf.setMouseActivate(false);
  });
}

std::string ZoomButton::GetCurrentZoom() {
  for (const std::string& z : t_.ZoomValues)
    if (host::hasMenuChoiceAttribute(host::getMenuChoiceAttribute(z), host::MenuChecked)) return z;
  return std::string(kNoZoom);
}

std::string ZoomButton::setZoomLcm() {
  std::string current = GetCurrentZoom();
  host::PopupMenu menu;
  for (const std::string& z : t_.ZoomValues) {
    if (z == current)
      menu.addText(z, host::MenuChecked);
    else
      menu.addText(z);
  }
  std::string next = menu.show();
  if (next == current) return next;
  // The position links text to action: "100 %" is entry 2 and sends kZoomActions[2]. ZoomValues
  // must not outgrow that array.
  for (std::size_t d = 0; d < t_.ZoomValues.size(); ++d)
    if (next == t_.ZoomValues[d]) t_.runMenuActionXcm(kZoomActions[d]);
  // An empty pick matches no entry, so nothing was sent and the old zoom stands.
  if (next.empty()) return current;
  return next;
}

void ZoomButton::setZoomTimerXcm() { self_.setTimer(kZoomInterval); }

void ZoomButton::killZoomTimerXcm() { self_.killTimer(); }

}  // namespace vantorix
