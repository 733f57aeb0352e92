#include "tools/tool_buttons.h"

#include <cctype>
#include <string>

#include "host/dialogs.h"
#include "host/event.h"
#include "tools/registry.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

namespace {
constexpr std::string_view kUndefinedStatus =
    "Undefined tool button.  Right-click to define Form, Report or Script to Run";
constexpr std::string_view kLabelPrompt = "Enter a label for this tool";
constexpr std::string_view kLabelTooLong = "Label must be less than 11 characters";
constexpr std::string_view kLabelBlank = "You must give the tool a label of less than 11 characters.";
constexpr std::string_view kLabelLineBreak = "Label must not contain a line break";
constexpr std::string_view kCannotRegister =
    "Cannot register new tool.  Error writing to VANTORIX.INI in the Windows directory.";
constexpr std::string_view kNotATool = "A tool must be a form, a report or a script.";
constexpr std::size_t kMaxLabel = 10;

struct ToolKind {
  char filter;  // third character of the browser's fileFilters, upper-cased
  std::string_view type;
};
constexpr ToolKind kToolKinds[] = {{'F', "FORM"}, {'R', "REPORT"}, {'S', "SCRIPT"}};

std::string buttonName(int n) { return "ToolButton" + host::strVal(static_cast<long long>(n)); }

// The slot of a button: the last character of its name; 0 for a name that names none.
int slotOf(std::string_view buttonNameS) {
  if (buttonNameS.empty()) return 0;
  int n = smallInt(buttonNameS.substr(buttonNameS.size() - 1, 1));
  return n >= 1 && n <= kToolSlots ? n : 0;
}

std::size_t at(int n) { return static_cast<std::size_t>(n - 1); }

// Labels are host text, one byte a character: "Größe" is five of them.
std::size_t characters(std::string_view text) { return text.size(); }

// A carriage return, a line feed or a NUL would split or cut the label's line in the profile
// file, after the path had been written: such a label is refused at the prompt. Every other
// byte, a tab among them, is stored as typed.
bool hasLineBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string typeOfFilter(std::string_view fileFilters) {
  if (fileFilters.size() < 3) return {};
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(fileFilters[2])));
  for (const auto& k : kToolKinds)
    if (k.filter == c) return std::string(k.type);
  return {};
}
}  // namespace

ToolButtons::ToolButtons(StatusLine status, ToolRegistry& registry) : status_(status), r_(registry) {}

void ToolButtons::bind(host::Form& form) {
  box_ = form.object("tabBox4");
  form.on("tabBox4", EventKind::MouseExit, [this](UIObject, Event&) { status_(""); });
  for (int n = 1; n <= kToolSlots; ++n) {
    std::string me = "tabBox4." + buttonName(n);
    form.on(me, EventKind::MouseEnter, [this](UIObject self, Event&) { setButtonStatusBarXcm(self.name()); });
    form.on(me, EventKind::MouseDown, [this](UIObject self, Event& ev) {
      if (!isButtonActiveLcm(self.name())) ev.setErrorCode(host::UserError);
    });
    form.on(me, EventKind::PushButton, [this](UIObject self, Event&) {
      std::string name = self.name();
      int slot = slotOf(name);
      if (slot && r_.toolDefinedAYL[at(slot)]) runActionXcm(name);
    });
    form.on(me, EventKind::MouseRightDown, [this](UIObject self, Event&) { defineToolXcm(self.name()); });
  }
}

void ToolButtons::setToolButtonsXcm() {
  for (int n = 1; n <= kToolSlots; ++n) {
    UIObject button;
    if (!button.attach(box_, buttonName(n))) continue;
    UIObject label = button.first();
    if (r_.toolDefinedAYL[at(n)]) {
      button.setLabelText(r_.toolLabelAYS[at(n)]);
      if (label.isAssigned()) label.setFontColor(host::DarkBlue);
    } else if (label.isAssigned()) {
      label.setFontColor(host::DarkGray);
    }
  }
}

void ToolButtons::setButtonStatusBarXcm(std::string_view buttonNameS) {
  int n = slotOf(buttonNameS);
  if (n && r_.toolDefinedAYL[at(n)])
    status_(r_.toolTypeAYS[at(n)] + " : " + r_.toolFileAYS[at(n)]);
  else
    status_(kUndefinedStatus);
}

bool ToolButtons::isButtonActiveLcm(std::string_view buttonNameS) const {
  int n = slotOf(buttonNameS);
  return n && r_.toolDefinedAYL[at(n)];
}

void ToolButtons::defineToolXcm(std::string_view thisButtonNameS) {
  int n = slotOf(thisButtonNameS);
  if (!n) return;
  host::FileBrowserInfo fb;
  fb.allowableTypes = host::fbForm + host::fbReport + host::fbScript;
  std::string toolFileS;
  if (!host::fileBrowser(toolFileS, fb)) return;
  std::string path = fb.path.empty() ? ":" + fb.alias + ":" + toolFileS : fb.alias + fb.path + toolFileS;
  std::string type = typeOfFilter(fb.fileFilters);
  // A choice under some other filter would make a button that looks defined and runs nothing;
  // it is refused here, before the label is asked for, and nothing changes.
  if (type.empty()) {
    host::msgInfo("", kNotATool);
    return;
  }
  std::string label;
  while (label.empty() || characters(label) > kMaxLabel || hasLineBreak(label)) {
    // Cancel ends the definition: nothing is written and the button keeps the tool it had.
    if (!host::view(label, kLabelPrompt)) return;
    if (characters(label) > kMaxLabel)
      host::msgInfo("", kLabelTooLong);
    else if (hasLineBreak(label))
      host::msgInfo("", kLabelLineBreak);
    if (label.empty()) host::msgInfo("", kLabelBlank);
  }
  ToolNew isNew = r_.toolsDefinedSI == 0 || !r_.toolDefinedAYL[at(n)] ? ToolNew::Yes : ToolNew::No;
  if (r_.registerToolLcm(isNew, path, label, type, static_cast<std::int16_t>(n)))
    setToolButtonsXcm();
  else
    host::msgStop("", kCannotRegister);
}

void ToolButtons::runActionXcm(std::string_view buttonNameS) {
  int n = slotOf(buttonNameS);
  if (!n) return;
  const std::string& type = r_.toolTypeAYS[at(n)];
  const std::string& path = r_.toolFileAYS[at(n)];
  bool known = false;
  for (const auto& k : kToolKinds) known = known || type == k.type;
  if (!known) return;  // a blank or foreign type, as a hand-edited file may hold
  if (!host::isFile(path)) {
    host::msgStop("Error", "File " + path + " not found.");
    return;
  }
  if (type == "FORM") {
    host::Form form;
    if (!form.open(path)) host::errorShow();
  } else if (type == "REPORT") {
    host::Report report;
    if (!report.open(path)) host::errorShow();
  } else {
    host::Script script;
    if (!script.load(path)) {
      host::errorShow();
      return;
    }
    script.run();
  }
}

}  // namespace vantorix
