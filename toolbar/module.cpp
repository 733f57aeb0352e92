// The toolbar's form module: its definition for the host, and the code behind its objects.
#include "host/module.h"

#include "commands/zoom.h"
#include "toolbar/layout.h"
#include "toolbar/pictures/pictures.h"
#include "toolbar/tab_strip.h"
#include "toolbar/toolbar.h"
#include "tools/tool_box.h"

namespace vantorix {

Toolbar::Toolbar(host::Form self)
    : form_(self),
      tabStrip_(std::make_unique<TabStrip>(*this)),
      zoomButton_(std::make_unique<ZoomButton>(*this)),
      toolBox_(std::make_unique<ToolBox>([this](std::string_view text) { setStatusBarXcm(text); })) {
  bindFrame();
  // The zoom button shows the design's zoom while tab 3 is up, and its timer stops elsewhere.
  tabStrip_->onTabChange([this](int tab) {
    if (tab == 3)
      zoomButton_->setZoomTimerXcm();
    else
      zoomButton_->killZoomTimerXcm();
  });
  tabStrip_->bind(form_);
  zoomButton_->bind(form_);
  toolBox_->bind(form_);
  bindLayoutTools(*this);
  bindDesignCommands(*this);
}

Toolbar::~Toolbar() = default;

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
