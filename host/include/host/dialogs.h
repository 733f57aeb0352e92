#pragma once
// Modal dialogs, menus and the other services of the host.
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/types.h"

namespace host {

void msgInfo(std::string_view title, std::string_view text);
void msgStop(std::string_view title, std::string_view text);
std::string msgQuestion(std::string_view title, std::string_view text);  // "Yes" or "No"
// A prompt that shows VALUE for editing and leaves the user's text in it; false, VALUE as it
// was, when the user cancels it.
bool view(std::string& value, std::string_view title);
void errorShow();  // the host's own box with the reason of the latest failure

inline constexpr int fbForm = 0x01;
inline constexpr int fbReport = 0x02;
inline constexpr int fbScript = 0x04;

struct FileBrowserInfo {
  int allowableTypes = 0;
  std::string alias;  // without colons
  std::string path;
  std::string fileFilters;
};
bool fileBrowser(std::string& fileName, FileBrowserInfo& info);

class PopupMenu {
 public:
  void addText(std::string_view text);
  void addText(std::string_view text, int attributes);
  std::string show();  // the chosen item's text; blank when dismissed

 private:
  struct Item {
    std::string text;
    int attributes = 0;
  };
  std::vector<Item> items_;
};

// Menu bar of the host.
int getMenuChoiceAttribute(std::string_view label);
bool hasMenuChoiceAttribute(int attributes, int attribute);

// A value of any type, as the host's dynamic arrays hold them.
using AnyType = std::variant<std::monostate, long long, double, std::string>;
std::string strVal(const AnyType& value);
class DynArray {
 public:
  AnyType operator[](std::string_view key) const;  // blank when absent
  void set(std::string_view key, AnyType value);
  bool contains(std::string_view key) const;

 private:
  std::map<std::string, AnyType, std::less<>> items_;
};
void compileInformation(DynArray& info);

// Files and the platform.
bool isFile(std::string_view path);
std::string windowsDir();
std::string readProfileString(std::string_view file, std::string_view section, std::string_view key);
bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, std::string_view value);
bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, long number);
std::string getAliasPath(std::string_view alias);  // "" when the alias is unknown
// Starts a program with an argument vector (no shell): ARGV[0] names the program.
bool execute(const std::vector<std::string>& argv);

}  // namespace host
