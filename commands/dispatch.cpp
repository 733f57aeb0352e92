// Finding the design window on top of the desktop, and handing it menu actions and keystrokes.
#include <algorithm>
#include <vector>

#include "host/menus.h"
#include "toolbar/toolbar.h"

namespace vantorix {

namespace {
bool holds(const std::vector<std::string>& list, const std::string& title) {
  return std::find(list.begin(), list.end(), title) != list.end();
}

// isDesign() may fail when the window has gone; that counts as not in design mode.
template <typename Handle>
bool inDesign(const Handle& h) {
  try {
    return h.isDesign();
  } catch (const host::HostError&) {
    return false;
  }
}
}  // namespace

bool Toolbar::attachDesignLcm() {
  std::vector<std::string> desktop, forms, reports;
  host::enumDesktopWindowNames(desktop);
  host::enumFormNames(forms);
  host::enumReportNames(reports);
  if (desktop.empty()) return false;
  const std::string& top = desktop.front();
  if (top == "Project Viewer") return false;
  if (holds(forms, top)) {
    if (!DesignForm.attach(top)) return false;
    if (!inDesign(DesignForm)) return false;
    formOrReportS = "F";
    return true;
  }
  if (holds(reports, top)) {
    if (!DesignReport.attach(top)) return false;
    if (!inDesign(DesignReport)) return false;
    formOrReportS = "R";
    return true;
  }
  // Neither form nor report, e.g. a method editor of the design form: the form handle keeps
  // whatever the attach leaves in it, and the senders decide what may still go out.
  DesignForm.attach(top);
  formOrReportS = "F";
  return true;
}

void Toolbar::runMenuActionXcm(int ActionC) {
  if (ActionC == host::MenuPropertiesDesigner || ActionC == host::MenuPropertiesHorizontalRuler ||
      ActionC == host::MenuPropertiesVerticalRuler) {
    host::menuAction(ActionC);
    return;
  }
  if (!attachDesignLcm()) return;
  if (formOrReportS == "F") {
    if (DesignForm.isAssigned() && inDesign(DesignForm)) {
      DesignForm.moveto();
      DesignForm.menuAction(ActionC);
    }
  } else {
    if (DesignReport.isAssigned() && inDesign(DesignReport)) {
      DesignReport.bringToTop();
      DesignReport.menuAction(ActionC);
    }
  }
}

void Toolbar::sendKeysXcm(std::string_view KeyStrokes) {
  if (!attachDesignLcm()) return;
  if (formOrReportS == "F") {
    if (DesignForm.isAssigned()) {
      DesignForm.moveto();
      host::sendKeys(KeyStrokes);
    } else if (std::find(commandsNotNeedingFormFocusAYS.begin(), commandsNotNeedingFormFocusAYS.end(), KeyStrokes) !=
               commandsNotNeedingFormFocusAYS.end()) {
      host::sendKeys(KeyStrokes);
    }
  } else if (DesignReport.isAssigned() && inDesign(DesignReport)) {
    DesignReport.bringToTop();
    host::sendKeys(KeyStrokes);
  }
}

}  // namespace vantorix
