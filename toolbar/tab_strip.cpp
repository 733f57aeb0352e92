/*
 * Answers mouse and open events on the strip tab1 and carries out tab selection. A click stores
 * the clicked record in the toolbar's nextTabUI, then handleTabClickXcm undoes the tab in
 * prevTabUI, reshapes the toolbar and makes the new record prevTabUI. Opening the strip clicks its
 * first record, so startup takes the same path as a user's click.
 */
#include "toolbar/tab_strip.h"

#include <string>

#include "host/event.h"
#include "toolbar/toolbar.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
// "tabBox" followed by the first character of the record number.
std::string tabBoxName(const UIObject& record) { return "tabBox" + std::string(1, std::to_string(record.recno())[0]); }

void moveTo(UIObject o, host::Twips x, host::Twips y) {
  host::Twips ox, oy, w, h;
  o.getPosition(ox, oy, w, h);
  o.setPosition(x, y, w, h);
}

void moveToY(UIObject o, host::Twips y) {
  host::Twips x, oy, w, h;
  o.getPosition(x, oy, w, h);
  o.setPosition(x, y, w, h);
}
}  // namespace

TabStrip::TabStrip(Toolbar& toolbar) : t_(toolbar) {}

void TabStrip::bind(host::Form& form) {
  self_ = form.object("tab1");
  form.on("tab1", EventKind::Open, [](UIObject self, Event& ev) {
    ev.doDefault();
    self.setName("tab" + std::to_string(self.rowNo()));
    if (self.name() == "tab1") {
      // At open the strip's current record is its first.
      self.first().object("tab1_Inactive").mouseClick();
    }
  });
  form.on("tab1", EventKind::MouseEnter, [](UIObject, Event&) { host::setMouseShape(host::MouseArrow); });
  form.on("tab1.*", EventKind::MouseEnter, [](UIObject, Event&) { host::setMouseShape(host::MouseArrow); });
  form.on("tab1.*.Tab1_Inactive", EventKind::MouseClick, [this](UIObject self, Event&) {
    // Set before the call, which takes no argument and reads the chosen record from here.
    t_.nextTabUI = self.container();
    handleTabClickXcm();
  });
  for (const char* picture : {"tab1.*.Tab1_Inactive.TabLabel1", "tab1.*.Tab1_Active.TabLabel1"}) {
    // The label picture lies inside the tab, so its click is passed on for the Tab1_Inactive
    // handler to see.
    form.on(picture, EventKind::MouseClick, [](UIObject, Event& ev) { ev.passEvent(); });
    form.on(picture, EventKind::MouseEnter, [](UIObject, Event& ev) { ev.disableDefault(); });
  }
}

void TabStrip::handleTabClickXcm() {
  host::delayScreenUpdates(true);
  // Unassigned on the first selection, when there is nothing to undo. Undoing comes before
  // showing, so selecting the same record again still leaves it active.
  if (t_.prevTabUI.isAssigned()) {
    t_.prevTabUI.object("tab1_Active").hide();
    t_.prevTabUI.object("tab1_Inactive").show();
    t_.form().object(tabBoxName(t_.prevTabUI)).hide();
  }
  UIObject box = t_.form().object(tabBoxName(t_.nextTabUI));
  UIObject statusBar = t_.form().object("StatusBar");
  // Record 1 is the collapsed shape, without its box. Record 3, say, puts the status bar at 450
  // and the strip at (15, 405), then shows tabBox3.
  if (t_.nextTabUI.recno() != 1) {
    moveToY(statusBar, 450);
    moveTo(self_, 15, 405);
    t_.setVantorixPositionXcm(2);
    box.show();
  } else {
    t_.setVantorixPositionXcm(1);
    moveToY(statusBar, 40);
    moveTo(self_, 0, 0);
  }
  // During this call prevTabUI still holds the old tab.
  t_.tabChanged(t_.nextTabUI.recno());
  t_.nextTabUI.object("tab1_Inactive").hide();
  UIObject active = t_.nextTabUI.object("tab1_Active");
  active.show();
  active.bringToFront();
  t_.prevTabUI = t_.nextTabUI;
  host::delayScreenUpdates(false);
}

}  // namespace vantorix
