#pragma once
// The zoom button of tab 3: shows the design's zoom and sets another through a popup.
#include <string>

#include "host/forms.h"

namespace vantorix {

class Toolbar;

class ZoomButton {
 public:
  explicit ZoomButton(Toolbar& toolbar);
  void bind(host::Form& form);

  std::string GetCurrentZoom();
  std::string setZoomLcm();
  void setZoomTimerXcm();
  void killZoomTimerXcm();

 private:
  Toolbar& t_;
  host::UIObject self_;
};

}  // namespace vantorix
