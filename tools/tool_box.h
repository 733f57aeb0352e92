#pragma once
// The tools box tabBox4: six tool slots kept in VANTORIX.INI and the six buttons bound to them.
#include "host/forms.h"

namespace vantorix {

class Toolbar;

class ToolBox {
 public:
  explicit ToolBox(Toolbar& toolbar);
  void bind(host::Form& form);

 private:
  Toolbar& t_;
};

}  // namespace vantorix
