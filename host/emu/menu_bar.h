#pragma once
// Menu bars: the designer's menus with their "&" accelerators, shared by every design window,
// and each bar's own check marks. A bar holds only the marks that a choice or a session set, so
// a desktop of many windows costs one small vector a window.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::emu {

enum class Check { None, Toggle, Radio };  // Radio: one of its menu's radio items is checked

struct MenuItemDef {
  std::string_view label;  // as the menu shows it, "&" before the accelerator
  int action;              // the menu command it runs
  Check check = Check::None;
};

struct MenuDef {
  std::string_view label;
  std::span<const MenuItemDef> items;
};

// The designer's menus, as a design form or report shows them.
std::span<const MenuDef> designerMenus();

// The menu commands of the designer that have no toolbar constant of their own.
inline constexpr int kMenuFileSave = 7011;
inline constexpr int kMenuFormCompile = 7461;
inline constexpr int kMenuFormDeliver = 7462;
inline constexpr int kMenuCompileWithDebug = 7471;
inline constexpr int kMenuCompileWithDebug2 = 7472;

class MenuBar {
 public:
  MenuBar() = default;
  explicit MenuBar(bool designer) : designer_(designer) {}

  bool designer() const { return designer_; }
  // MenuEnabled, with MenuChecked when checked; 0 for a label this bar does not hold.
  int attributes(std::string_view label) const;
  bool holds(std::string_view label) const;
  bool checked(std::string_view label) const;
  // Sets a choice's check mark; a label the designer's menus lack becomes a choice of this bar.
  void set(std::string_view label, bool checked);

  const MenuItemDef* item(int action) const;
  // The item that Alt+MENUKEY then ITEMKEY reaches, without regard to case; null when none.
  const MenuItemDef* accelerator(char menuKey, char itemKey) const;
  // What choosing ITEM does to the marks: a toggle flips, a radio item checks itself and
  // unchecks the others of its menu.
  void choose(const MenuItemDef& item);

 private:
  std::vector<std::pair<std::string, bool>>::iterator mark(std::string_view label);
  std::vector<std::pair<std::string, bool>>::const_iterator mark(std::string_view label) const;
  bool designer_ = false;
  std::vector<std::pair<std::string, bool>> marks_;
};

}  // namespace host::emu
