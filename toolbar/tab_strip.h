#pragma once
// The tab strip tab1: four tab records from the tab label table; selecting one reshapes the toolbar.
#include "host/forms.h"

namespace vantorix {

class Toolbar;

class TabStrip {
 public:
  explicit TabStrip(Toolbar& toolbar);
  void bind(host::Form& form);
  // Selects the tab whose record nextTabUI holds, and tells the toolbar (Toolbar::tabChanged)
  // while it reshapes it.
  void handleTabClickXcm();

 private:
  Toolbar& t_;
  host::UIObject self_;  // the strip
};

}  // namespace vantorix
