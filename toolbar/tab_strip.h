#pragma once
// The tab strip tab1: four tab records from the tab label table; selecting one reshapes the toolbar.
#include <functional>
#include <utility>

#include "host/forms.h"

namespace vantorix {

class Toolbar;

class TabStrip {
 public:
  explicit TabStrip(Toolbar& toolbar);
  void bind(host::Form& form);
  // Selects the tab whose record nextTabUI holds.
  void handleTabClickXcm();
  // LISTENER hears the number of each tab selected, while the strip reshapes the toolbar.
  void onTabChange(std::function<void(int tab)> listener) { tabChanged_ = std::move(listener); }

 private:
  Toolbar& t_;
  host::UIObject self_;  // the strip
  std::function<void(int)> tabChanged_;
};

}  // namespace vantorix
