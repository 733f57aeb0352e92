// Dialogs, the menu bar, statistics, files and programs of the emulated host.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/dialogs.h"
#include "host/emu/drive_open.h"
#include "host/emu/host.h"
#include "host/profile/profile_file.h"

namespace host {

using emu::DialogKind;
using emu::DialogRequest;
namespace effect = emu::effect;
using emu::Host;

void msgInfo(std::string_view title, std::string_view text) {
  Host::current().dialog({DialogKind::MsgInfo, std::string(title), std::string(text), {}});
}

void msgStop(std::string_view title, std::string_view text) {
  Host::current().dialog({DialogKind::MsgStop, std::string(title), std::string(text), {}});
}

std::string msgQuestion(std::string_view title, std::string_view text) {
  auto a = Host::current().dialog({DialogKind::MsgQuestion, std::string(title), std::string(text), {}});
  return a.text;
}

// value is both the text offered and the result. It is written only when the dialog was not
// cancelled, so on false the caller still has what it passed in.
bool view(std::string& value, std::string_view title) {
  auto a = Host::current().dialog({DialogKind::View, std::string(title), value, {}});
  if (a.cancelled) return false;
  value = a.text;
  return true;
}

void errorShow() {
  Host& h = Host::current();
  // Shows the message last kept with setLastError(), such as the reason writeProfileString() gives
  // for a refused write.
  h.dialog({DialogKind::ErrorShow, "Error", h.lastError(), {}});
}

bool fileBrowser(std::string& fileName, FileBrowserInfo& info) {
  // Each allowed type adds a word and a space, so forms and scripts together give "forms scripts "
  // before the last space is dropped.
  std::string offered;
  if (info.allowableTypes & fbForm) offered += "forms ";
  if (info.allowableTypes & fbReport) offered += "reports ";
  if (info.allowableTypes & fbScript) offered += "scripts ";
  // pop_back() on an empty string is undefined, so the case of no allowed type at all has to be
  // skipped here.
  if (!offered.empty()) offered.pop_back();
  auto a = Host::current().dialog({DialogKind::FileBrowser, "Browse", offered, {}});
  if (a.cancelled) return false;
  fileName = a.file;
  info.alias = a.browser.alias;
  info.path = a.browser.path;
  info.fileFilters = a.browser.fileFilters;
  return true;
}

void PopupMenu::addText(std::string_view text) { items_.push_back({std::string(text), 0}); }
void PopupMenu::addText(std::string_view text, int attributes) { items_.push_back({std::string(text), attributes}); }

std::string PopupMenu::show() {
  DialogRequest r{DialogKind::Popup, "", "", {}};
  // The record names every item, the checked one in brackets: "25 %, [50 %], 100 %".
  for (const auto& i : items_) {
    bool checked = (i.attributes & MenuChecked) != 0;
    // r.items is still empty for the first item, so the separator goes in front of every later
    // one; the item must be added after this test.
    if (!r.items.empty()) r.text += ", ";
    r.text += checked ? "[" + i.text + "]" : i.text;
    r.items.emplace_back(i.text, checked);
  }
  auto a = Host::current().dialog(r);
  return a.cancelled ? std::string() : a.text;
}

int getMenuChoiceAttribute(std::string_view label) { return Host::current().shownBar().attributes(label); }

// Every bit of attribute has to be set: attributes 5 has 4 and 5, but not 6, as 5 & 6 is 4.
bool hasMenuChoiceAttribute(int attributes, int attribute) { return (attributes & attribute) == attribute; }

std::string strVal(const AnyType& value) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(long long n) const { return std::to_string(n); }
    std::string operator()(double d) const {
      // Whole numbers print without a point or exponent, 42.0 as "42". Infinity equals its own
      // floor, so isfinite() must rule it out, and the 1e15 limit keeps the cast within long long.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return std::to_string(static_cast<long long>(d));
      char buf[64];
      // Fifteen significant digits hide the binary rounding: 0.1 gives "0.1" and 1e15, past the
      // branch above, "1e+15".
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return buf;
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visit{}, value);
}

// A key that is not there yields a default value and adds nothing; contains() tells it from a
// stored default.
AnyType DynArray::operator[](std::string_view key) const {
  auto it = items_.find(key);
  return it == items_.end() ? AnyType{} : it->second;
}
void DynArray::set(std::string_view key, AnyType value) { items_.insert_or_assign(std::string(key), std::move(value)); }
bool DynArray::contains(std::string_view key) const { return items_.find(key) != items_.end(); }

void compileInformation(DynArray& info) { info = Host::current().compileInfo(); }

bool isFile(std::string_view path) {
  auto real = Host::current().world().resolve(path);
  std::error_code ec;
  // A path that does not resolve is no file, and the error_code overload turns a failed lookup
  // into false instead of an exception.
  return real && std::filesystem::is_regular_file(*real, ec);
}

std::string windowsDir() { return Host::current().windowsDirectory(); }

std::string readProfileString(std::string_view file, std::string_view section, std::string_view key) {
  Host& h = Host::current();
  auto real = h.world().resolve(h.profilePath(file));
  if (!real) return {};
  return profile::readProfileString(*real, section, key);
}

// The write passes its checks in order, each made only while ok still holds, and the attempt is
// recorded whatever the outcome. The return value matches the kind of record.
bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, std::string_view value) {
  Host& h = Host::current();
  std::string path = h.profilePath(file);
  auto real = h.world().resolve(path);
  bool ok = real && !h.takeWriteFailure(key);
  // A profile file reached through a link out of its drive is read, never written.
  if (std::string out = ok ? h.world().outsideDrive(*real) : std::string(); !out.empty()) {
    h.setLastError("Cannot write " + path + ": " + out);
    ok = false;
  }
  // The write itself is made from a descriptor on the file's folder, opened beneath the drive's,
  // so a folder swapped for a link out after the check above cannot lead it out.
  if (ok) {
    if (std::string why = emu::writeProfileInDrive(h.world(), path, section, key, value); !why.empty()) {
      h.setLastError("Cannot write " + path + ": " + why);
      ok = false;
    }
  }
  // Only a write that succeeded is "wrote"; a failed one has a kind of its own.
  effect::Wrote wrote{
      .file = path, .section = std::string(section), .key = std::string(key), .value = std::string(value), .ok = ok};
  if (ok)
    h.recorder().record(std::move(wrote));
  else
    h.recorder().record(effect::WriteFailed{std::move(wrote)});
  return ok;
}

bool writeProfileString(std::string_view file, std::string_view section, std::string_view key, long number) {
  // The number goes in as decimal text through the overload above, so the same checks and the same
  // record apply.
  return writeProfileString(file, section, key, std::to_string(number));
}

std::string getAliasPath(std::string_view alias) { return Host::current().world().aliasDir(alias).value_or(""); }

bool execute(const std::vector<std::string>& argv) { return Host::current().startProgram(argv); }

}  // namespace host
