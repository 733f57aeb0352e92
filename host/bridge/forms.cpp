// Form, report and script handles, the desktop lists, menu actions and keystrokes.
#include "host/forms.h"

#include <algorithm>

#include "host/emu/access.h"
#include "host/emu/host.h"

namespace host {

using emu::Access;
namespace effect = emu::effect;
using emu::Host;
using emu::Mode;
using emu::Node;
using emu::Window;
using emu::WindowKind;

namespace {
// Handles hold an id and look the window up on each use, so one that outlives its window gets a
// HostError here and not a dangling pointer.
Window& live(std::uint32_t id) {
  Window* w = Host::current().desktop().window(id);
  if (!w) throw HostError("the window is not open");
  return *w;
}

std::string targetTitle(Host& h) {
  std::uint32_t aimed = h.takeAimed();
  Window* w = h.desktop().window(aimed);
  return w ? w->name() : std::string("active");
}
}  // namespace

// False for a handle that was never bound and also for one whose window has since closed, so a
// successful attach does not settle the answer for later.
bool WindowHandle::isAssigned() const { return window_ && Host::current().desktop().window(window_) != nullptr; }

// Id 0 stands for no window. It is stored like any other, so a failed attach or open also drops
// the window the handle had before.
bool WindowHandle::bind(std::uint32_t window) {
  window_ = window;
  return window != 0;
}

bool WindowHandle::isDesign() const {
  Window& w = live(window_);
  return w.mode == Mode::Design;
}

// Unlike most calls on a handle this does not throw when the window is gone: it records the target
// as "none" and passes the host a null window. The record is made first, so whatever the action
// itself records comes after it.
void WindowHandle::menuAction(int action) {
  Host& h = Host::current();
  Window* w = h.desktop().window(window_);
  std::string name = w ? w->name() : std::string("none");
  h.recorder().record(effect::Sent{.menu = action, .target = name, .window = name});
  h.menuActionIn(w, action);
}

// Ids whose node no longer exists are skipped, so three selected ids with one deleted return 2.
// The result equals the size of the vector, whose earlier contents are dropped.
int WindowHandle::getSelectedObjects(std::vector<UIObject>& objects) const {
  Window& w = live(window_);
  objects.clear();
  for (auto id : w.selection)
    if (w.node(id)) objects.push_back(Access::object(w.id, id));
  return static_cast<int>(objects.size());
}

// With several objects selected the first one counts as active; with none it is the page, so the
// caller still gets an object.
UIObject WindowHandle::active() const {
  Window& w = live(window_);
  if (!w.selection.empty()) return Access::object(w.id, w.selection.front());
  return Access::object(w.id, w.page->id);
}

void WindowHandle::getPosition(Twips& x, Twips& y, Twips& wd, Twips& ht) const {
  Window& w = live(window_);
  x = w.pos.x;
  y = w.pos.y;
  wd = w.pos.w;
  ht = w.pos.h;
}

// The window's position and its form's rectangle must keep the same size. The form's corner stays
// at 0, 0 because the offset belongs to the window: 100, 50, 800, 300 gives the form 0, 0, 800,
// 300.
void WindowHandle::setPosition(Twips x, Twips y, Twips wd, Twips ht) {
  Host& h = Host::current();
  Window& w = live(window_);
  w.pos = {x, y, wd, ht};
  w.form->r = {0, 0, wd, ht};
  h.recorder().record(effect::Dock{.window = w.name(), .x = x, .y = y, .w = wd, .h = ht});
}

std::string WindowHandle::title() const { return live(window_).name(); }

bool Form::attach(std::string_view title) {
  Window* w = Host::current().desktop().find(title, WindowKind::Form);
  // A failed attach leaves the handle unbound.
  return bind(w ? w->id : 0);
}

bool Form::attach() { return bind(Host::current().runningWindow()); }

// The id is noted after activation so that keystrokes sent next can be recorded against this
// window by title.
void Form::moveto() {
  Host& h = Host::current();
  Window& w = live(window_);
  h.activate(w);
  h.noteAimed(w.id);
}

namespace {
// What a module opened or ran, by the path it gave: "opened", or "open-failed" when the host refused.
void recordOpen(Host& h, const char* what, std::string_view path, bool ok) {
  effect::Opened opened{.what = what, .path = std::string(path), .ok = ok};
  if (ok)
    h.recorder().record(std::move(opened));
  else
    h.recorder().record(effect::OpenFailed{std::move(opened)});
}
}  // namespace

bool Form::open(std::string_view name) {
  Host& h = Host::current();
  Window* w = h.forms().openForm(name);
  recordOpen(h, "form", name, w != nullptr);
  return bind(w ? w->id : 0);
}

// The result of live is unused; the call is there to throw for a window that is not open before
// any waiting starts.
void Form::wait() {
  live(window_);
  Host::current().waitFor(window_);
}

// Throws when the window has already closed, so a caller whose window may close itself has to
// catch HostError.
void Form::close() {
  Host& h = Host::current();
  Window& w = live(window_);
  h.closeWindow(w);
}

UIObject Form::self() const {
  Window& w = live(window_);
  return Access::object(w.id, w.form->id);
}

UIObject Form::object(std::string_view dottedName) const { return self().object(dottedName); }

// Follows the path one segment at a time and keeps every match, so one call can bind many objects.
// For "tabBox3.Info" it looks among the page's children for tabBox3, then among that object's
// children for Info. An empty path binds the form itself.
void Form::on(std::string_view dottedPath, EventKind kind, Handler handler) {
  Window& w = live(window_);
  std::vector<Node*> at{w.form.get()};
  while (!dottedPath.empty()) {
    auto dot = dottedPath.find('.');
    std::string_view seg = dottedPath.substr(0, dot);
    dottedPath = dot == std::string_view::npos ? std::string_view{} : dottedPath.substr(dot + 1);
    std::vector<Node*> next;
    for (Node* n : at) {
      // Objects lie on the page and not directly on the form, so the first step from the form goes
      // through the page.
      Node* in = n == w.form.get() ? w.page : n;
      for (auto& c : in->children)
        if (seg == "*" || (!c->name.empty() && emu::equalsNoCase(c->name, seg)) ||
            (c->name.empty() && emu::equalsNoCase(c->label, seg)))
          next.push_back(c.get());
    }
    at = std::move(next);
  }
  // A misspelt path fails here, at binding, and not later as a button that does nothing.
  if (at.empty()) throw HostError("no object to bind a handler to");
  // There is one slot for each event kind, so a second binding of the same kind replaces the
  // first.
  for (Node* n : at) n->handlers[static_cast<std::size_t>(kind)] = handler;
}

void Form::setMouseActivate(bool on) { live(window_).mouseActivate = on; }
bool Form::mouseActivate() const { return live(window_).mouseActivate; }
void Form::setSeeMouseMove(bool on) { live(window_).seeMouseMove = on; }

bool Report::attach(std::string_view title) {
  Window* w = Host::current().desktop().find(title, WindowKind::Report);
  return bind(w ? w->id : 0);
}

void Report::bringToTop() {
  Host& h = Host::current();
  Window& w = live(window_);
  h.activate(w);
  h.noteAimed(w.id);
}

bool Report::open(std::string_view name) {
  Host& h = Host::current();
  Window* w = h.forms().openReport(name);
  recordOpen(h, "report", name, w != nullptr);
  return bind(w ? w->id : 0);
}

// A script that loads is "opened" when it runs; one that does not load is an open that failed.
bool Script::load(std::string_view name) {
  Host& h = Host::current();
  loaded_ = h.forms().scriptLoadable(name);
  // A failed load also clears the path of an earlier script, and run then throws.
  path_ = loaded_ ? std::string(name) : std::string();
  if (!loaded_) recordOpen(h, "script", name, false);
  return loaded_;
}

void Script::run() {
  if (!loaded_) throw HostError("no script is loaded");
  recordOpen(Host::current(), "script", path_, true);
}

namespace {
// The order of the desktop list is kept, and attachDesignLcm relies on it when it takes the first
// title as the top window.
void listTitles(std::vector<std::string>& names, bool (*keep)(const Window&)) {
  Host& h = Host::current();
  names.clear();
  for (Window* w : h.desktop().desktopList())
    if (keep(*w)) names.push_back(w->name());
}
}  // namespace

void enumDesktopWindowNames(std::vector<std::string>& names) {
  listTitles(names, [](const Window&) { return true; });
}
void enumFormNames(std::vector<std::string>& names) {
  listTitles(names, [](const Window& w) { return w.kind == WindowKind::Form; });
}
void enumReportNames(std::vector<std::string>& names) {
  listTitles(names, [](const Window& w) { return w.kind == WindowKind::Report; });
}

void menuAction(int action) {
  Host& h = Host::current();
  // With no window named, the command goes to the window whose menu bar the host shows.
  Window* shown = h.desktop().lastDocument();
  // The target is "none" because the caller named no window; the window field tells where the
  // action really goes.
  h.recorder().record(
      effect::Sent{.menu = action, .target = "none", .window = shown ? shown->name() : std::string("none")});
  h.menuActionIn(shown, action);
}

void sendKeys(std::string_view keys) {
  Host& h = Host::current();
  // The title is worked out before any key is typed, so keys that close or switch windows do not
  // change what it says.
  h.typeKeys(keys, targetTitle(h));
}

void Application::getPosition(Twips& x, Twips& y, Twips& w, Twips& h) {
  auto r = Host::current().appWindow();
  x = r.x;
  y = r.y;
  w = r.w;
  h = r.h;
}

void delayScreenUpdates(bool delay) { Host::current().setScreenUpdatesDelayed(delay); }

void setMouseShape(MouseShape shape) { Host::current().pointer().setShape(shape); }

}  // namespace host
