#pragma once
// Every object a session can point at, read off the toolbar and the about form as they open, with
// what each button sends to a design window: `vantorix names`, and the table in the README.
#include <filesystem>
#include <string>
#include <vector>

namespace vantorix::app {

struct NameRow {
  std::string window;  // as a session names it
  std::string tab;     // the tab that shows it, or ""
  std::string name;    // its name or, for an unnamed button, its status text
  std::string kind;
  std::string sends;  // the menu actions and keystrokes a press sends, and the boxes it shows
};

std::vector<NameRow> objectNames(const std::filesystem::path& addonDir);
// The rows as a table: aligned columns for a terminal, or Markdown.
std::string namesTable(const std::vector<NameRow>& rows, bool markdown);

}  // namespace vantorix::app
