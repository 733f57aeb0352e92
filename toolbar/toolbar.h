#pragma once
// The toolbar form VANTORIX: its form-scope variables and form-level routines. The objects with
// code of their own (the tab strip, the zoom button, the tools box) are units held here too.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "host/dialogs.h"
#include "host/forms.h"
#include "host/layout.h"

namespace vantorix {

class TabStrip;
class ZoomButton;
class ToolBox;

class Toolbar : public host::FormCode {
 public:
  explicit Toolbar(host::Form self);
  ~Toolbar() override;

  // Form-scope variables.
  host::UIObject nextTabUI;
  host::UIObject prevTabUI;
  std::array<std::string, 5> ZoomValues;
  host::Form DesignForm;
  host::Report DesignReport;
  std::string formOrReportS;
  host::Form fSelf;
  std::array<std::string, 4> commandsNotNeedingFormFocusAYS;

  // What follows the tab strip's selection of TAB, told by the strip: the zoom button's timer
  // runs while tab 3 is up. Defined in module.cpp, which ties the parts together.
  void tabChanged(int tab);

  // Docking and the status line.
  void setVantorixPositionXcm(int tabClickN);
  void setStatusBarXcm(std::string_view StatusMessage);
  // The tab number the toolbar is shaped for: the selected tab's record number.
  int currentTabNumber() const;

  // Design target and dispatch.
  bool attachDesignLcm();
  void runMenuActionXcm(int ActionC);
  void sendKeysXcm(std::string_view KeyStrokes);

  // Centring on the selection.
  void centerHorizXcm();
  void centerVertXcm();

  host::Form& form() { return form_; }

 private:
  void bindFrame();
  host::Form form_;
  std::unique_ptr<TabStrip> tabStrip_;
  std::unique_ptr<ZoomButton> zoomButton_;
  std::unique_ptr<ToolBox> toolBox_;
};

// Binders of the units without state of their own (one per file of behaviour).
void bindLayoutTools(Toolbar& toolbar);
void bindDesignCommands(Toolbar& toolbar);

}  // namespace vantorix
