#pragma once
// The tools box tabBox4: the tool registry it holds and the six buttons bound to it.
#include "host/forms.h"
#include "tools/registry.h"
#include "tools/tool_buttons.h"

namespace vantorix {

class ToolBox {
 public:
  explicit ToolBox(StatusLine status);
  void bind(host::Form& form);

  ToolRegistry& registry() { return registry_; }
  ToolButtons& buttons() { return buttons_; }

 private:
  ToolRegistry registry_;
  ToolButtons buttons_;
};

}  // namespace vantorix
