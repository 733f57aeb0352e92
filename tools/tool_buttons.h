#pragma once
// The six tool buttons of tabBox4: their look and status text from the slots, the define step
// (file browser and label prompt) behind a right-click, and the run step behind a press.
#include <string_view>

#include "host/forms.h"

namespace vantorix {

class ToolRegistry;

// How the buttons write the toolbar's status line, the one thing of the toolbar they use: a
// routine and the object it writes through.
struct StatusLine {
  void (*write)(void* owner, std::string_view text);
  void* owner;
  void operator()(std::string_view text) const { write(owner, text); }
};

class ToolButtons {
 public:
  ToolButtons(StatusLine status, ToolRegistry& registry);
  // The buttons' handlers and the tab box's mouseExit.
  void bind(host::Form& form);

  void setToolButtonsXcm();
  void setButtonStatusBarXcm(std::string_view buttonNameS);
  bool isButtonActiveLcm(std::string_view buttonNameS) const;
  void defineToolXcm(std::string_view thisButtonNameS);
  void runActionXcm(std::string_view buttonNameS);

 private:
  StatusLine status_;
  ToolRegistry& r_;
  host::UIObject box_;  // tabBox4
};

}  // namespace vantorix
