#include "tools/tool_box.h"

#include "toolbar/toolbar.h"

namespace vantorix {

ToolBox::ToolBox(Toolbar& toolbar) : t_(toolbar) {}

void ToolBox::bind(host::Form&) { (void)t_; }

}  // namespace vantorix
