// Forms, reports and scripts from files: the checks of a user's file, a module's form made into
// a window with its objects (a multi-record object's rows read from its table), and its code.
#include "host/emu/form_loader.h"

#include <algorithm>
#include <fstream>

#include "host/emu/access.h"
#include "host/emu/code_page.h"
#include "host/emu/designer.h"
#include "host/emu/host.h"
#include "host/emu/tables.h"

namespace host::emu {

namespace fs = std::filesystem;

namespace {
std::string extensionOf(std::string_view path) {
  auto slash = path.find_last_of("\\:");
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string{} : upper(name.substr(dot));
}

std::string fileNameOf(std::string_view path) {
  auto slash = path.find_last_of("\\:");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A reason in the host's own words: the real file REAL (as given, and made absolute, as the
// loader names it) called by its host path.
std::string inHostWords(std::string reason, const fs::path& real, std::string_view hostPath) {
  std::error_code ec;
  for (const std::string& r : {fs::absolute(real, ec).string(), real.string()}) {
    if (r.empty()) continue;
    for (auto at = reason.find(r); at != std::string::npos; at = reason.find(r, at + hostPath.size()))
      reason.replace(at, r.size(), hostPath);
  }
  return reason;
}

}  // namespace

std::optional<fs::path> FormLoader::userFile(std::string_view name, const std::string& why, std::string_view kind,
                                             std::initializer_list<std::string_view> extensions) {
  auto real = host_.world().resolve(name);
  std::error_code ec;
  if (!real) {
    host_.setLastError(why + host_.world_.whyNot(name));
    return std::nullopt;
  }
  if (!fs::is_regular_file(*real, ec)) {
    host_.setLastError(why + "the file does not exist");
    return std::nullopt;
  }
  std::string ext = extensionOf(name);
  if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
    host_.setLastError(why + "not a " + std::string(kind) + " file");
    return std::nullopt;
  }
  if (!std::ifstream(*real, std::ios::binary)) {
    host_.setLastError(why + "the file cannot be read");
    return std::nullopt;
  }
  return real;
}

Window* FormLoader::openForm(std::string_view name) {
  // A form name without an extension finds the module file first, then the saved form.
  std::string hostName(name);
  if (extensionOf(hostName).empty())
    for (const char* e : {".FDL", ".FSL"}) {
      std::error_code ec;  // a name too long for the file system is no file
      auto p = host_.world().resolve(hostName + e);
      if (p && fs::is_regular_file(*p, ec)) {
        hostName += e;
        break;
      }
    }
  // The reason names the form as it was asked for.
  auto real = userFile(hostName, "Cannot open form " + std::string(name) + ": ", "form", {".FDL", ".FSL"});
  if (!real) return nullptr;
  if (extensionOf(hostName) == ".FDL") {
    Window* w = openModuleForm(*real, name);
    if (!w)
      host_.setLastError(inHostWords(host_.lastError_, *real, host_.world_.canonical(hostName).value_or(hostName)));
    return w;
  }
  Window& w = host_.openWindow(fileNameOf(hostName), WindowKind::Form, Mode::Run);
  w.path = hostName;
  return &w;
}

Window* FormLoader::openReport(std::string_view name) {
  if (!userFile(name, "Cannot open report " + std::string(name) + ": ", "report", {".RSL", ".RDL"})) return nullptr;
  Window& w = host_.openWindow(fileNameOf(name), WindowKind::Report, Mode::Run);
  w.path = std::string(name);
  return &w;
}

bool FormLoader::scriptLoadable(std::string_view name) {
  return userFile(name, "Cannot load script " + std::string(name) + ": ", "script", {".SSL", ".SDL"}).has_value();
}

Window* FormLoader::openModuleForm(const fs::path& file, std::string_view hostName) {
  std::string why;
  auto loaded = host_.modules_.load(file, why);
  if (!loaded) {
    host_.setLastError("Cannot open form " + std::string(hostName) + ": " + why);
    return nullptr;
  }
  return openDefinition(*loaded->definition, hostName, loaded->module);
}

Window* FormLoader::openDefinition(const FormDefinition& definition, std::string_view hostName,
                                   std::shared_ptr<void> module) {
  std::string why = "Cannot open form " + std::string(hostName) + ": ";
  const FormDefinition* def = &definition;
  std::string title(def->title.empty() ? def->name : def->title);
  Window& w = host_.makeWindow(title, WindowKind::Form, Mode::Run);
  w.def = def;
  w.module = std::move(module);
  w.path = std::string(hostName);
  w.palette = !def->mouseActivate;
  w.mouseActivate = def->mouseActivate;
  w.pos = {host_.app_.x + (host_.app_.w - def->width) / 2, host_.app_.y + (host_.app_.h - def->height) / 2, def->width,
           def->height};
  w.form->name = std::string(def->name);
  w.form->r = {0, 0, def->width, def->height};
  w.page->r = {0, 0, def->pageWidth, def->pageHeight};
  w.page->look.fill = def->pageColor;
  try {
    buildTree(w, *w.page, def->page, nullptr, 0);
  } catch (const HostError& e) {
    host_.desktop_.forget(w);
    host_.setLastError(why + e.what());
    return nullptr;
  }
  // A window that a click does not activate does not take activation when it opens either.
  host_.showWindow(w, w.mouseActivate);
  std::uint32_t id = w.id;
  try {
    host_.makeFormCode(w);
  } catch (const HostError& e) {
    host_.setLastError(why + e.what());
    host_.closeWindow(w);
    return nullptr;
  }
  Event ev = Access::event(EventKind::Open, Access::object(id, w.form->id));
  Access::defaultAction(ev) = [this, id] {
    if (Window* ww = host_.desktop_.window(id)) host_.openObject(*ww, *ww->page, EventKind::Open);
  };
  host_.dispatch(w, *w.form, ev);
  return host_.desktop_.window(id);
}

// The rows of a multi-record object from its table, the built-in labels after them where the
// table holds too few; a table that cannot be read is said in an error box, once.
std::vector<std::string> FormLoader::tableRows(const RecordBinding& b) {
  std::vector<std::string> values;
  std::string problem;
  // Every reason names the table as the form names it, ":VTB:TABLABEL.DB", not by its file.
  std::string table = "Table " + std::string(b.table);
  if (auto real = host_.world().resolve(b.table)) {
    auto read = readTableColumn(*real, b.field, static_cast<std::size_t>(b.records));
    if (read.ok()) {
      // The form shows host text; a table of no known code page holds its bytes as they are.
      for (std::size_t i = 0; i < read.values.size() && problem.empty(); ++i) {
        auto text = read.utf8 ? toHostText(read.values[i]) : std::optional<std::string>(read.values[i]);
        if (text)
          values.push_back(std::move(*text));
        else
          problem = table + ": record " + std::to_string(i + 1) + " holds text the host's code page cannot show";
      }
      if (!problem.empty()) values.clear();
    } else {
      std::string reason = read.error, file = real->filename().string() + ": ";
      if (reason.starts_with(file)) reason.erase(0, file.size());
      problem =
          table + ": " + inHostWords(reason, *real, host_.world_.canonical(b.table).value_or(std::string(b.table)));
    }
  } else {
    problem = table + ": " + host_.world_.whyNot(b.table);
  }
  if (problem.empty() && static_cast<int>(values.size()) < b.records)
    problem = table + " holds " + std::to_string(values.size()) + " rows; " + std::to_string(b.records) + " are needed";
  for (int i = static_cast<int>(values.size()); i < b.records && i < static_cast<int>(b.defaultRows.size()); ++i)
    values.emplace_back(b.defaultRows[i]);
  if (!problem.empty()) {
    host_.setLastError(problem);
    host_.dialog({DialogKind::ErrorShow, "Error", problem, {}});
  }
  return values;
}

void FormLoader::buildTree(Window& w, Node& parent, std::span<const ObjectSpec> specs,
                           const std::vector<std::string>* rows, int rowIndex) {
  for (const ObjectSpec& s : specs) {
    if (!s.name.empty() && parent.child(s.name)) throw HostError("two objects named " + std::string(s.name));
    Node& n = host_.newNode(w, parent);
    n.kind = s.kind;
    n.name = std::string(s.name);
    n.label = std::string(s.label);
    n.r = {s.x, s.y, s.w, s.h};
    n.look = s.look;
    n.visible = s.shown == Shown::Visible;
    if (s.kind == ObjectKind::Field) {
      n.field = std::string(s.look.text);
      if (rows && rowIndex < static_cast<int>(rows->size())) n.text = (*rows)[rowIndex];
    } else {
      n.text = std::string(s.look.text);
    }
    noteAdded(w, n);
    if (s.kind == ObjectKind::MultiRecord && s.binding) {
      const RecordBinding& b = *s.binding;
      n.rowNo = 1;
      std::vector<std::string> values = tableRows(b);
      for (int i = 0; i < b.records; ++i) {
        for (const ObjectSpec& rec : s.contents) {
          Node& r = host_.newNode(w, n);
          r.kind = rec.kind;
          r.name = std::string(rec.name);
          r.label = std::string(rec.label);
          r.r = {rec.x + i * b.stepX, rec.y, rec.w, rec.h};
          r.look = rec.look;
          r.visible = rec.shown == Shown::Visible;
          r.recno = i + 1;
          noteAdded(w, r);
          buildTree(w, r, rec.contents, &values, i);
        }
      }
      continue;
    }
    buildTree(w, n, s.contents, rows, rowIndex);
  }
}

}  // namespace host::emu
