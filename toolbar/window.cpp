// The toolbar window's frame: opening, closing, docking every 300 ms, refusing a directory
// change, and the status line.
#include "host/event.h"
#include "host/menus.h"
#include "toolbar/toolbar.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
constexpr int kDockingInterval = 300;
}  // namespace

void Toolbar::bindFrame() {
  form_.on("", EventKind::Open, [this](UIObject, Event& ev) {
    if (ev.isPreFilter()) return;
    ev.doDefault();
    fSelf.attach();
    setVantorixPositionXcm(1);
    fSelf.self().setTimer(kDockingInterval);
    fSelf.setSeeMouseMove(true);
    commandsNotNeedingFormFocusAYS = {"%fs", "%rd", "%rl", "%pc"};
  });
  form_.on("", EventKind::Close, [](UIObject self, Event& ev) {
    if (ev.isPreFilter()) return;
    self.killTimer();
  });
  form_.on("", EventKind::Timer, [this](UIObject, Event& ev) {
    if (ev.isPreFilter()) return;
    setVantorixPositionXcm(currentTabNumber());
  });
  form_.on("", EventKind::MenuAction, [](UIObject, Event& ev) {
    if (!ev.isPreFilter()) return;
    if (ev.id() == host::MenuChangingWork || ev.id() == host::MenuChangingPriv) ev.setErrorCode(host::userError);
  });
}

// The form's own handle, not fSelf: the tab strip docks the toolbar while the form is still
// opening, before the open step attaches fSelf.
void Toolbar::setVantorixPositionXcm(int tabClickN) {
  host::Twips ax, ay, aw, ah;
  host::Application::getPosition(ax, ay, aw, ah);
  if (tabClickN != 1)
    form_.setPosition(ax + 60, ay + 600, aw - 120, 615);
  else
    form_.setPosition(ax + 60, ay + 995, aw - 120, 230);
}

void Toolbar::setStatusBarXcm(std::string_view StatusMessage) { form_.object("StatusBar").setValue(StatusMessage); }

// The whole record number, as the tab change docks by it: only tab box names take its first
// character, so a record 12 stays expanded from tick to tick.
int Toolbar::currentTabNumber() const { return nextTabUI.recno(); }

}  // namespace vantorix
