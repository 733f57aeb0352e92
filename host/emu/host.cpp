#include "host/emu/host.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "host/emu/designer.h"
#include "host/emu/module_file.h"
#include "host/module.h"
#include "host/paradox/table_reader.h"

extern char** environ;

namespace host::emu {

namespace fs = std::filesystem;

namespace {
// The host runs on one user-interface thread, so the current host is one plain pointer.
Host* gCurrent = nullptr;

bool bubbles(EventKind k) {
  switch (k) {
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseRightDown:
    case EventKind::MouseClick:
    case EventKind::MenuAction:
      return true;
    default:
      return false;
  }
}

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
}  // namespace

// Counts nested dispatches so that windows closed inside a handler outlive it.
class DispatchDepth {
 public:
  DispatchDepth(Host& h, std::uint32_t window) : h_(h) {
    ++h_.depth_;
    h_.running_.push_back(window);
  }
  ~DispatchDepth() {
    h_.running_.pop_back();
    if (--h_.depth_ == 0) h_.collectGarbage();
  }

 private:
  Host& h_;
};

Node* Window::node(std::uint32_t id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : it->second;
}

Host::Host() {
  previous_ = gCurrent;
  gCurrent = this;
}

Host::~Host() {
  for (auto& [id, w] : windows_) w->code.reset();
  graveyard_.clear();
  windows_.clear();
  modules_.clear();
  gCurrent = previous_;
}

Host& Host::current() {
  if (!gCurrent) throw HostError("no host is running");
  return *gCurrent;
}
Host* Host::currentOrNull() { return gCurrent; }

void Host::setProgram(std::string name, std::vector<std::string> command) {
  programs_[upper(name)] = std::move(command);
}

void Host::record(std::string kind, std::vector<std::pair<std::string, FieldValue>> fields) {
  recorder_.record(Effect{now_, std::move(kind), std::move(fields)});
}

// ---------------------------------------------------------------- desktop

Window& Host::makeWindow(std::string title, WindowKind kind, Mode mode) {
  auto w = std::make_unique<Window>();
  w->id = nextWindow_++;
  w->title = std::move(title);
  w->kind = kind;
  w->mode = mode;
  w->pos = {app_.x + 600, app_.y + 1500, 9360, 4320};
  w->form = std::make_unique<Node>();
  w->form->id = w->nextNode++;
  w->form->kind = ObjectKind::Box;
  w->form->r = {0, 0, w->pos.w, w->pos.h};
  w->nodes[w->form->id] = w->form.get();
  Node& page = newNode(*w, *w->form);
  page.kind = ObjectKind::Page;
  page.r = {0, 0, 9360, 4320};
  w->page = &page;
  Window& ref = *w;
  windows_[ref.id] = std::move(w);
  return ref;
}

Window& Host::openWindow(std::string title, WindowKind kind, Mode mode) {
  Window& w = makeWindow(std::move(title), kind, mode);
  zorder_.insert(zorder_.begin(), &w);
  record("window", {{"title", w.title}, {"state", std::string("open")}});
  activate(w);
  return w;
}

Node& Host::newNode(Window& w, Node& parent) {
  auto n = std::make_unique<Node>();
  n->id = w.nextNode++;
  n->parent = &parent;
  Node& ref = *n;
  w.nodes[ref.id] = &ref;
  parent.children.push_back(std::move(n));
  return ref;
}

Window* Host::window(std::uint32_t id) const {
  auto it = windows_.find(id);
  return it == windows_.end() || !it->second->open ? nullptr : it->second.get();
}

Window* Host::findWindow(std::string_view title) const {
  for (Window* w : zorder_)
    if (w->title == title) return w;
  return nullptr;
}

Window* Host::findWindow(std::string_view title, WindowKind kind) const {
  for (Window* w : zorder_)
    if (w->kind == kind && w->title == title) return w;
  return nullptr;
}

std::vector<Window*> Host::windows() const {
  std::vector<Window*> out;
  out.reserve(zorder_.size());
  for (Window* w : zorder_)
    if (!w->palette) out.push_back(w);
  for (Window* w : zorder_)
    if (w->palette) out.push_back(w);
  return out;
}

void Host::bringToTop(Window& w) {
  auto it = std::find(zorder_.begin(), zorder_.end(), &w);
  if (it != zorder_.end() && it != zorder_.begin()) std::rotate(zorder_.begin(), it, it + 1);
}

void Host::activate(Window& w) {
  bringToTop(w);
  if (active_ == w.id) return;
  active_ = w.id;
  record("activate", {{"window", w.title}});
}

Window* Host::activeWindow() const { return window(active_); }

void Host::closeWindow(Window& w) {
  if (!w.open) return;
  if (w.def) {
    Event ev(EventKind::Close, UIObject(w.id, w.form->id));
    std::uint32_t id = w.id;
    ev.defaultAction = [this, id] {
      if (Window* ww = window(id)) openObject(*ww, *ww->page, EventKind::Close);
    };
    dispatch(w, *w.form, ev);
    if (!w.open) return;  // a close handler closed it already
  }
  w.open = false;
  std::erase_if(timers_, [&](const Timer& t) { return t.window == w.id; });
  std::erase(zorder_, &w);
  if (pointerWindow_ == w.id) {
    pointerWindow_ = 0;
    chain_.clear();
    armed_ = 0;
  }
  record("window", {{"title", w.title}, {"state", std::string("closed")}});
  if (active_ == w.id) {
    active_ = 0;
    for (Window* next : zorder_)
      if (!next->palette) {
        activate(*next);
        break;
      }
  }
  auto it = windows_.find(w.id);
  graveyard_.push_back(std::move(it->second));
  windows_.erase(it);
  if (depth_ == 0) collectGarbage();
}

void Host::closeAll() {
  while (!zorder_.empty()) closeWindow(*zorder_.front());
}

void Host::collectGarbage() {
  auto dead = std::move(graveyard_);
  graveyard_.clear();
  dead.clear();
}

// ---------------------------------------------------------------- menus

void Host::setMenuChoice(std::string_view label, bool checked) {
  for (auto& [l, c] : menu_)
    if (l == label) {
      c = checked;
      return;
    }
  menu_.emplace_back(std::string(label), checked);
}

bool Host::menuChecked(std::string_view label) const {
  for (const auto& [l, c] : menu_)
    if (l == label) return c;
  return false;
}

int Host::menuAttributes(std::string_view label) const {
  for (const auto& [l, c] : menu_)
    if (l == label) return MenuEnabled | (c ? MenuChecked : 0);
  return 0;
}

namespace {
struct ZoomChoice {
  int action;
  const char* label;
};
constexpr ZoomChoice kZooms[] = {{7301, "25 %"}, {7302, "50 %"}, {7303, "100 %"}, {7304, "200 %"}, {7305, "400 %"}};
}  // namespace

void Host::menuActionIn(Window* w, int action) {
  if (!w || !w->isDesign()) return;
  for (const auto& z : kZooms)
    if (z.action == action) {
      for (const auto& other : kZooms) setMenuChoice(other.label, other.action == action);
      return;
    }
  designerCommand(*this, *w, action);
}

bool Host::announce(Window& w, int action) {
  Event ev(EventKind::MenuAction, UIObject(w.id, w.page->id), action);
  std::uint32_t id = w.id;
  dispatch(w, *w.page, ev);
  bool refused = ev.errorCode() != 0;
  // A change of directory closes the forms that do not refuse it.
  if (!refused && (action == MenuChangingWork || action == MenuChangingPriv))
    if (Window* still = window(id)) closeWindow(*still);
  return refused;
}

// ---------------------------------------------------------------- design objects

Node* Host::findObject(Window& w, std::string_view name) const {
  std::vector<Node*> stack{w.form.get()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n != w.form.get() && ((!n->name.empty() && equalsNoCase(n->name, name)) ||
                              (n->name.empty() && !n->label.empty() && equalsNoCase(n->label, name))))
      return n;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

Node& Host::addDesignObject(Window& w, std::string_view name, std::string_view container, Rect r) {
  Node* parent = w.page;
  if (!container.empty()) {
    parent = findObject(w, container);
    if (!parent) throw HostError("no object " + std::string(container) + " in " + w.title);
  }
  if (parent->child(name)) throw HostError("an object " + std::string(name) + " is already in its container");
  Node& n = newNode(w, *parent);
  n.kind = ObjectKind::Box;
  n.name = std::string(name);
  n.r = r;
  n.look.fill = White;
  n.look.frame = Frame::Single;
  return n;
}

void Host::select(Window& w, const std::vector<std::string>& names) {
  w.selection.clear();
  for (const auto& name : names) {
    Node* n = findObject(w, name);
    if (!n) throw HostError("no object " + name + " in " + w.title);
    w.selection.push_back(n->id);
  }
}

std::string Host::objectName(const Window& w, const Node& n) const {
  if (&n == w.form.get()) return w.def ? std::string(w.def->name) : w.title;
  // Every record of a multi-record object holds objects of the same names: say which record.
  for (const Node* p = n.parent; p; p = p->parent)
    if (p->recno) return n.callName() + " of " + p->callName() + " " + std::to_string(p->recno);
  return n.callName();
}

// ---------------------------------------------------------------- files

std::optional<fs::path> Host::realPath(std::string_view hostPath) const { return world_.resolve(hostPath); }

std::string Host::profilePath(std::string_view file) const {
  if (file.find_first_of("\\:/") == std::string_view::npos) return windowsDir_ + "\\" + std::string(file);
  return std::string(file);
}

void Host::failNextWrite(std::string_view key) { failWrites_.insert(upper(key)); }

bool Host::takeWriteFailure(std::string_view key) { return failWrites_.erase(upper(key)) > 0; }

bool Host::startProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<std::string> args(argv.begin() + 1, argv.end());
  record("launched", {{"program", argv[0]}, {"args", args}});
  auto it = programs_.find(upper(argv[0]));
  if (it == programs_.end() || it->second.empty()) return true;
  // A configured viewer gets the real files behind host paths; no shell sees any of it.
  std::vector<std::string> real = it->second;
  for (const auto& a : args) {
    auto p = realPath(a);
    real.push_back(p ? p->string() : a);
  }
  std::vector<char*> cargv;
  for (auto& s : real) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---------------------------------------------------------------- forms from files

namespace {
struct ModuleFile {
  void* handle = nullptr;
  ~ModuleFile() {
    if (handle) dlclose(handle);
  }
};
}  // namespace

std::optional<fs::path> Host::userFile(std::string_view name, const std::string& why, std::string_view kind,
                                       std::initializer_list<std::string_view> extensions) {
  auto real = realPath(name);
  std::error_code ec;
  if (!real) {
    setLastError(why + world_.whyNot(name));
    return std::nullopt;
  }
  if (!fs::is_regular_file(*real, ec)) {
    setLastError(why + "the file does not exist");
    return std::nullopt;
  }
  std::string ext = extensionOf(name);
  if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
    setLastError(why + "not a " + std::string(kind) + " file");
    return std::nullopt;
  }
  if (!std::ifstream(*real, std::ios::binary)) {
    setLastError(why + "the file cannot be read");
    return std::nullopt;
  }
  return real;
}

Window* Host::openForm(std::string_view name) {
  // A form name without an extension finds the module file first, then the saved form.
  std::string hostName(name);
  if (extensionOf(hostName).empty())
    for (const char* e : {".FDL", ".FSL"})
      if (auto p = realPath(hostName + e); p && fs::is_regular_file(*p)) {
        hostName += e;
        break;
      }
  // The reason names the form as it was asked for.
  auto real = userFile(hostName, "Cannot open form " + std::string(name) + ": ", "form", {".FDL", ".FSL"});
  if (!real) return nullptr;
  if (extensionOf(hostName) == ".FDL") return openModuleForm(*real, name);
  Window& w = openWindow(fileNameOf(hostName), WindowKind::Form, Mode::Run);
  w.path = hostName;
  return &w;
}

Window* Host::openReport(std::string_view name) {
  if (!userFile(name, "Cannot open report " + std::string(name) + ": ", "report", {".RSL", ".RDL"})) return nullptr;
  Window& w = openWindow(fileNameOf(name), WindowKind::Report, Mode::Run);
  w.path = std::string(name);
  return &w;
}

bool Host::scriptLoadable(std::string_view name) {
  return userFile(name, "Cannot load script " + std::string(name) + ": ", "script", {".SSL", ".SDL"}).has_value();
}

Window* Host::openModuleForm(const fs::path& file, std::string_view hostName) {
  std::string why = "Cannot open form " + std::string(hostName) + ": ";
  std::string key = fs::absolute(file).string();
  std::shared_ptr<void> module;
  if (auto it = modules_.find(key); it != modules_.end()) {
    module = it->second;
  } else {
    if (std::string bad = checkModuleFile(file); !bad.empty()) {
      setLastError(why + "not a form module (" + bad + ")");
      return nullptr;
    }
    dlerror();
    void* h = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* e = dlerror();
      setLastError(why + "not a form module (" + (e ? e : "unknown loader error") + ")");
      return nullptr;
    }
    auto holder = std::make_shared<ModuleFile>();
    holder->handle = h;
    module = holder;
    modules_[key] = module;
  }
  void* handle = static_cast<ModuleFile*>(module.get())->handle;
  auto entry = reinterpret_cast<VtbFormModuleEntry>(dlsym(handle, VTB_MODULE_ENTRY));
  if (!entry) {
    setLastError(why + "the module file has no form entry point");
    return nullptr;
  }
  const FormDefinition* def = entry(VTB_MODULE_ABI);
  if (!def || !def->create) {
    setLastError(why + "the module speaks another version of the host");
    return nullptr;
  }
  return openDefinition(*def, hostName, module);
}

Window* Host::openDefinition(const FormDefinition& definition, std::string_view hostName,
                             std::shared_ptr<void> module) {
  std::string why = "Cannot open form " + std::string(hostName) + ": ";
  const FormDefinition* def = &definition;
  std::string title(def->title.empty() ? def->name : def->title);
  Window& w = makeWindow(title, WindowKind::Form, Mode::Run);
  w.def = def;
  w.module = std::move(module);
  w.path = std::string(hostName);
  w.palette = def->title.empty();
  w.mouseActivate = def->mouseActivate;
  w.pos = {app_.x + (app_.w - def->width) / 2, app_.y + (app_.h - def->height) / 2, def->width, def->height};
  w.form->name = std::string(def->name);
  w.form->r = {0, 0, def->width, def->height};
  w.page->r = {0, 0, def->pageWidth, def->pageHeight};
  w.page->look.fill = def->pageColor;
  try {
    buildTree(w, *w.page, def->page, nullptr, 0);
  } catch (const HostError& e) {
    windows_.erase(w.id);
    setLastError(why + e.what());
    return nullptr;
  }
  zorder_.insert(zorder_.begin(), &w);
  // A window that a click does not activate does not take activation when it opens either.
  if (w.mouseActivate) activate(w);
  record("window", {{"title", w.title}, {"state", std::string("open")}});
  std::uint32_t id = w.id;
  try {
    Form self;
    self.bindWindow(id);
    w.code = def->create(self);
  } catch (const HostError& e) {
    setLastError(why + e.what());
    closeWindow(w);
    return nullptr;
  }
  Event ev(EventKind::Open, UIObject(id, w.form->id));
  ev.defaultAction = [this, id] {
    if (Window* ww = window(id)) openObject(*ww, *ww->page, EventKind::Open);
  };
  dispatch(w, *w.form, ev);
  return window(id);
}

void Host::buildTree(Window& w, Node& parent, std::span<const ObjectSpec> specs, const std::vector<std::string>* rows,
                     int rowIndex) {
  for (const ObjectSpec& s : specs) {
    if (!s.name.empty() && parent.child(s.name)) throw HostError("two objects named " + std::string(s.name));
    Node& n = newNode(w, parent);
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
    if (s.kind == ObjectKind::MultiRecord && s.binding) {
      const RecordBinding& b = *s.binding;
      n.rowNo = 1;
      std::vector<std::string> values;
      std::string problem;
      if (auto real = realPath(b.table)) {
        auto read = host::paradox::readColumn(*real, b.field);
        if (read.ok())
          values = std::move(read.values);
        else
          problem = read.error;
      } else {
        problem = "Cannot open table " + std::string(b.table) + ": " + world_.whyNot(b.table);
      }
      if (problem.empty() && static_cast<int>(values.size()) < b.records)
        problem = "Table " + std::string(b.table) + " holds " + std::to_string(values.size()) + " rows; " +
                  std::to_string(b.records) + " are needed";
      for (int i = static_cast<int>(values.size()); i < b.records && i < static_cast<int>(b.defaultRows.size()); ++i)
        values.emplace_back(b.defaultRows[i]);
      if (!problem.empty()) {
        setLastError(problem);
        dialog({"errorShow", "Error", problem, {}}, false);
      }
      for (int i = 0; i < b.records; ++i) {
        for (const ObjectSpec& rec : s.contents) {
          Node& r = newNode(w, n);
          r.kind = rec.kind;
          r.name = std::string(rec.name);
          r.label = std::string(rec.label);
          r.r = {rec.x + i * b.stepX, rec.y, rec.w, rec.h};
          r.look = rec.look;
          r.visible = rec.shown == Shown::Visible;
          r.recno = i + 1;
          buildTree(w, r, rec.contents, &values, i);
        }
      }
      continue;
    }
    buildTree(w, n, s.contents, rows, rowIndex);
  }
}

void Host::openObject(Window& w, Node& n, EventKind kind) {
  // Opens (or closes) each contained object in stacking order; their defaults recurse.
  std::vector<std::uint32_t> ids;
  for (auto& c : n.children) ids.push_back(c->id);
  std::uint32_t wid = w.id;
  for (auto id : ids) {
    Window* ww = window(wid);
    if (!ww) return;
    Node* c = ww->node(id);
    if (!c) continue;
    Event ev(kind, UIObject(wid, id));
    ev.defaultAction = [this, wid, id, kind] {
      Window* www = window(wid);
      Node* cc = www ? www->node(id) : nullptr;
      if (cc) openObject(*www, *cc, kind);
    };
    dispatch(*ww, *c, ev);
  }
}

// ---------------------------------------------------------------- events

void Host::dispatch(Window& w, Node& target, Event& ev) {
  DispatchDepth depth(*this, w.id);
  std::uint32_t wid = w.id;
  Node* form = w.form.get();
  auto call = [&](Node& n) {
    // Handlers are bound once, when the form's code is made, so no copy is needed to call one.
    n.handler(ev.kind())(UIObject(wid, n.id), ev);
    return window(wid) != nullptr;
  };
  if (&target != form && form->handler(ev.kind())) {
    ev.setPreFilter(true);
    if (!call(*form)) return;
    if (ev.errorCode() != 0) return;
  }
  ev.setPreFilter(false);
  for (Node* n = &target; n;) {
    if (n->handler(ev.kind())) {
      ev.passed = false;
      std::uint32_t nid = n->id;
      if (!call(*n)) return;
      if (!ev.passed || ev.errorCode() != 0) break;
      n = w.node(nid) ? w.node(nid)->parent : nullptr;
      continue;
    }
    if (!bubbles(ev.kind())) break;
    n = n->parent;
  }
  if (!ev.defaultDone && !ev.defaultDisabled && ev.errorCode() == 0 && ev.defaultAction) {
    ev.defaultDone = true;
    ev.defaultAction();
  }
}

void Host::send(Window& w, Node& target, EventKind kind, int id) {
  Event ev(kind, UIObject(w.id, target.id), id);
  std::uint32_t wid = w.id, nid = target.id;
  if (kind == EventKind::MouseEnter && target.kind == ObjectKind::Field)
    ev.defaultAction = [] { setMouseShape(MouseShape::IBeam); };
  if (kind == EventKind::MouseDown)
    ev.defaultAction = [this, wid, nid] {
      Window* ww = window(wid);
      if (!ww) return;
      for (Node* n = ww->node(nid); n; n = n->parent)
        if (n->kind == ObjectKind::Button) {
          armed_ = n->id;
          break;
        }
      if (ww->mouseActivate && active_ != wid) activate(*ww);
    };
  if (kind == EventKind::MouseUp)
    ev.defaultAction = [this, wid] {
      Window* ww = window(wid);
      std::uint32_t armed = armed_;
      armed_ = 0;
      if (!ww || !armed) return;
      Node* b = ww->node(armed);
      Node* under = pointed();
      for (Node* n = under; n && b; n = n->parent)
        if (n == b) {
          send(*ww, *b, EventKind::PushButton);
          return;
        }
    };
  dispatch(w, target, ev);
}

void Host::setTimer(Window& w, Node& n, int ms) {
  killTimer(w, n);
  if (ms <= 0) return;
  timers_.push_back({w.id, n.id, ms, now_ + ms, timerSeq_++});
  record("timer", {{"object", objectName(w, n)}, {"ms", std::int64_t{ms}}, {"state", std::string("started")}});
}

void Host::killTimer(Window& w, Node& n) {
  auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == w.id && t.node == n.id; });
  if (timers_.size() != before)
    record("timer", {{"object", objectName(w, n)}, {"ms", std::int64_t{0}}, {"state", std::string("stopped")}});
}

bool Host::timerRunning(std::uint32_t window, std::uint32_t node) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.window == window && t.node == node; });
}

void Host::advance(std::int64_t ms) {
  std::int64_t end = now_ + std::max<std::int64_t>(ms, 0);
  while (true) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->due <= end &&
          (next == timers_.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)))
        next = it;
    if (next == timers_.end()) break;
    now_ = next->due;
    next->due += next->interval;
    std::uint32_t wid = next->window, nid = next->node;
    Window* w = window(wid);
    Node* n = w ? w->node(nid) : nullptr;
    if (n) send(*w, *n, EventKind::Timer);
  }
  now_ = end;
}

std::optional<Point> Host::aimAt(Window& w, const Node& n) const {
  Rect v = visibleRect(n, {0, 0, w.pos.w, w.pos.h});
  if (v.empty()) return std::nullopt;
  return Point{v.x + v.w / 2, v.y + v.h / 2};
}

Node* Host::pointed() const {
  Window* w = window(pointerWindow_);
  if (!w) return nullptr;
  Rect client{0, 0, w->pos.w, w->pos.h};
  if (!client.contains(pointer_.x, pointer_.y)) return nullptr;
  return hitTest(*w->form, pointer_.x, pointer_.y);
}

void Host::pointTo(Window& w, Point p) {
  std::uint32_t id = w.id;
  // Moving into another window leaves the old one first, with its own exit events.
  if (pointerWindow_ != 0 && pointerWindow_ != id) {
    pointerLeave();
    if (!window(id)) return;
  }
  pointerWindow_ = id;
  pointer_ = p;
  std::vector<std::uint32_t> chain;
  bool sees = w.seeMouseMove || active_ == w.id;
  if (sees)
    for (Node* n = pointed(); n && n != w.form.get(); n = n->parent) chain.insert(chain.begin(), n->id);
  sendPointerChain(&w, std::move(chain));
}

void Host::pointerLeave() {
  Window* w = window(pointerWindow_);
  sendPointerChain(w, {});
  pointerWindow_ = 0;
}

void Host::sendPointerChain(Window* w, std::vector<std::uint32_t> chain) {
  std::vector<std::uint32_t> old = std::move(chain_);
  chain_ = chain;
  Window* oldWindow = w;  // chains never span two windows: a move to another window leaves first
  std::size_t common = 0;
  while (common < old.size() && common < chain.size() && old[common] == chain[common]) ++common;
  for (std::size_t i = old.size(); i-- > common;)
    if (oldWindow)
      if (Node* n = oldWindow->node(old[i])) send(*oldWindow, *n, EventKind::MouseExit);
  for (std::size_t i = common; i < chain.size(); ++i)
    if (Window* ww = window(w ? w->id : 0))
      if (Node* n = ww->node(chain[i])) send(*ww, *n, EventKind::MouseEnter);
}

void Host::press() {
  Window* w = window(pointerWindow_);
  Node* hit = pointed();
  if (!w || !hit) return;
  aimed_ = 0;
  std::uint32_t wid = w->id, nid = hit->id;
  send(*w, *hit, EventKind::MouseDown);
  auto again = [&]() -> Node* {
    Window* ww = window(wid);
    return ww ? ww->node(nid) : nullptr;
  };
  if (Node* n = again()) send(*window(wid), *n, EventKind::MouseUp);
  if (Node* n = again()) send(*window(wid), *n, EventKind::MouseClick);
}

void Host::rightDown() {
  Window* w = window(pointerWindow_);
  Node* hit = pointed();
  if (!w || !hit) return;
  aimed_ = 0;
  send(*w, *hit, EventKind::MouseRightDown);
}

void Host::waitFor(std::uint32_t id) {
  while (window(id)) {
    if (!input_ || !input_->step()) {
      if (Window* w = window(id)) closeWindow(*w);
      break;
    }
  }
}

DialogAnswer Host::dialog(const DialogRequest& request, bool needsAnswer) {
  DialogAnswer a;
  if (needsAnswer) {
    if (!input_) throw HostError("a " + request.kind + " dialog needs an answer and nobody is there to give it");
    a = input_->answer(request);
  }
  std::vector<std::pair<std::string, FieldValue>> f{
      {"dialog", request.kind}, {"title", request.title}, {"text", request.text}};
  if (needsAnswer) {
    std::string shown = a.cancelled ? std::string("cancel") : a.text;
    if (request.kind == "fileBrowser" && !a.cancelled) shown = a.file;
    f.emplace_back("answer", shown);
  }
  record("dialog", std::move(f));
  return a;
}

}  // namespace host::emu
