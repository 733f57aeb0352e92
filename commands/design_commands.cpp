// Tab 3, commands on the whole design: pages, rulers, compile, designer properties, deliver,
// save, the about box and closing the toolbar. The zoom button has a unit of its own.
#include <functional>
#include <string>
#include <string_view>

#include "host/dialogs.h"
#include "host/event.h"
#include "host/menus.h"
#include "toolbar/toolbar.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
constexpr std::string_view kDebugQuestion =
    "The \"Compile with Debug\" menu item is checked.  It is recommended that before forms are delivered, this item "
    "be un-checked.  Would you like me to uncheck \"Compile with Debug\" before delivering this form?";

// The compile keystrokes go out before compileInformation is called, so the sizes are asked for
// after the request to compile. Each size is fetched by its key and turned into text for one
// message box.
void compile(Toolbar& t) {
  t.sendKeysXcm("%rl");
  host::DynArray ci;
  host::compileInformation(ci);
  std::string text = "CODE                  : " + host::strVal(ci["CodeSize"]) +
                     " KB\nSYMBOL TABLE : " + host::strVal(ci["SymbolTableSize"]) +
                     " KB\nDATA                   : " + host::strVal(ci["DataSize"]) + " KB";
  host::msgInfo("Compile Information", text);
}

// The menu item is looked up under two spellings, which differ only in where the accelerator mark
// stands, and each has its own keystrokes to clear it: %pc for &C and %pp for &p. Any answer
// except "No" sends them. The delivery keystrokes follow whatever the answer was.
void deliver(Toolbar& t) {
  int a = host::getMenuChoiceAttribute("&Compile with Debug");
  int b = host::getMenuChoiceAttribute("Com&pile with Debug");
  if (host::hasMenuChoiceAttribute(a, host::MenuChecked))
    if (host::msgQuestion("", kDebugQuestion) != "No") t.sendKeysXcm("%pc");
  if (host::hasMenuChoiceAttribute(b, host::MenuChecked))
    if (host::msgQuestion("", kDebugQuestion) != "No") t.sendKeysXcm("%pp");
  t.sendKeysXcm("%rd");
}

void info() {
  host::Form about;
  if (!about.open(":VTB:VANTOABT")) {
    host::errorShow();
    return;
  }
  about.wait();
  try {
    // Form::close throws HostError once the window is gone, so the catch is the normal end here
    // and not a failure.
    about.close();
  } catch (const host::HostError&) {
    // The about form usually closed itself with its OK button.
  }
}

// The status text is also the object's name under tabBox3, so rewording it changes which button is
// bound. It must hold no dot, since Form::on splits paths at dots.
struct Command {
  std::string_view status;
  void (*action)(Toolbar&);
};

// clang-format off
constexpr Command kCommands[] = {
    {"Previous Page",              [](Toolbar& t) { t.runMenuActionXcm(host::MenuFormPagePrevious); }},
    {"Next Page",                  [](Toolbar& t) { t.runMenuActionXcm(host::MenuFormPageNext); }},
    {"Show/Hide Horizontal Ruler", [](Toolbar& t) { t.runMenuActionXcm(host::MenuPropertiesHorizontalRuler); }},
    {"Show/Hide Vertical Ruler",   [](Toolbar& t) { t.runMenuActionXcm(host::MenuPropertiesVerticalRuler); }},
    {"Compile Form",               compile},
    {"Designer Properties",        [](Toolbar& t) { t.runMenuActionXcm(host::MenuPropertiesDesigner); }},
    {"Deliver Form/Report",        deliver},
    {"Save Form/Report",           [](Toolbar& t) { t.sendKeysXcm("%fs"); }},
    {"Info",                       [](Toolbar&) { info(); }},
    {"Close",                      [](Toolbar& t) { t.fSelf.close(); }},
};
// clang-format on
}  // namespace

// Needs the form open with its tab 3 objects in place, because Form::on throws when a path finds
// nothing. The handlers keep a reference to the toolbar, which must therefore outlive them.
void bindDesignCommands(Toolbar& t) {
  host::Form& f = t.form();
  f.on("tabBox3", EventKind::MouseExit, [&t](UIObject, Event&) { t.setStatusBarXcm(""); });
  for (const Command& c : kCommands) {
    std::string path = "tabBox3." + std::string(c.status);
    f.on(path, EventKind::MouseEnter, [&t, s = c.status](UIObject, Event&) { t.setStatusBarXcm(s); });
    f.on(path, EventKind::PushButton, [&t, a = c.action](UIObject, Event&) { a(t); });
  }
}

}  // namespace vantorix
