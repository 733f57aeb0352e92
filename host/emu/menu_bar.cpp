/*
 * Holds the designer's menus as constant tables and works out which items a bar knows, how they
 * are marked and which one a key or command reaches. The tables are shared and never change; a
 * bar's own state is its list of label and check pairs. Lookups by command or keys give pointers
 * into the tables, and such an item can then go to choose, which updates the marks. Labels are the
 * keys throughout, compared exactly, with the "&" included.
 */
#include "host/emu/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/menus.h"
#include "host/types.h"

namespace host::emu {

namespace {
// clang-format off
constexpr MenuItemDef kFile[] = {
    {"&Save",                 kMenuFileSave},
};
constexpr MenuItemDef kEdit[] = {
    {"&Undo",                 MenuEditUndo},
};
constexpr MenuItemDef kDesign[] = {
    {"Bring to &Front",       MenuDesignBringFront},
    {"Send to &Back",         MenuDesignSendBack},
    {"D&uplicate",            MenuDesignDuplicate},
};
constexpr MenuItemDef kAlign[] = {
    {"Align &Left",           MenuAlignLeft},
    {"Align &Right",          MenuAlignRight},
    {"Align &Center",         MenuAlignCenter},
    {"Align &Top",            MenuAlignTop},
    {"Align B&ottom",         MenuAlignBottom},
    {"Align &Middle",         MenuAlignMiddle},
};
constexpr MenuItemDef kSize[] = {
    {"Minimum &Width",        MenuSizeMinWidth},
    {"Minimum &Height",       MenuSizeMinHeight},
    {"Ma&ximum Width",        MenuSizeMaxWidth},
    {"Maximum H&eight",       MenuSizeMaxHeight},
    {"Space Hori&zontally",   MenuSpaceHorz},
    {"Space &Vertically",     MenuSpaceVert},
};
constexpr MenuItemDef kForm[] = {
    {"Compi&le",              kMenuFormCompile},
    {"&Deliver",              kMenuFormDeliver},
    {"&Next Page",            MenuFormPageNext},
    {"&Previous Page",        MenuFormPagePrevious},
};
// These two labels differ only in where the "&" stands, which is enough to give them separate
// marks and accelerators.
constexpr MenuItemDef kProgram[] = {
    {"&Compile with Debug",   kMenuCompileWithDebug,          Check::Toggle},
    {"Com&pile with Debug",   kMenuCompileWithDebug2,         Check::Toggle},
};
// The radio items of one menu form a single group, so a second independent group would need a menu
// of its own. The ruler toggles sit outside it.
constexpr MenuItemDef kProperties[] = {
    {"25 %",                  MenuPropertiesZoom25,           Check::Radio},
    {"50 %",                  MenuPropertiesZoom50,           Check::Radio},
    {"100 %",                 MenuPropertiesZoom100,          Check::Radio},
    {"200 %",                 MenuPropertiesZoom200,          Check::Radio},
    {"400 %",                 MenuPropertiesZoom400,          Check::Radio},
    {"&Horizontal Ruler",     MenuPropertiesHorizontalRuler,  Check::Toggle},
    {"&Vertical Ruler",       MenuPropertiesVerticalRuler,    Check::Toggle},
    {"&Designer...",          MenuPropertiesDesigner},
};
constexpr MenuDef kMenus[] = {
    {"&File",       kFile},
    {"&Edit",       kEdit},
    {"&Design",     kDesign},
    {"&Align",      kAlign},
    {"&Size",       kSize},
    {"Fo&rm",       kForm},
    {"&Program",    kProgram},
    {"Pr&operties", kProperties},
};
// clang-format on

// The accelerator of a label: the letter after its "&", lower case; 0 when it has none.
char acceleratorOf(std::string_view label) {
  auto amp = label.find('&');
  if (amp == std::string_view::npos || amp + 1 >= label.size()) return 0;
  // The cast to unsigned char matters because tolower is undefined for negative values. "Ma&ximum
  // Width" gives 'x'.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(label[amp + 1])));
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Compares addresses, not labels, so the item must be the table's own element; a copy of one finds
// no menu.
const MenuDef* menuOf(const MenuItemDef& item) {
  for (const auto& m : kMenus)
    for (const auto& i : m.items)
      if (&i == &item) return &m;
  return nullptr;
}

// The designer's items by label, sorted once: a zoom tick asks for five labels every second.
const MenuItemDef* designerItem(std::string_view label) {
  static const std::vector<const MenuItemDef*> byLabel = [] {
    std::vector<const MenuItemDef*> all;
    for (const auto& m : kMenus)
      for (const auto& i : m.items) all.push_back(&i);
    std::sort(all.begin(), all.end(), [](const MenuItemDef* a, const MenuItemDef* b) { return a->label < b->label; });
    return all;
  }();
  // lower_bound gives the first label not less than the one sought, which may be a different label
  // or the end, hence both tests below.
  auto it = std::lower_bound(byLabel.begin(), byLabel.end(), label,
                             [](const MenuItemDef* i, std::string_view l) { return i->label < l; });
  return it != byLabel.end() && (*it)->label == label ? *it : nullptr;
}
}  // namespace

std::span<const MenuDef> designerMenus() { return kMenus; }

std::vector<std::pair<std::string, bool>>::iterator MenuBar::mark(std::string_view label) {
  return std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.first == label; });
}
std::vector<std::pair<std::string, bool>>::const_iterator MenuBar::mark(std::string_view label) const {
  return std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.first == label; });
}

bool MenuBar::holds(std::string_view label) const {
  return (designer_ && designerItem(label)) || mark(label) != marks_.end();
}

bool MenuBar::checked(std::string_view label) const {
  auto it = mark(label);
  return it != marks_.end() && it->second;
}

// A mark is looked up first and counts even on a bar without the designer's menus. An item
// switched off again keeps its mark as false and still reports MenuEnabled.
int MenuBar::attributes(std::string_view label) const {
  auto it = mark(label);
  if (it != marks_.end()) return MenuEnabled | (it->second ? MenuChecked : 0);
  return designer_ && designerItem(label) ? MenuEnabled : 0;
}

// The label is copied, so the caller's text need not outlive the call. Adding a mark may move the
// others, which invalidates iterators from mark.
void MenuBar::set(std::string_view label, bool on) {
  auto it = mark(label);
  if (it != marks_.end())
    it->second = on;
  else
    marks_.emplace_back(std::string(label), on);
}

const MenuItemDef* MenuBar::item(int action) const {
  if (!designer_) return nullptr;
  for (const auto& m : kMenus)
    for (const auto& i : m.items)
      if (i.action == action) return &i;
  return nullptr;
}

const MenuItemDef* MenuBar::accelerator(char menuKey, char itemKey) const {
  if (!designer_) return nullptr;
  for (const auto& m : kMenus)
    if (acceleratorOf(m.label) == lower(menuKey)) {
      for (const auto& i : m.items)
        if (acceleratorOf(i.label) == lower(itemKey)) return &i;
      // The first menu with the key decides, and no later menu is tried. Alt+R then L goes through
      // "Fo&rm" to "Compi&le".
      return nullptr;
    }
  return nullptr;
}

// Only the marks change here; the item's action is left to the caller. For a radio item, just the
// chosen one and those now checked are written, so the list stays small: going from "100 %" to
// "200 %" sets the first false and the second true, and adds nothing for "25 %".
void MenuBar::choose(const MenuItemDef& item) {
  if (item.check == Check::Toggle) set(item.label, !checked(item.label));
  if (item.check == Check::Radio)
    if (const MenuDef* m = menuOf(item))
      for (const auto& other : m->items)
        if (other.check == Check::Radio && (&other == &item || checked(other.label))) set(other.label, &other == &item);
}

}  // namespace host::emu
