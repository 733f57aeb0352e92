// The toolbar's form module: its definition for the host, and the code behind its objects.
#include "host/module.h"

#include "commands/zoom.h"
#include "toolbar/layout.h"
#include "toolbar/pictures/pictures.h"
#include "toolbar/tab_strip.h"
#include "toolbar/toolbar.h"
#include "tools/tool_box.h"

namespace vantorix {

namespace {
// The toolbar's status line, as the tool buttons are given it.
void writeStatus(void* toolbar, std::string_view text) { static_cast<Toolbar*>(toolbar)->setStatusBarXcm(text); }
}  // namespace

Toolbar::Toolbar(host::Form self)
    : form_(self),
      tabStrip_(std::make_unique<TabStrip>(*this)),
      zoomButton_(std::make_unique<ZoomButton>(*this)),
      toolBox_(std::make_unique<ToolBox>(StatusLine{&writeStatus, this})) {
  bindFrame();
  tabStrip_->bind(form_);
  zoomButton_->bind(form_);
  toolBox_->bind(form_);
  bindLayoutTools(*this);
  bindDesignCommands(*this);
}

Toolbar::~Toolbar() = default;

// The zoom button shows the design's zoom while tab 3 is up, and its timer stops elsewhere.
void Toolbar::tabChanged(int tab) {
  if (tab == 3)
    zoomButton_->setZoomTimerXcm();
  else
    zoomButton_->killZoomTimerXcm();
}

namespace {
std::unique_ptr<host::FormCode> create(host::Form self) { return std::make_unique<Toolbar>(self); }

const host::FormDefinition kVantorix{
    .name = "VANTORIX",
    .title = "",
    .width = layout::kFormWidth,
    .height = layout::kFormHeight,
    .mouseActivate = false,
    .pageWidth = layout::kPageWidth,
    .pageHeight = layout::kPageHeight,
    .pageColor = host::LightGray,
    .page = layout::page(),
    .picture = &toolbar::pictures::picture,
    .create = &create,
};
}  // namespace

}  // namespace vantorix

VTB_DEFINE_FORM_MODULE(vantorix::kVantorix)
