#pragma once
// The emulated host: a desktop of windows, their objects and events, timers on a virtual
// clock, dialogs answered by an input source, files on virtual drives, and form modules.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/dialogs.h"
#include "host/emu/recorder.h"
#include "host/emu/tree.h"
#include "host/emu/world.h"
#include "host/layout.h"

namespace host::emu {

enum class WindowKind { Form, Report, Other };
enum class Mode { Design, Run };

struct DesignChange;  // what the designer's last command changed, for its undo

struct Window {
  std::uint32_t id = 0;
  std::string title;
  WindowKind kind = WindowKind::Other;
  Mode mode = Mode::Run;
  Rect pos;              // in the host's window coordinates, twips
  bool palette = false;  // a window without caption, kept out of first place in the desktop list
  bool mouseActivate = true;
  bool seeMouseMove = false;
  bool open = true;
  std::string path;            // the file it was opened from, if any
  std::unique_ptr<Node> form;  // the form itself; its first child is the page
  Node* page = nullptr;
  std::unordered_map<std::uint32_t, Node*> nodes;
  std::uint32_t nextNode = 1;
  const FormDefinition* def = nullptr;
  std::unique_ptr<FormCode> code;
  std::shared_ptr<void> module;          // keeps the module file loaded while its code lives
  std::vector<std::uint32_t> selection;  // design windows: selected objects, in order
  int nextGroup = 1;
  std::shared_ptr<DesignChange> lastDesignChange;

  Node* node(std::uint32_t id) const;
  bool isDesign() const { return mode == Mode::Design && (kind == WindowKind::Form || kind == WindowKind::Report); }
};

struct DialogRequest {
  std::string kind;  // msgInfo, msgStop, msgQuestion, view, errorShow, fileBrowser, popup
  std::string title;
  std::string text;
  std::vector<std::pair<std::string, bool>> items;  // popup items and their check marks
};

struct DialogAnswer {
  bool cancelled = false;
  std::string text;  // answer, typed text or chosen item
  FileBrowserInfo browser;
  std::string file;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The answer to a dialog that needs one. A source that has none raises its own error.
  virtual DialogAnswer answer(const DialogRequest& request) = 0;
  // Carries out the next input (a modal loop's turn); false when there is none left.
  virtual bool step() = 0;
};

struct Point {
  Twips x = 0, y = 0;
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host& current();  // the host the bridge talks to; raises HostError when none
  static Host* currentOrNull();

  World& world() { return world_; }
  Recorder& recorder() { return recorder_; }
  std::int64_t now() const { return now_; }
  void setInput(InputSource* input) { input_ = input; }
  InputSource* input() const { return input_; }
  // Program to start for a program name of the host ("write"); none means record only.
  void setProgram(std::string name, std::vector<std::string> command);

  // Desktop.
  Window& openWindow(std::string title, WindowKind kind, Mode mode);
  Window* window(std::uint32_t id) const;
  Window* findWindow(std::string_view title) const;  // topmost of that title
  Window* findWindow(std::string_view title, WindowKind kind) const;
  std::vector<Window*> windows() const;  // topmost first; palettes after documents
  void bringToTop(Window& w);
  void activate(Window& w);
  Window* activeWindow() const;
  void closeWindow(Window& w);
  void closeAll();
  Rect appWindow() const { return app_; }
  void setAppWindow(Rect r) { app_ = r; }

  // Menu bar and statistics.
  void setMenuChoice(std::string_view label, bool checked);
  bool menuChecked(std::string_view label) const;
  int menuAttributes(std::string_view label) const;
  void setCompileInfo(DynArray info) { compileInfo_ = std::move(info); }
  const DynArray& compileInfo() const { return compileInfo_; }

  // Design objects.
  Node& addDesignObject(Window& w, std::string_view name, std::string_view container, Rect r);
  void select(Window& w, const std::vector<std::string>& names);
  Node* findObject(Window& w, std::string_view name) const;  // anywhere in the window, by name or label

  // Files and modules.
  std::optional<std::filesystem::path> realPath(std::string_view hostPath) const;
  std::string profilePath(std::string_view file) const;  // a bare name is in the Windows directory
  const std::string& windowsDirectory() const { return windowsDir_; }
  void failNextWrite(std::string_view key);
  bool takeWriteFailure(std::string_view key);
  // Opens a form by name (module or plain form); the window, or nothing with setLastError.
  Window* openForm(std::string_view name);
  Window* openReport(std::string_view name);
  // Opens a form from a definition in hand (a module's, or one made for measurements).
  Window* openDefinition(const FormDefinition& definition, std::string_view hostName,
                         std::shared_ptr<void> module = nullptr);
  bool scriptLoadable(std::string_view name);
  void setLastError(std::string reason) { lastError_ = std::move(reason); }
  const std::string& lastError() const { return lastError_; }
  bool startProgram(const std::vector<std::string>& argv);

  // Events and input.
  void dispatch(Window& w, Node& target, Event& ev);
  void send(Window& w, Node& target, EventKind kind, int id = 0);
  void advance(std::int64_t ms);  // time passes; timers fire in order
  void setTimer(Window& w, Node& n, int ms);
  void killTimer(Window& w, Node& n);
  bool timerRunning(std::uint32_t window, std::uint32_t node) const;
  std::optional<Point> aimAt(Window& w, const Node& n) const;  // middle of its visible part
  void pointTo(Window& w, Point p);                            // enter and exit events follow
  void pointerLeave();
  Node* pointed() const;  // the object under the pointer
  void press();           // left button down and up where the pointer is
  void rightDown();
  void waitFor(std::uint32_t window);  // a nested modal loop until the window closes
  std::uint32_t runningWindow() const { return running_.empty() ? 0 : running_.back(); }
  void noteAimed(std::uint32_t window) { aimed_ = window; }
  std::uint32_t takeAimed() {
    auto a = aimed_;
    aimed_ = 0;
    return a;
  }
  void menuActionIn(Window* w, int action);  // the host carries out a menu command
  // The host announces a menu action to a form (as on a change of directory); true when refused.
  bool announce(Window& w, int action);
  DialogAnswer dialog(const DialogRequest& request, bool needsAnswer);

  MouseShape pointerShape = MouseShape::Arrow;
  bool screenUpdatesDelayed = false;

  // Recording helpers.
  void record(std::string kind, std::vector<std::pair<std::string, FieldValue>> fields);
  std::string objectName(const Window& w, const Node& n) const;

 private:
  friend class DispatchDepth;
  Window& makeWindow(std::string title, WindowKind kind, Mode mode);
  Window* openModuleForm(const std::filesystem::path& file, std::string_view hostName);
  // The real file behind a user's form, report or script, or nothing with the reason set.
  std::optional<std::filesystem::path> userFile(std::string_view name, const std::string& why, std::string_view kind,
                                                std::initializer_list<std::string_view> extensions);
  void buildTree(Window& w, Node& parent, std::span<const ObjectSpec> specs, const std::vector<std::string>* rows,
                 int rowIndex);
  Node& newNode(Window& w, Node& parent);
  void openObject(Window& w, Node& n, EventKind kind);
  void sendPointerChain(Window* w, std::vector<std::uint32_t> chain);
  void collectGarbage();

  World world_;
  Recorder recorder_;
  InputSource* input_ = nullptr;
  std::int64_t now_ = 0;
  Rect app_{0, 0, 12000, 9000};
  std::uint32_t nextWindow_ = 1;
  std::unordered_map<std::uint32_t, std::unique_ptr<Window>> windows_;
  std::vector<Window*> zorder_;  // open windows, topmost first
  std::uint32_t active_ = 0;
  std::vector<std::pair<std::string, bool>> menu_;
  DynArray compileInfo_;
  std::set<std::string> failWrites_;
  std::string windowsDir_ = "C:\\WINDOWS";
  std::string lastError_;
  std::map<std::string, std::vector<std::string>> programs_;
  std::map<std::string, std::shared_ptr<void>> modules_;

  struct Timer {
    std::uint32_t window, node;
    int interval;
    std::int64_t due;
    std::uint64_t seq;
  };
  std::vector<Timer> timers_;
  std::uint64_t timerSeq_ = 0;

  std::uint32_t pointerWindow_ = 0;
  Point pointer_;
  std::vector<std::uint32_t> chain_;  // entered objects, outermost first
  std::uint32_t armed_ = 0;           // the button under a pressed left button

  std::vector<std::uint32_t> running_;  // windows whose handlers are running, innermost last
  int depth_ = 0;
  std::vector<std::unique_ptr<Window>> graveyard_;
  std::uint32_t aimed_ = 0;
  Host* previous_ = nullptr;
};

}  // namespace host::emu
