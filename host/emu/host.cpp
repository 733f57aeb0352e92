#include "host/emu/host.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <thread>

#include "host/emu/access.h"
#include "host/emu/code_page.h"
#include "host/emu/designer.h"
#include "host/menus.h"

extern char** environ;

namespace host::emu {

namespace fs = std::filesystem;

namespace {
// The host runs on one user-interface thread, so the current host is one plain pointer.
Host* gCurrent = nullptr;

// Where a window opens inside the application window.
constexpr Twips kDesktopLeft = 600, kDesktopTop = 1500;
constexpr Twips kCascade = 300;
constexpr std::size_t kCascades = 5;
constexpr Twips kPageWidth = 9360, kPageHeight = 4320;
}  // namespace

std::string_view mouseShapeName(MouseShape shape) {
  switch (shape) {
    case MouseShape::Arrow:
      return "arrow";
    case MouseShape::IBeam:
      return "ibeam";
    case MouseShape::Wait:
      return "wait";
    case MouseShape::Cross:
      return "cross";
  }
  return "arrow";
}

namespace {
// Form code running outside a handler: while a form's code is made.
std::atomic<int> gFormCode{0};
class FormCodeRunning {
 public:
  FormCodeRunning(Window*& making, Window& w) : making_(making) {
    making_ = &w;
    ++gFormCode;
  }
  ~FormCodeRunning() {
    --gFormCode;
    making_ = nullptr;
  }
  FormCodeRunning(const FormCodeRunning&) = delete;
  FormCodeRunning& operator=(const FormCodeRunning&) = delete;

 private:
  Window*& making_;
};
}  // namespace

// A form's code that ends the program (exit() from a handler, or while the form is made) would
// end it with the module's status, as though the run had come to its end. The program's own
// exits come only once no form code runs, so an exit while some does is the module's: the run
// ends with status 2 and the reason instead. _exit is the one way out of an exit handler.
void Host::endedByFormCode() {
  bool running = gFormCode > 0;
  std::string form;
  for (Host* h = gCurrent; h && form.empty(); h = h->previous_) {
    if (h->depth_ > 0 && !h->running_.empty()) {
      running = true;
      if (Window* w = h->desktop().window(h->running_.back())) form = w->title;
    }
    if (form.empty() && h->making_) form = h->making_->title;
  }
  if (!running) return;
  std::cout.flush();
  std::fflush(stdout);
  std::string line = "vantorix: the form " + (form.empty() ? std::string("being opened") : "\"" + form + "\"") +
                     ": its code ended the program\n";
  static_cast<void>(::write(2, line.data(), line.size()));
  ::_exit(2);
}

Host::Host() : loop_([this](std::uint32_t w, std::uint32_t n) { fireTimer(w, n); }) {
  recorder_.setClock([this] { return loop_.now(); });
  static const bool watched = std::atexit(&Host::endedByFormCode) == 0;
  static_cast<void>(watched);
  previous_ = gCurrent;
  gCurrent = this;
}

Host::~Host() {
  // The windows' code goes first, while the modules that hold it are still loaded.
  desktop_.clear();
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

// ---------------------------------------------------------------- desktop

Window& Host::makeWindow(std::string title, WindowKind kind, Mode mode) {
  Window& w = desktop_.make();
  w.title = std::move(title);
  w.kind = kind;
  w.mode = mode;
  w.bar = MenuBar(w.isDesign());
  // Each window opens a step down and to the right of the last, so none hides another whole.
  // Near the end of the host's range the cascade stops there rather than wrap round.
  std::int64_t step = std::int64_t{kCascade} * static_cast<std::int64_t>(desktop_.size() % kCascades);
  auto at = [](std::int64_t v) {
    return static_cast<Twips>(std::min<std::int64_t>(v, std::numeric_limits<Twips>::max()));
  };
  w.pos = {at(std::int64_t{app_.x} + kDesktopLeft + step), at(std::int64_t{app_.y} + kDesktopTop + step), kPageWidth,
           kPageHeight};
  w.form = std::make_unique<Node>();
  w.form->id = w.nextNode++;
  w.form->kind = ObjectKind::Box;
  w.form->r = {0, 0, w.pos.w, w.pos.h};
  w.nodes[w.form->id] = w.form.get();
  Node& page = newNode(w, *w.form);
  page.kind = ObjectKind::Page;
  page.r = {0, 0, kPageWidth, kPageHeight};
  page.look.fill = White;
  w.page = &page;
  return w;
}

void Host::showWindow(Window& w, bool takeActivation) {
  desktop_.show(w);
  if (w.kind != WindowKind::Dialog) recorder_.record(effect::Window{.title = w.name(), .state = "open"});
  if (takeActivation) activate(w);
}

Window& Host::openWindow(std::string title, WindowKind kind, Mode mode) {
  Window& w = makeWindow(std::move(title), kind, mode);
  showWindow(w, true);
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

void Host::recordActivation(Window& w) {
  if (w.kind != WindowKind::Dialog) recorder_.record(effect::Activate{.window = w.name()});
}

void Host::activate(Window& w) {
  if (desktop_.activate(w)) recordActivation(w);
}

void Host::clickWindow(Window& w) {
  if (w.mouseActivate)
    activate(w);
  else
    desktop_.raise(w);
}

void Host::closeWindow(Window& w) {
  if (!w.open) return;
  if (w.def) {
    Event ev = Access::event(EventKind::Close, Access::object(w.id, w.form->id));
    std::uint32_t id = w.id;
    Access::defaultAction(ev) = [this, id] {
      if (Window* ww = desktop_.window(id)) openObject(*ww, *ww->page, EventKind::Close);
    };
    dispatch(w, *w.form, ev);
    if (!w.open) return;  // a close handler closed it already
  }
  bool wasActive = desktop_.active() == &w;
  loop_.killTimers(w.id);
  pointer_.forget(w.id);
  std::string name = w.name();
  desktop_.remove(w);
  recorder_.record(effect::Window{.title = name, .state = "closed"});
  if (wasActive)
    if (Window* next = desktop_.lastDocument()) activate(*next);
  if (depth_ == 0) desktop_.collect();
}

void Host::closeAll() {
  while (desktop_.size() > 0) closeWindow(*desktop_.stack().front());
}

void Host::setAppWindow(Rect r) {
  std::int64_t dx = std::int64_t{r.x} - app_.x, dy = std::int64_t{r.y} - app_.y;
  // The windows move with it: refused whole where one would leave the host's range.
  constexpr std::int64_t kLo = std::numeric_limits<Twips>::min(), kHi = std::numeric_limits<Twips>::max();
  for (Window* w : desktop_.stack())
    if (std::int64_t x = w->pos.x + dx, y = w->pos.y + dy; !w->palette && (x < kLo || x > kHi || y < kLo || y > kHi))
      throw HostError("the application window's move takes " + w->name() + " beyond the host's range of twips");
  app_ = r;
  if (dx == 0 && dy == 0) return;
  for (Window* w : desktop_.stack())
    if (!w->palette) {
      w->pos.x = static_cast<Twips>(w->pos.x + dx);
      w->pos.y = static_cast<Twips>(w->pos.y + dy);
    }
}

// ---------------------------------------------------------------- menus

MenuBar& Host::shownBar() {
  Window* w = desktop_.lastDocument();
  return w ? w->bar : desktopBar_;
}

void Host::runMenuItem(Window& w, const MenuItemDef& item) {
  w.bar.choose(item);
  auto design = [&](std::string command) {
    recorder_.record(effect::Design{.window = w.name(), .command = std::move(command), .objects = {}});
  };
  switch (item.action) {
    case kMenuFileSave:
      design("Save");
      return;
    case kMenuFormCompile:
      compiled_ = compileQueue_.empty() ? DynArray{} : std::move(compileQueue_.front());
      if (!compileQueue_.empty()) compileQueue_.pop_front();
      design("Compile");
      return;
    case kMenuFormDeliver:
      design("Deliver");
      return;
    default:
      designerCommand(recorder_, w, item.action);
  }
}

void Host::menuActionIn(Window* w, int action) {
  if (!w || !w->isDesign()) return;
  if (const MenuItemDef* item = w->bar.item(action)) runMenuItem(*w, *item);
}

void Host::typeKeys(std::string_view keys, const std::string& target, bool sent) {
  Window* w = desktop_.active();
  if (sent)
    recorder_.record(
        effect::Sent{.keys = std::string(keys), .target = target, .window = w ? w->name() : std::string("none")});
  if (!w || desktop_.blocked(*w) || !w->isDesign()) return;
  for (std::size_t i = 0; i < keys.size();) {
    if (keys[i] != '%' || i + 1 >= keys.size()) {
      ++i;  // a key that names no accelerator: the design window takes it as typing
      continue;
    }
    char menuKey = keys[i + 1];
    i += 2;
    if (i >= keys.size()) break;  // a menu opened and left open
    char itemKey = keys[i++];
    if (const MenuItemDef* item = w->bar.accelerator(menuKey, itemKey)) {
      runMenuItem(*w, *item);
      if (!desktop_.window(w->id)) return;
    }
  }
}

bool Host::announce(Window& w, int action) {
  Event ev = Access::event(EventKind::MenuAction, Access::object(w.id, w.page->id), action);
  std::uint32_t id = w.id;
  dispatch(w, *w.page, ev);
  bool refused = ev.errorCode() != 0;
  // A change of directory closes the forms that do not refuse it.
  if (!refused && (action == MenuChangingWork || action == MenuChangingPriv))
    if (Window* still = desktop_.window(id)) closeWindow(*still);
  return refused;
}

// ---------------------------------------------------------------- design objects

namespace {
// The record a node belongs to: its nearest container with a record number.
const Node* recordOf(const Node& n) {
  for (const Node* p = n.parent; p; p = p->parent)
    if (p->recno) return p;
  return nullptr;
}

// An object of one record by the label that objectName gives it: "Tab1_Active of tab record 2".
Node* inRecord(const Window& w, std::string_view label) {
  auto of = upper(label).rfind(" OF ");
  if (of == std::string::npos) return nullptr;
  std::string_view object = label.substr(0, of), rest = label.substr(of + 4);
  auto blank = rest.rfind(' ');
  if (blank == std::string_view::npos) return nullptr;
  std::string_view record = rest.substr(0, blank), digits = rest.substr(blank + 1);
  int recno = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), recno);
  if (ec != std::errc() || end != digits.data() + digits.size() || recno < 1) return nullptr;
  for (Node* r : objectsCalled(w, record)) {
    if (r->recno != recno) continue;
    Node* found = nullptr;
    for (Node* n : objectsCalled(w, object))
      if (recordOf(*n) == r && (!found || walksBefore(*n, *found))) found = n;
    if (found) return found;
  }
  return nullptr;
}
}  // namespace

Node* Host::findObject(const Window& w, std::string_view name) const {
  if (Node* n = findDesignObject(w, name)) return n;
  return inRecord(w, name);
}

Node& Host::addDesignObject(Window& w, std::string_view name, std::string_view container, Rect r, ObjectKind kind) {
  return emu::addDesignObject(w, name, kind, container, r);
}

std::string objectName(const Window& w, const Node& n) {
  if (&n == w.form.get()) return w.def ? std::string(w.def->name) : w.name();
  // Every record of a multi-record object holds objects of the same names: say which record.
  for (const Node* p = n.parent; p; p = p->parent)
    if (p->recno) return n.callName() + " of " + p->callName() + " " + std::to_string(p->recno);
  return n.callName();
}

// ---------------------------------------------------------------- files

std::string Host::profilePath(std::string_view file) const {
  if (file.find_first_of("\\:/") == std::string_view::npos) return windowsDir_ + "\\" + std::string(file);
  return std::string(file);
}

void Host::failNextWrite(std::string_view key) { failWrites_.insert(upper(key)); }

bool Host::takeWriteFailure(std::string_view key) { return failWrites_.erase(upper(key)) > 0; }

bool Host::startProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  lastStarted_ = argv;
  std::vector<std::string> args(argv.begin() + 1, argv.end());
  recorder_.record(effect::Launched{.program = argv[0], .args = args});
  auto it = programs_.find(upper(argv[0]));
  if (it == programs_.end() || it->second.empty()) return true;
  // A configured viewer gets the real files behind host paths; no shell sees any of it.
  std::vector<std::string> real = it->second;
  for (const auto& a : args) {
    auto p = world_.resolve(a);
    real.push_back(p ? p->string() : a);
  }
  // The host starts the viewer and goes on; the run does not wait for someone to close it.
  return startDetached(real, programsRunning_);
}

bool startDetached(const std::vector<std::string>& argv, std::shared_ptr<std::atomic<int>> running) {
  if (argv.empty()) return false;
  std::vector<std::string> copy = argv;
  std::vector<char*> cargv;
  for (auto& s : copy) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0) return false;
  if (running) ++*running;
  std::thread([pid, running] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (running) --*running;
  }).detach();
  return true;
}

void Host::openObject(Window& w, Node& n, EventKind kind) {
  // Opens (or closes) each contained object in stacking order; their defaults recurse.
  std::vector<std::uint32_t> ids;
  for (auto& c : n.children) ids.push_back(c->id);
  std::uint32_t wid = w.id;
  for (auto id : ids) {
    Window* ww = desktop_.window(wid);
    if (!ww) return;
    Node* c = ww->node(id);
    if (!c) continue;
    Event ev = Access::event(kind, Access::object(wid, id));
    Access::defaultAction(ev) = [this, wid, id, kind] {
      Window* www = desktop_.window(wid);
      Node* cc = www ? www->node(id) : nullptr;
      if (cc) openObject(*www, *cc, kind);
    };
    dispatch(*ww, *c, ev);
  }
}

void Host::makeFormCode(Window& w) {
  FormCodeRunning running(making_, w);
  w.code = w.def->create(Access::form(w.id));
}

// ---------------------------------------------------------------- timers

void Host::setTimer(Window& w, Node& n, int ms) {
  killTimer(w, n);
  if (ms <= 0) return;
  loop_.setTimer(w.id, n.id, ms);
  recorder_.record(effect::Timer{.object = objectName(w, n), .ms = ms, .state = "started"});
}

void Host::killTimer(Window& w, Node& n) {
  if (loop_.killTimer(w.id, n.id))
    recorder_.record(effect::Timer{.object = objectName(w, n), .ms = 0, .state = "stopped"});
}

void Host::fireTimer(std::uint32_t wid, std::uint32_t nid) {
  Window* w = desktop_.window(wid);
  Node* n = w ? w->node(nid) : nullptr;
  if (n) send(*w, *n, EventKind::Timer);
}

}  // namespace host::emu
