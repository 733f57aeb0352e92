#pragma once
// The emulated host: a thin face over its parts. The desktop (windows on one screen, activation,
// modal dialogs), the event loop (clock, timers, nested loops over an input source), menu bars,
// the designer, the module loader, plus drives, profiles and the one recorder of effects.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/dialogs.h"
#include "host/emu/code_page.h"
#include "host/emu/desktop.h"
#include "host/emu/event_loop.h"
#include "host/emu/form_loader.h"
#include "host/emu/menu_bar.h"
#include "host/emu/module_loader.h"
#include "host/emu/pointer.h"
#include "host/emu/recorder.h"
#include "host/emu/tree.h"
#include "host/emu/window.h"
#include "host/emu/world.h"
#include "host/layout.h"

namespace host::emu {

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host& current();  // the host the bridge talks to; raises HostError when none
  static Host* currentOrNull();

  // The parts. The desktop is read here and changed through the host, which records what
  // changes (activation, windows opened and closed); the clock, the timers and the input are
  // the event loop's.
  World& world() { return world_; }
  Recorder& recorder() { return recorder_; }
  const Desktop& desktop() const { return desktop_; }
  EventLoop& loop() { return loop_; }
  const EventLoop& loop() const { return loop_; }
  // Program to start for a program name of the host ("write"); none means record only.
  void setProgram(std::string name, std::vector<std::string> command);

  // Desktop.
  Window& openWindow(std::string title, WindowKind kind, Mode mode);
  void activate(Window& w);  // raises it and makes it the active window
  void closeWindow(Window& w);
  void closeAll();
  Rect appWindow() const { return app_; }
  void setAppWindow(Rect r);  // the windows on the desktop move with it; palettes stay

  // Menu bars: each document window's own; the one shown is that of the document window
  // activated last, or the desktop's own when none is open.
  // (desktop().lastDocument() is that window.)
  MenuBar& shownBar();
  // Figures that the next compile of a design window yields; the latest compile's, for all.
  void queueCompileInfo(DynArray info) { compileQueue_.push_back(std::move(info)); }
  const DynArray& compileInfo() const { return compiled_; }
  // The host carries out a menu command in W (a design window's designer), as if chosen there.
  void menuActionIn(Window* w, int action);
  // Keystrokes typed into the active window: "%" is Alt with the next key; an Alt key opens the
  // menu of that accelerator and the next key chooses in it. TARGET is what the transcript names.
  // RECORD: the keystrokes are the toolbar's, recorded as sent; a person's typing is not.
  void typeKeys(std::string_view keys, const std::string& target, bool record = true);

  // Design objects.
  Node& addDesignObject(Window& w, std::string_view name, std::string_view container, Rect r,
                        ObjectKind kind = ObjectKind::Box);
  Node* findObject(const Window& w, std::string_view name) const;  // by name or label

  // Files and modules.
  std::string profilePath(std::string_view file) const;  // a bare name is in the Windows directory
  const std::string& windowsDirectory() const { return windowsDir_; }
  void failNextWrite(std::string_view key);
  bool takeWriteFailure(std::string_view key);
  // Forms, reports and scripts from files, a part of its own (host/emu/form_loader.h).
  FormLoader& forms() { return forms_; }
  void setLastError(std::string reason) { lastError_ = std::move(reason); }
  const std::string& lastError() const { return lastError_; }
  // Records the launch and, for a program given a real command, starts it without waiting for it.
  bool startProgram(const std::vector<std::string>& argv);
  // The argument vector of the last program started, empty before the first.
  const std::vector<std::string>& lastStarted() const { return lastStarted_; }
  // How many programs it started are still running (a viewer with a document of the drive open).
  int programsRunning() const { return *programsRunning_; }

  // Events.
  void dispatch(Window& w, Node& target, Event& ev);
  void send(Window& w, Node& target, EventKind kind, int id = 0);
  // The host announces a menu action to a form (as on a change of directory); true when refused.
  bool announce(Window& w, int action);

  // Time.
  void setTimer(Window& w, Node& n, int ms);
  void killTimer(Window& w, Node& n);

  // The pointer, a part of its own (host/emu/pointer.h).
  Pointer& pointer() { return pointer_; }
  const Pointer& pointer() const { return pointer_; }
  // A click on the window itself: it comes to the top, and becomes active unless its form takes
  // no activation.
  void clickWindow(Window& w);
  bool screenUpdatesDelayed() const { return updatesDelayed_; }
  void setScreenUpdatesDelayed(bool delayed);

  // Modal loops.
  // A nested loop until window ID closes; the form running now takes no input meanwhile. False
  // when the inputs ran out first (the window is then closed).
  bool waitFor(std::uint32_t id);
  std::uint32_t runningWindow() const { return running_.empty() ? 0 : running_.back(); }
  void noteAimed(std::uint32_t window) { aimed_ = window; }
  std::uint32_t takeAimed() {
    auto a = aimed_;
    aimed_ = 0;
    return a;
  }
  // Shows a dialog as a modal window and returns its answer: one the input gives at once, or
  // one given inside the dialog's nested loop.
  DialogAnswer dialog(const DialogRequest& request);
  // The open dialog takes A as its answer, given now.
  void answerDialog(const DialogAnswer& a);

 private:
  friend class DispatchDepth;
  friend class FormLoader;
  Window& makeWindow(std::string title, WindowKind kind, Mode mode);
  void showWindow(Window& w, bool takeActivation);
  Node& newNode(Window& w, Node& parent);
  void openObject(Window& w, Node& n, EventKind kind);  // the event to each contained object
  void makeFormCode(Window& w);                         // runs the form's code that makes its objects' handlers
  void fireTimer(std::uint32_t window, std::uint32_t node);
  void runMenuItem(Window& w, const MenuItemDef& item);
  Window& openDialogWindow(const DialogRequest& request);
  void closeDialogWindow(Window& d);
  void recordActivation(Window& w);

  World world_;
  Recorder recorder_;
  ModuleLoader modules_;  // outlives the windows whose code it holds
  Desktop desktop_;
  EventLoop loop_;
  Rect app_{0, 0, 12000, 9000};
  MenuBar desktopBar_;
  std::deque<DynArray> compileQueue_;
  DynArray compiled_;
  std::set<std::string> failWrites_;
  std::string windowsDir_ = "C:\\WINDOWS";
  std::string lastError_;
  std::shared_ptr<std::atomic<int>> programsRunning_ = std::make_shared<std::atomic<int>>(0);  // shared with reapers
  std::map<std::string, std::vector<std::string>> programs_;
  std::vector<std::string> lastStarted_;

  Pointer pointer_{*this};
  FormLoader forms_{*this};
  bool updatesDelayed_ = false;

  std::vector<std::uint32_t> running_;  // windows whose handlers are running, innermost last
  int depth_ = 0;
  Window* making_ = nullptr;      // the window whose form code is being made
  static void endedByFormCode();  // at exit: ends the run with status 2 when form code called exit
  std::uint32_t aimed_ = 0;
  Host* previous_ = nullptr;
};

// Starts ARGV (no shell) and returns at once; a thread of its own reaps it when it ends, so it
// leaves no zombie and holds up nobody. False when it could not be started.
// RUNNING, when given, counts it while it runs.
bool startDetached(const std::vector<std::string>& argv, std::shared_ptr<std::atomic<int>> running = nullptr);

}  // namespace host::emu
