#include "tools/tool_box.h"

#include "host/event.h"

namespace vantorix {

using host::Event;
using host::EventKind;
using host::UIObject;

ToolBox::ToolBox(StatusLine status) : buttons_(status, registry_) {}

void ToolBox::bind(host::Form& form) {
  // Runs while the toolbar opens, though the box is hidden: the buttons need their slots then.
  form.on("tabBox4", EventKind::Open, [this](UIObject, Event& ev) {
    ev.doDefault();
    registry_.toolDefinedAYL.fill(false);
    registry_.getToolSettingsXcm();
    buttons_.setToolButtonsXcm();
  });
  buttons_.bind(form);
}

}  // namespace vantorix
