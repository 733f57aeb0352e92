#include "app/session.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "app/draw.h"
#include "app/drive_files.h"
#include "app/printable.h"
#include "app/session_parser.h"
#include "host/emu/designer.h"
#include "host/profile/profile_file.h"

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::DialogAnswer;
using host::emu::DialogRequest;
using host::emu::Effect;
using host::emu::Host;
using host::emu::Mode;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using host::emu::WindowKind;

namespace {
struct SessionStop {
  std::string message;
};

struct NamedConstant {
  std::string_view name;
  int value;
};
// The menu constants the toolbar knows by name, and those the host announces.
constexpr NamedConstant kMenuConstants[] = {
    {"MenuChangingWork", host::MenuChangingWork},
    {"MenuChangingPriv", host::MenuChangingPriv},
    {"MenuEditUndo", 150},
    {"MenuDesignDuplicate", 7202},
    {"MenuDesignBringFront", 7203},
    {"MenuDesignSendBack", 7204},
    {"MenuAlignLeft", 7205},
    {"MenuAlignRight", 7206},
    {"MenuAlignCenter", 7207},
    {"MenuAlignTop", 7208},
    {"MenuAlignBottom", 7209},
    {"MenuAlignMiddle", 7210},
    {"MenuSizeMinWidth", 7217},
    {"MenuSizeMinHeight", 7218},
    {"MenuSizeMaxWidth", 7220},
    {"MenuSizeMaxHeight", 7221},
    {"MenuSpaceHorz", 7223},
    {"MenuSpaceVert", 7224},
    {"MenuPropertiesZoom25", 7301},
    {"MenuPropertiesZoom50", 7302},
    {"MenuPropertiesZoom100", 7303},
    {"MenuPropertiesZoom200", 7304},
    {"MenuPropertiesZoom400", 7305},
    {"MenuPropertiesHorizontalRuler", 7309},
    {"MenuPropertiesVerticalRuler", 7310},
    {"MenuPropertiesDesigner", 7329},
    {"MenuFormPageNext", 7453},
    {"MenuFormPagePrevious", 7454},
};

// The effect kinds that wait in queues for expectations.
const std::set<std::string> kQueuedKinds = {"sent",   "dialog",      "wrote",   "write-failed",
                                            "opened", "open-failed", "launched"};

// Design objects of the kinds a session can put into a design window.
struct NamedKind {
  std::string_view name;
  host::ObjectKind kind;
};
constexpr NamedKind kDesignKinds[] = {
    {"box", host::ObjectKind::Box},       {"field", host::ObjectKind::Field}, {"text", host::ObjectKind::Text},
    {"button", host::ObjectKind::Button}, {"line", host::ObjectKind::Line},   {"graphic", host::ObjectKind::Graphic},
};

constexpr long kLongestWait = 2147483647;

// The toolbar's timers, by the objects a session names them by.
constexpr std::string_view kToolbarTimers[] = {"VANTORIX", "ZoomButton"};

std::string effectSummary(const Effect& e) { return formatText(e).substr(9); }

// Figures as an expectation prints them: "3689 40".
std::string figures(const std::vector<std::int32_t>& v) {
  std::string out;
  for (auto n : v) {
    if (!out.empty()) out += ' ';
    out += std::to_string(n);
  }
  return out;
}
}  // namespace

Session::Session(std::string fileName, SessionOptions options)
    : fileName_(std::move(fileName)), options_(std::move(options)) {
  if (!options_.out) options_.out = &std::cout;
  if (!options_.err) options_.err = &std::cerr;
}

Session::~Session() {
  host_.reset();
  if (removeRoot_) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

void Session::stop(const std::string& message) const { throw SessionStop{message}; }

void Session::fail(const std::string& expected, const std::string& got) {
  ++failures_;
  *options_.err << printable(fileName_ + ":" + std::to_string(current_) + ": expected " + expected + ", got " + got)
                << "\n";
}

void Session::setUpWorld() {
  std::error_code ec;
  if (options_.root) {
    root_ = *options_.root;
    std::error_code made;
    fs::create_directories(root_, made);
    if (!fs::is_directory(root_, ec))
      stop("drive C: cannot lie in " + root_.string() + ": " + (fs::exists(root_, ec) ? "it is a file" : reasonOf(made)));
  } else {
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) stop("cannot make a temporary folder for drive C (" + reasonOf(ec) + ")");
    std::string tmpl = (tmp / "vantorix-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
      stop(std::string("cannot make a temporary folder for drive C (") + std::strerror(errno) + ")");
    root_ = tmpl;
    removeRoot_ = !options_.keep;
  }
  host_ = std::make_unique<Host>();
  host_->setInput(this);
  auto& world = host_->world();
  world.mapDrive('C', root_);
  for (std::string dir : {"C:\\WINDOWS", "C:\\VANTORIX"})
    if (std::string why = makeFolders(world, dir); !why.empty()) stop("cannot make the folder " + dir + ": " + why);
  // The add-on's files go in as the installer puts them; a link planted in --root that leads out
  // of the drive is not written through.
  if (!options_.addonDir.empty())
    for (fs::directory_iterator it(options_.addonDir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string name = it->path().filename().string(), to = "C:\\VANTORIX\\";
      to += name;
      fs::path real;
      std::string why = readyToWrite(world, to, real);
      if (why.empty() && !fs::copy_file(it->path(), real, fs::copy_options::overwrite_existing, ec)) why = reasonOf(ec);
      if (!why.empty()) stop("cannot copy the add-on's " + name + " to " + to + ": " + why);
    }
  world.setAlias("VTB", "C:\\VANTORIX");
  if (!options_.writeViewer.empty()) host_->setProgram("write", options_.writeViewer);
  host_->recorder().setQueuedKinds(kQueuedKinds);
  transcript_ = std::make_unique<Transcript>(*options_.out, options_.format);
  host_->recorder().addSink([this](const Effect& e) {
    if (e.kind == "window" && e.str("title") == toolbarTitle_) {
      bool open = e.str("state") == "open";
      if (open) timersRecorded_.clear();
      toolbarShown_ = open;
      Effect t{e.t, "toolbar", {{"state", open ? std::string("open") : std::string("closed")}}};
      transcript_->print(t);
      return;
    }
    if (e.kind == "timer" && toolbarShown_)
      timersRecorded_[host::emu::upper(e.str("object"))] = e.str("state") == "started";
    transcript_->print(e);
  });
}

int Session::run(std::string_view text) {
  std::string error;
  lines_ = parseSession(fileName_, text, error);
  if (!error.empty()) {
    *options_.err << printable(error) << "\n";
    return kNotPlayed;
  }
  // Every error names a line; one in setting up the world names the session's first.
  auto stopped = [&](int line, const std::string& message) {
    *options_.err << printable(fileName_ + ":" + std::to_string(line) + ": " + message) << "\n";
    return kNotPlayed;
  };
  int first = lines_.empty() ? 1 : lines_.front().number;
  try {
    setUpWorld();
  } catch (const SessionStop& s) {
    return stopped(first, "cannot set up the world: " + s.message);
  } catch (const std::exception& e) {
    return stopped(first, std::string("cannot set up the world: ") + e.what());
  }
  try {
    while (step()) {
    }
    current_ = lines_.empty() ? 0 : lines_.back().number;
    if (options_.closeAtEnd) host_->closeAll();
  } catch (const SessionStop& s) {
    return stopped(current_, s.message);
  } catch (const host::emu::InputEnded& e) {
    return stopped(current_, e.what);
  } catch (const host::HostError& e) {
    return stopped(current_, e.what());
  } catch (const fs::filesystem_error& e) {
    // Its text holds the machine's real paths; a person is told the kind of failure.
    return stopped(current_, "a file operation failed: " + reasonOf(e.code()));
  }
  for (const auto& [kind, queue] : answers_)
    for (const auto& q : queue) {
      ++failures_;
      *options_.err << printable(fileName_) << ":" << q.line << ": an answer for a " << kind << " was never asked for\n";
    }
  options_.out->flush();
  return failures_ ? kFailed : kPassed;
}

bool Session::buildsTheWorld(const SessionLine& line) {
  static const std::set<std::string> kWorld = {"alias",  "unalias", "file",   "delete", "app-window",   "form",
                                               "report", "window",  "object", "select", "menu",         "compile-info",
                                               "fail-write"};
  return kWorld.count(line.words[0].text) > 0;
}

bool Session::prepare(std::string_view text, std::string& error) {
  lines_ = parseSession(fileName_, text, error);
  if (!error.empty()) {
    error = printable(error);
    return false;
  }
  try {
    setUpWorld();
    while (next_ < lines_.size() && buildsTheWorld(lines_[next_])) step();
  } catch (const SessionStop& s) {
    int line = current_ ? current_ : lines_.empty() ? 1 : lines_.front().number;
    error = printable(fileName_ + ":" + std::to_string(line) + ": " + s.message);
    return false;
  } catch (const fs::filesystem_error& e) {
    error = printable(fileName_ + ":" + std::to_string(current_) + ": a file operation failed: " + reasonOf(e.code()));
    return false;
  } catch (const std::exception& e) {
    error = printable(fileName_ + ":" + std::to_string(current_) + ": " + e.what());
    return false;
  }
  return true;
}

bool Session::step() {
  if (next_ >= lines_.size()) return false;
  const Line& line = lines_[next_++];
  int saved = current_;
  current_ = line.number;
  execute(line);
  if (options_.afterLine) options_.afterLine(line, *host_);
  current_ = std::max(saved, current_);
  return true;
}

void Session::checkBrowsed(const DialogAnswer& a, const std::string& written) const {
  // A browser offers what is there: the alias (or a drive letter in its place) and the file.
  const auto& alias = a.browser.alias;
  bool drive = alias.size() == 2 && alias[1] == ':' && std::isalpha(static_cast<unsigned char>(alias[0]));
  if (!drive && !host_->world().aliasDir(alias))
    stop("the file browser cannot answer with the alias " + quoteAlways(alias) + written + ": it is not defined");
  std::string file = (drive ? alias : ":" + alias + ":") + a.browser.path + a.file;
  auto real = host_->realPath(file);
  std::error_code ec;
  if (!real || !fs::is_regular_file(*real, ec))
    stop("the file browser cannot answer with " + quoteAlways(file) + written + ": there is no such file");
}

void Session::checkAnswer(const DialogRequest& request, const DialogAnswer& a, int line) const {
  std::string written = line && line != current_ ? " (the answer of line " + std::to_string(line) + ")" : "";
  if (request.kind == "fileBrowser" && !a.cancelled) checkBrowsed(a, written);
  // Any answer a person can give is one of the box's two buttons.
  if (request.kind == "msgQuestion" && a.text != "Yes" && a.text != "No")
    stop("a question box answers Yes or No, not " + quoteAlways(a.text));
  if (request.kind == "popup" && !a.cancelled) {
    bool offered =
        std::any_of(request.items.begin(), request.items.end(), [&](const auto& item) { return item.first == a.text; });
    if (!offered) stop("the popup offers no item " + quoteAlways(a.text));
  }
}

std::optional<DialogAnswer> Session::answerNow(const DialogRequest& request) {
  // Information, stop and error boxes are shown and closed at once.
  if (request.kind == "msgInfo" || request.kind == "msgStop" || request.kind == "errorShow")
    return DialogAnswer{false, "OK", {}, {}};
  auto& q = answers_[request.kind];
  if (q.empty()) return std::nullopt;
  DialogAnswer a = q.front().answer;
  int line = q.front().line;
  q.pop_front();
  checkAnswer(request, a, line);
  return a;
}

void Session::give(const Line& line, const std::string& kind, DialogAnswer a) {
  Window* d = host_->openDialog();
  if (d && d->dialog && d->dialog->request.kind == kind) {
    checkAnswer(d->dialog->request, a);
    host_->answerDialog(a);
    return;
  }
  answers_[kind].push_back({line.number, std::move(a)});
}

void Session::closing(const Window& w) const {
  Window* d = host_->openDialog();
  if (d && d != &w)
    stop("cannot close " + quote(w.name()) + ": the " + d->dialog->request.kind + " dialog blocks it");
}

host::emu::MenuBar& Session::barNamed(const Line& line, std::size_t at) {
  if (line.words.size() > at) return windowNamed(line.words[at].text).bar;
  return host_->shownBar();
}

std::int64_t Session::wholeNumber(const Word& w) const {
  std::int64_t v = 0;
  const char* end = w.text.data() + w.text.size();
  if (w.text.empty() || w.text[0] == '+') stop("\"" + w.text + "\" is not a whole number");
  auto r = std::from_chars(w.text.data(), end, v);
  if (r.ptr != end || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
    stop("\"" + w.text + "\" is not a whole number");
  if (r.ec == std::errc::result_out_of_range) stop("\"" + w.text + "\" is beyond the host's range");
  return v;
}

std::int32_t Session::number(const Word& w) const {
  std::int64_t v = wholeNumber(w);
  // Never wrapped: 4294967296 twips would otherwise become 0.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    stop("\"" + w.text + "\" is beyond the host's range (" + std::to_string(std::numeric_limits<std::int32_t>::min()) +
         " to " + std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
  return static_cast<std::int32_t>(v);
}

Window* Session::toolbarOrNull() const { return toolbarId_ ? host_->window(toolbarId_) : nullptr; }

Window& Session::toolbar() {
  Window* w = toolbarOrNull();
  if (!w) stop("the toolbar is not open");
  return *w;
}

Window& Session::windowNamed(std::string_view title) {
  Window* w = host_->findWindow(title);
  if (!w) stop("no window " + quoteAlways(title) + " is open");
  return *w;
}

Window& Session::designWindow(std::string_view title) {
  Window& w = windowNamed(title);
  if (w.def || w.kind == WindowKind::Dialog) stop(quoteAlways(title) + " is not a design window");
  return w;
}

Session::Target Session::findObject(std::string_view name) {
  // An open dialog's buttons first, then the forms on the screen, topmost first: the about form
  // over the toolbar.
  if (Window* d = host_->openDialog())
    if (Node* n = host_->findObject(*d, name)) return {d, n};
  for (Window* w : host_->desktop().stack())
    if (w->def)
      if (Node* n = host_->findObject(*w, name)) return {w, n};
  stop("no object " + quote(name) + " on the toolbar" + (toolbarOrNull() ? "" : " (the toolbar is not open)"));
}

void Session::pointAt(const Target& t, std::optional<Point> local) {
  std::string what = quote(t.node->callName());
  if (local) {
    Point screen{t.window->pos.x + local->x, t.window->pos.y + local->y};
    Window* top = host_->desktop().windowAt(screen);
    if (top != t.window) stop("cannot point at " + what + ": " + quote(top ? top->name() : "?") + " covers it");
    host_->pointTo(screen);
    return;
  }
  host::emu::Aim aim = host_->aim(*t.window, *t.node);
  if (aim.result == host::emu::Aim::Result::Hidden) stop("cannot point at " + what + ": it is not shown");
  if (aim.result == host::emu::Aim::Result::Covered)
    stop("cannot point at " + what + ": " + quote(aim.cover ? aim.cover->name() : "?") + " covers it");
  host_->pointTo(aim.at);
}

Node& Session::tabPicture(int n) {
  Window& w = toolbar();
  Node* strip = host_->findObject(w, "tab1");
  if (!strip || n < 1 || n > static_cast<int>(strip->children.size())) stop("there is no tab " + std::to_string(n));
  Node& record = *strip->children[n - 1];
  Node* active = record.child("Tab1_Active");
  Node* inactive = record.child("Tab1_Inactive");
  if (active && active->visible) return *active;
  if (!inactive) stop("tab " + std::to_string(n) + " has no picture");
  return *inactive;
}

int Session::selectedTab() {
  Window& w = toolbar();
  Node* strip = host_->findObject(w, "tab1");
  if (!strip) return 0;
  for (std::size_t i = 0; i < strip->children.size(); ++i)
    if (Node* a = strip->children[i]->child("Tab1_Active"); a && a->visible) return static_cast<int>(i) + 1;
  return 0;
}

fs::path Session::hostFile(std::string_view path, bool create) {
  auto real = host_->realPath(path);
  if (!real) stop("cannot use the path " + quote(path) + ": " + host_->world().whyNot(path));
  // A file the session writes: its folders are made, and the write stays inside its drive.
  if (create)
    if (std::string why = readyToWrite(host_->world(), path, *real); !why.empty())
      stop("cannot write " + quote(path) + ": " + why);
  return *real;
}

void Session::execute(const Line& line) {
  const auto& w = line.words;
  const std::string& cmd = w[0].text;
  auto arg = [&](std::size_t i) -> const std::string& { return w[i].text; };
  Host& h = *host_;

  if (cmd == "alias") {
    // A folder already there is only read through (it may be a real forms folder linked in).
    hostFile(arg(2), false);
    if (std::string why = makeFolders(h.world(), arg(2)); !why.empty())
      stop("cannot make the folder " + quote(arg(2)) + ": " + why);
    h.world().setAlias(arg(1), arg(2));
  } else if (cmd == "unalias") {
    if (!h.world().removeAlias(arg(1))) stop("there is no alias " + quote(arg(1)) + " to remove");
  } else if (cmd == "file") {
    auto real = hostFile(arg(1), true);
    std::ofstream out(real, std::ios::binary | std::ios::trunc);
    if (w.size() > 2) out << arg(2);
    if (!out) stop("cannot write " + quote(arg(1)));
  } else if (cmd == "delete") {
    auto real = hostFile(arg(1), false);
    // Removing takes the entry out of its folder: a link there goes, not what it names.
    bool root = h.world().canonical(arg(1))->size() <= 3;
    if (std::string out = h.world().outsideDrive(root ? real : real.parent_path()); !out.empty())
      stop("cannot delete " + quote(arg(1)) + ": " + out);
    std::error_code ec;
    if (!fs::remove(real, ec))
      stop(ec ? "cannot delete " + quote(arg(1)) + ": " + reasonOf(ec) : "there is no file " + quote(arg(1)) + " to delete");
  } else if (cmd == "app-window") {
    h.setAppWindow({static_cast<host::Twips>(number(w[1])), static_cast<host::Twips>(number(w[2])),
                    static_cast<host::Twips>(number(w[3])), static_cast<host::Twips>(number(w[4]))});
  } else if (cmd == "form" || cmd == "report") {
    // Dialogs lie above every other window, so only the top of the stack can hold one of that
    // name; no walk over every window for each form.
    for (Window* top : h.desktop().stack()) {
      if (top->kind != WindowKind::Dialog) break;
      if (top->name() == arg(1)) stop("a dialog is called that");
    }
    h.openWindow(arg(1), cmd == "form" ? WindowKind::Form : WindowKind::Report,
                 arg(2) == "design" ? Mode::Design : Mode::Run);
  } else if (cmd == "window") {
    h.openWindow(arg(1), WindowKind::Other, Mode::Run);
  } else if (cmd == "raise") {
    Window& target = windowNamed(arg(1));
    // Raising is a click on the window: refused while it takes no input.
    if (h.blocked(target))
      h.record("refused", {{"window", target.name()}});
    else
      h.activate(target);
  } else if (cmd == "close-window") {
    Window& target = windowNamed(arg(1));
    closing(target);
    h.closeWindow(target);
  } else if (cmd == "object") {
    Window& dw = designWindow(arg(1));
    // object WINDOW NAME [as KIND] [in CONTAINER] at X Y W H
    std::size_t i = 3;
    host::ObjectKind kind = host::ObjectKind::Box;
    std::string container;
    if (arg(i) == "as") {
      bool known = false;
      for (const auto& k : kDesignKinds)
        if (arg(i + 1) == k.name) {
          kind = k.kind;
          known = true;
        }
      if (!known) stop("a design object is a box, field, text, button, line or graphic, not " + quote(arg(i + 1)));
      i += 2;
    }
    if (arg(i) == "in") {
      container = arg(i + 1);
      i += 2;
    }
    std::size_t at = i + 1;
    try {
      h.addDesignObject(dw, arg(2), container,
                        {static_cast<host::Twips>(number(w[at])), static_cast<host::Twips>(number(w[at + 1])),
                         static_cast<host::Twips>(number(w[at + 2])), static_cast<host::Twips>(number(w[at + 3]))},
                        kind);
    } catch (const host::HostError& e) {
      stop(e.what());
    }
  } else if (cmd == "select") {
    Window& dw = designWindow(arg(1));
    std::vector<std::string> names;
    for (std::size_t i = 2; i < w.size(); ++i) names.push_back(arg(i));
    try {
      h.select(dw, names);
    } catch (const host::HostError& e) {
      stop(e.what());
    }
  } else if (cmd == "click-object" || cmd == "drag-select" || cmd == "drag-object") {
    Window& dw = designWindow(arg(1));
    if (h.blocked(dw)) {
      h.record("refused", {{"window", dw.name()}});
      return;
    }
    auto twips = [&](std::size_t i) { return static_cast<host::Twips>(number(w[i])); };
    try {
      if (cmd == "click-object")
        host::emu::clickObject(h, dw, arg(2), w.size() == 4);
      else if (cmd == "drag-select")
        host::emu::dragSelect(h, dw, {twips(2), twips(3), twips(4), twips(5)});
      else
        host::emu::dragObject(h, dw, arg(2), twips(3), twips(4));
    } catch (const host::HostError& e) {
      stop(e.what());
    }
    h.activate(dw);
  } else if (cmd == "menu") {
    barNamed(line, 3).set(arg(1), arg(2) == "checked");
  } else if (cmd == "compile-info") {
    host::DynArray ci;
    ci.set("CodeSize", static_cast<long long>(number(w[1])));
    ci.set("SymbolTableSize", static_cast<long long>(number(w[2])));
    ci.set("DataSize", static_cast<long long>(number(w[3])));
    h.queueCompileInfo(ci);
  } else if (cmd == "fail-write") {
    h.failNextWrite(arg(1));
  } else if (cmd == "answer") {
    give(line, "msgQuestion", DialogAnswer{false, arg(1), {}, {}});
  } else if (cmd == "type") {
    give(line, "view", DialogAnswer{false, arg(1), {}, {}});
  } else if (cmd == "browse") {
    DialogAnswer a;
    if (w.size() == 2) {
      a.cancelled = true;
    } else {
      a.browser.alias = arg(1);
      a.browser.path = arg(2);
      a.file = arg(3);
      a.browser.fileFilters = arg(4);
    }
    give(line, "fileBrowser", a);
  } else if (cmd == "popup") {
    DialogAnswer a;
    a.cancelled = !w[1].quoted && arg(1) == "dismiss";
    if (!a.cancelled) a.text = arg(1);
    give(line, "popup", a);
  } else if (cmd == "open-toolbar") {
    if (toolbarOrNull()) stop("the toolbar is open already");
    Window* t = h.openForm(":VTB:VANTORIX");
    if (!t) {
      h.dialog({"errorShow", "Error", h.lastError(), {}});
      return;
    }
    toolbarId_ = t->id;
  } else if (cmd == "close-toolbar") {
    closing(toolbar());
    h.closeWindow(toolbar());
  } else if (cmd == "tab" || cmd == "tab-label") {
    int n = static_cast<int>(number(w[1]));
    Node& pic = tabPicture(n);
    Window& tw = toolbar();
    if (cmd == "tab-label") {
      Node* label = pic.child("TabLabel1");
      if (!label) stop("tab " + std::to_string(n) + " has no label");
      pointAt({&tw, label});
    } else {
      // On the picture, left of where the label text stands.
      auto vis = host::emu::visibleRect(pic, {0, 0, tw.pos.w, tw.pos.h});
      if (vis.empty()) stop("cannot point at tab " + std::to_string(n) + ": it is not shown");
      Node* label = pic.child("TabLabel1");
      host::Twips labelX = label ? host::emu::absoluteRect(*label).x : vis.x + vis.w;
      host::Twips x = vis.x + std::max<host::Twips>(1, (labelX - vis.x) / 2);
      pointAt({&tw, &pic}, Point{x, vis.y + vis.h / 2});
    }
    h.press();
  } else if (cmd == "hover") {
    pointAt(findObject(arg(1)));
  } else if (cmd == "leave") {
    h.pointerLeave();
  } else if (cmd == "press") {
    pointAt(findObject(arg(1)));
    h.press();
  } else if (cmd == "right-click") {
    pointAt(findObject(arg(1)));
    h.rightDown();
  } else if (cmd == "host-menu") {
    int action = 0;
    bool named = false;
    for (const auto& c : kMenuConstants)
      if (host::emu::equalsNoCase(c.name, arg(1))) {
        action = c.value;
        named = true;
      }
    if (!named) action = static_cast<int>(number(w[1]));
    h.announce(toolbar(), action);
  } else if (cmd == "wait") {
    std::int64_t ms = wholeNumber(w[1]);
    if (ms < 0) stop("time does not run backwards");
    if (ms > kLongestWait) stop("a wait is at most " + std::to_string(kLongestWait) + " ms");
    h.advance(ms);
  } else if (cmd == "snapshot") {
    // snapshot FILE [WINDOW [SCALE]]: the toolbar unless another window is named.
    const Window& target =
        w.size() > 2 && !host::emu::equalsNoCase(arg(2), toolbarTitle_) ? windowNamed(arg(2)) : toolbar();
    DrawOptions options;
    if (w.size() > 3) options.scale = static_cast<int>(number(w[3]));
    if (options.scale < 1 || options.scale > 16) stop("a snapshot's scale is 1 to 16");
    // A host path ("C:\\SHOTS\\TAB2.PNG") lands in the run's world; any other path is the
    // person's own, relative to where vantorix runs.
    fs::path out = arg(1);
    auto inWorld = arg(1).find(':') != std::string::npos ? host_->world().canonical(arg(1)) : std::nullopt;
    if (inWorld) {
      out = hostFile(arg(1), true);
    } else if (options_.confine) {
      // Taken from the run's folder, and never out of it.
      fs::path rel = out.lexically_normal();
      if (rel.is_absolute() || rel.empty() || *rel.begin() == "..")
        stop("cannot write " + quote(arg(1)) + ": real paths stay inside the run's folder");
      out = root_ / rel;
      if (std::string why = h.world().outsideDrive(out); !why.empty()) stop("cannot write " + quote(arg(1)) + ": " + why);
    }
    std::string error;
    if (!drawWindow(target, out, options, error)) {
      // The host speaks of its own paths, not of the folder behind drive C:.
      if (auto at = error.find(out.string()); inWorld && at != std::string::npos)
        error.replace(at, out.string().size(), *inWorld);
      stop("cannot draw " + quote(target.name()) + ": " + error);
    }
  } else if (cmd == "expect") {
    expect(line);
  }
}

void Session::expect(const Line& line) {
  const auto& w = line.words;
  const std::string& what = w[1].text;
  auto arg = [&](std::size_t i) -> const std::string& { return w[i].text; };
  Host& h = *host_;
  auto q = [](std::string_view s) { return quoteAlways(s); };

  if (what == "status") {
    Window& t = toolbar();
    Node* bar = h.findObject(t, "StatusBar");
    std::string got = bar ? bar->text : std::string();
    if (got != arg(2)) fail("status " + q(arg(2)), q(got));
  } else if (what == "tab") {
    int got = selectedTab();
    std::int32_t want = number(w[2]);
    if (got != want) fail("tab " + std::to_string(want), "tab " + std::to_string(got));
  } else if (what == "visible" || what == "hidden") {
    // Shown as a person sees it: the object and every container it lies in.
    Target t = findObject(arg(2));
    bool shown = host::emu::shownWithContainers(*t.node);
    if (shown != (what == "visible")) fail(quote(arg(2)) + " " + what, shown ? "visible" : "hidden");
  } else if (what == "at") {
    Target t = findObject(arg(2));
    std::vector<std::int32_t> want{number(w[3]), number(w[4])};
    std::vector<std::int32_t> got{t.node->r.x, t.node->r.y};
    if (want != got) fail(quote(arg(2)) + " at " + figures(want), figures(got));
  } else if (what == "dock") {
    Window& t = toolbar();
    std::vector<std::int32_t> want{number(w[2]), number(w[3]), number(w[4]), number(w[5])};
    std::vector<std::int32_t> got{t.pos.x, t.pos.y, t.pos.w, t.pos.h};
    if (want != got) fail("dock " + figures(want), "dock " + figures(got));
  } else if (what == "caption") {
    Target t = findObject(arg(2));
    std::string got = t.node->text;
    if (t.node->kind == host::ObjectKind::Button && !t.node->children.empty() &&
        t.node->children.front()->kind == host::ObjectKind::Text)
      got = t.node->children.front()->text;
    if (got != arg(3)) fail("caption " + q(arg(3)), q(got));
  } else if (what == "color") {
    Target t = findObject(arg(2));
    Node* label =
        t.node->kind == host::ObjectKind::Button && !t.node->children.empty() ? t.node->children.front().get() : t.node;
    std::string got = host::colorName(label->look.color);
    if (got != arg(3)) fail("color " + arg(3), got);
  } else if (what == "timer") {
    bool want = arg(3) == "running";
    if (arg(3) != "running" && arg(3) != "stopped") stop("a timer is \"running\" or \"stopped\"");
    if (std::none_of(std::begin(kToolbarTimers), std::end(kToolbarTimers),
                     [&](std::string_view t) { return host::emu::equalsNoCase(t, arg(2)); }))
      stop("the toolbar has no timer " + quote(arg(2)) + ": its timers are VANTORIX (docking) and ZoomButton (zoom)");
    bool got = false;
    if (Window* t = toolbarOrNull()) {
      Node* n = host::emu::equalsNoCase(arg(2), toolbarTitle_) ? t->form.get() : h.findObject(*t, arg(2));
      if (!n) stop("no object " + quote(arg(2)) + " on the toolbar");
      got = h.timerRunning(t->id, n->id);
    } else if (auto it = timersRecorded_.find(host::emu::upper(arg(2))); it != timersRecorded_.end()) {
      got = it->second;  // as the toolbar left it when it closed
    }
    if (got != want) fail("timer " + arg(2) + " " + arg(3), got ? "running" : "stopped");
  } else if (what == "toolbar") {
    bool want = arg(2) == "open";
    if (arg(2) != "open" && arg(2) != "closed") stop("the toolbar is \"open\" or \"closed\"");
    bool got = toolbarOrNull() != nullptr;
    if (got != want) fail("toolbar " + arg(2), got ? "open" : "closed");
  } else if (what == "window") {
    if (arg(3) != "open" && arg(3) != "closed") stop("a window is \"open\" or \"closed\"");
    bool got = h.findWindow(arg(2)) != nullptr;
    if (got != (arg(3) == "open")) fail("window " + q(arg(2)) + " " + arg(3), got ? "open" : "closed");
  } else if (what == "position") {
    Window& dw = designWindow(arg(2));
    Node* n = h.findObject(dw, arg(3));
    if (!n) stop("no object " + quote(arg(3)) + " in " + q(arg(2)));
    std::vector<std::int32_t> want{number(w[4]), number(w[5]), number(w[6]), number(w[7])};
    std::vector<std::int32_t> got{n->r.x, n->r.y, n->r.w, n->r.h};
    if (want != got) fail("position " + figures(want), figures(got));
  } else if (what == "profile" || what == "no-profile") {
    auto real = h.realPath(h.profilePath("VANTORIX.INI"));
    std::error_code ec;
    bool exists = real && fs::exists(*real, ec);
    if (what == "no-profile") {
      if (exists) fail("no VANTORIX.INI", "one in " + h.windowsDirectory());
      return;
    }
    std::string contents;
    if (exists) {
      std::ifstream in(*real, std::ios::binary);
      contents.assign(std::istreambuf_iterator<char>(in), {});
    }
    bool present = host::profile::hasProfileKey(contents, "Tools", arg(2));
    std::string got = present ? host::profile::readProfileStringFrom(contents, "Tools", arg(2)) : std::string();
    if (!w[3].quoted && arg(3) == "absent") {
      if (present) fail(arg(2) + " absent", arg(2) + "=" + q(got));
    } else if (!present || got != arg(3)) {
      fail(arg(2) + "=" + q(arg(3)), present ? arg(2) + "=" + q(got) : arg(2) + " absent");
    }
  } else if (what == "active") {
    Window* a = h.activeWindow();
    std::string got = a ? a->name() : std::string("none");
    if (got != arg(2)) fail("active " + q(arg(2)), a ? q(got) : got);
  } else if (what == "menu") {
    if (arg(3) != "checked" && arg(3) != "unchecked") stop("a menu choice is \"checked\" or \"unchecked\"");
    bool got = barNamed(line, 4).checked(arg(2));
    if (got != (arg(3) == "checked")) fail("menu " + q(arg(2)) + " " + arg(3), got ? "checked" : "unchecked");
  } else if (what == "pointer") {
    std::string got(host::emu::mouseShapeName(h.pointerShape()));
    if (got != arg(2)) fail("pointer " + arg(2), got);
  } else if (what == "none") {
    if (!kQueuedKinds.count(arg(2))) stop("effects of the kind " + quote(arg(2)) + " are not queued");
    auto& queue = h.recorder().queue(arg(2));
    if (!queue.empty()) fail("no " + arg(2) + " effect", effectSummary(queue.front()));
  } else {
    // Effects queued by kind: each expectation takes the oldest of its kind.
    auto& queue = h.recorder().queue(what);
    std::string want;
    std::function<bool(const Effect&)> matches;
    if (what == "sent") {
      std::string target = arg(5);
      if (arg(2) == "menu") {
        std::int32_t menu = number(w[3]);
        want = "sent menu " + std::to_string(menu) + " to " + quote(target);
        matches = [menu, target](const Effect& e) {
          return e.find("menu") && e.num("menu") == menu && e.str("target") == target;
        };
      } else {
        want = "sent keys " + q(arg(3)) + " to " + quote(target);
        matches = [&, target](const Effect& e) {
          return e.find("keys") && e.str("keys") == arg(3) && e.str("target") == target;
        };
      }
    } else if (what == "dialog") {
      want = "dialog " + arg(2) + " " + q(arg(3)) + " " + q(arg(4));
      auto star = [](const Word& word) { return !word.quoted && word.text == "*"; };
      matches = [&, star](const Effect& e) {
        return e.str("dialog") == arg(2) && (star(w[3]) || e.str("title") == arg(3)) &&
               (star(w[4]) || e.str("text") == arg(4));
      };
    } else if (what == "wrote" || what == "write-failed") {
      want = what + " " + arg(2) + "=" + q(arg(3));
      matches = [&](const Effect& e) {
        return e.str("section") == "Tools" && host::emu::equalsNoCase(e.str("key"), arg(2)) && e.str("value") == arg(3);
      };
    } else if (what == "opened" || what == "open-failed") {
      want = what + " " + arg(2) + " " + q(arg(3));
      matches = [&](const Effect& e) { return e.str("what") == arg(2) && e.str("path") == arg(3); };
    } else if (what == "launched") {
      want = "launched " + arg(2) + " " + q(arg(3));
      matches = [&](const Effect& e) {
        auto v = e.find("args");
        auto a = v ? std::get_if<std::vector<std::string>>(v) : nullptr;
        return e.str("program") == arg(2) && a && a->size() == 1 && (*a)[0] == arg(3);
      };
    }
    if (queue.empty()) {
      fail(want, "no " + what + " effect");
      return;
    }
    Effect got = queue.front();
    queue.pop_front();
    if (!matches(got)) fail(want, effectSummary(got));
  }
}

}  // namespace vantorix::app
