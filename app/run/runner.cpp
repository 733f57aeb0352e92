// The runner: the world, the lines in order, the answers waiting for dialogs.
#include <fcntl.h>

#include "app/run/clone_file.h"
#include "app/run/runner_shared.h"

namespace vantorix::app {

Session::Session(std::string fileName, SessionOptions options)
    : fileName_(std::move(fileName)), options_(std::move(options)) {
  if (!options_.out) options_.out = &std::cout;
  if (!options_.err) options_.err = &std::cerr;
}

// The question about running programs needs a live host, so it comes first. host_ may still be
// null here, when the session failed to parse or its drive folder could not be made.
Session::~Session() {
  // A viewer started from the run may still be reading its document: the drive stays for it.
  if (removeRoot_ && host_ && host_->programsRunning() > 0) {
    removeRoot_ = false;
    *options_.err << "vantorix: the run's drive C: stays at " << printable(root_.string())
                  << ", where a program the run started still reads its files\n";
  }
  // The host goes before its drive folder is removed, so nothing in it still works on files that
  // are being deleted. It also holds this session as its loop's input, so it must not outlive it.
  host_.reset();
  if (removeRoot_) {
    // With an error code, remove_all reports a failed deletion instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

// Does not return: callers use a pointer or index right after the test that leads here. The
// exception ends in run, prepare or play, which decide how the line is named, so the message
// itself carries no line number.
void Session::stop(const std::string& message) const { throw SessionStop{host::emu::fromHostText(message)}; }

// Unlike stop, this lets the session go on. Both counters rise, but they serve different ends:
// failures_ decides the result of run, while expectationFailures_ feeds the summary.
void Session::fail(const std::string& expected, const std::string& got) {
  ++failures_;
  ++expectationFailures_;
  *options_.err << printable(fileName_ + ":" + std::to_string(current_) + ": expected " +
                             host::emu::fromHostText(expected) + ", got " + host::emu::fromHostText(got))
                << "\n";
}

// Builds the world in a fixed order: the drive's folder, the host, drive C:, the folders on it,
// the add-on's files, the alias, and last the transcript with its sink. Each step uses what the
// ones before it made. Any failure leaves through stop.
void Session::setUpWorld() {
  std::error_code ec;
  if (options_.root) {
    // A root named in the options may exist already and is never marked for removal. The error of
    // making it is held in its own variable, because the is_directory and exists calls overwrite
    // ec before the message is put together.
    root_ = *options_.root;
    std::error_code made;
    fs::create_directories(root_, made);
    if (!fs::is_directory(root_, ec))
      stop("drive C: cannot lie in " + root_.string() + ": " +
           (fs::exists(root_, ec) ? "it is a file" : reasonOf(made)));
  } else {
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) stop("cannot make a temporary folder for drive C (" + reasonOf(ec) + ")");
    std::string tmpl = (tmp / "vantorix-XXXXXX").string();
    // mkdtemp makes the folder and writes its real name over the XXXXXX in tmpl, so root_ must be
    // taken from tmpl after the call.
    if (!mkdtemp(tmpl.data()))
      stop(std::string("cannot make a temporary folder for drive C (") + std::strerror(errno) + ")");
    root_ = tmpl;
    // Set after the folder exists, so the destructor removes only a folder made here, and not when
    // the options ask to keep it.
    removeRoot_ = !options_.keep;
  }
  host_ = std::make_unique<Host>();
  host_->loop().setInput(this);
  auto& world = host_->world();
  world.mapDrive('C', root_);
  for (std::string dir : {"C:\\WINDOWS", "C:\\VANTORIX"})
    if (std::string why = makeFolders(world, dir); !why.empty()) stop("cannot make the folder " + dir + ": " + why);
  // The add-on's files go in as the installer puts them; a link planted in --root that leads out
  // of the drive is not written through.
  if (!options_.addonDir.empty())
    for (fs::directory_iterator it(options_.addonDir, ec), end; !ec && it != end; it.increment(ec)) {
      // The iterator does not go down into subfolders, and they are skipped here, so just the
      // plain files directly in the add-on's folder are copied.
      if (!it->is_regular_file(ec)) continue;
      std::string name = it->path().filename().string(), to = "C:\\VANTORIX\\";
      to += name;
      // Opened beneath the drive's folder, as every write into the world is; a reflink where the
      // file system has them.
      fs::path real;
      // Each step runs only if those before it left why empty: the place is made ready, then
      // opened for writing, then filled through the descriptor. The first reason found is the one
      // reported.
      std::string why = readyToWrite(world, to, real);
      if (why.empty()) {
        int out = openInDrive(world, to, O_WRONLY | O_CREAT | O_TRUNC, why);
        if (out >= 0) why = cloneFileInto(it->path(), out);
      }
      if (!why.empty()) stop("cannot copy the add-on's " + name + " to " + to + ": " + why);
    }
  world.setAlias("VTB", "C:\\VANTORIX");
  if (!options_.writeViewer.empty()) host_->setProgram("write", options_.writeViewer);
  host_->recorder().setQueuedKinds(kQueuedKinds);
  // Made before the sink is added, since the sink prints through transcript_ without testing it.
  transcript_ = std::make_unique<Transcript>(*options_.out, options_.format);
  // Sees each effect the recorder passes on. A window effect with the toolbar's title is printed
  // as a Toolbar effect in its place, hence the early return. Opening also clears timersRecorded_,
  // so no timer state from an earlier toolbar is carried over.
  host_->recorder().addSink([this](const Effect& e) {
    if (auto w = e.as<host::emu::effect::Window>(); w && w->title == toolbarTitle_) {
      bool open = w->state == "open";
      if (open) timersRecorded_.clear();
      toolbarShown_ = open;
      transcript_->print(Effect{e.t, host::emu::effect::Toolbar{.state = open ? "open" : "closed"}});
      return;
    }
    // Keeps the latest state of each timer while the toolbar is shown: true for "started", false
    // for any other state. The upper-case key makes names that differ only in case share one
    // entry. The effect is still printed below.
    if (auto timer = e.as<host::emu::effect::Timer>(); timer && toolbarShown_)
      timersRecorded_[host::emu::upper(timer->object)] = timer->state == "started";
    transcript_->print(e);
  });
}

// Plays a whole session and returns kNotPlayed if it cannot be parsed, set up or played to its
// end, kFailed if it ended with failures, else kPassed. A stop returns at once, so neither unused
// answers nor a summary are reported then.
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
  // While the world is set up no line has been played and current_ names none, so the first line's
  // number is used, or 1 for an empty session.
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
    // What goes wrong from here on, such as a button still held or a window that fails to close,
    // is reported against the last line.
    current_ = lines_.empty() ? 0 : lines_.back().number;
    if (host_->pointer().leftHeld()) stop("the session ends with the left button held: \"release\" it");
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
  // In the order they were written.
  std::vector<std::pair<int, DialogKind>> unused;
  // The index into answers_ is the dialog kind as a number, the same mapping give and answerNow
  // use. The line comes first in the pair, so the sort restores the order of the session across
  // the kinds.
  for (std::size_t k = 0; k < answers_.size(); ++k)
    for (const auto& q : answers_[k]) unused.emplace_back(q.line, static_cast<DialogKind>(k));
  std::sort(unused.begin(), unused.end());
  for (const auto& [at, kind] : unused) {
    // A leftover answer fails the run without counting as a failed expectation. With three
    // expectations held and one answer unused, the summary speaks of no failure, yet the result is
    // kFailed.
    ++failures_;
    *options_.err << printable(fileName_) << ":" << at << ": an answer for a " << host::emu::kindName(kind)
                  << " was never asked for\n";
  }
  // These notes wait until the session has played through, so a run that stops early lists no
  // drawings or snapshots.
  for (const auto& golden : drawingsWritten_)
    transcript_->note("drawing", "drawing written: " + golden, "\"path\":" + jsonString(golden));
  for (const auto& shot : snapshots_)
    transcript_->note("snapshot", "snapshot written: " + shot, "\"path\":" + jsonString(shot));
  std::string summary = expectationFailures_ == 0
                            ? counted(expectations_, "expectation held", "expectations held")
                            : std::to_string(expectationFailures_) + " of " +
                                  counted(expectations_, "expectation failed", "expectations failed");
  transcript_->note(
      "summary", summary,
      "\"expectations\":" + std::to_string(expectations_) + ",\"failed\":" + std::to_string(expectationFailures_));
  options_.out->flush();
  return failures_ ? kFailed : kPassed;
}

// Tells the lines that prepare the world from those that act in it, by the world flag of the
// command's table row. prepare uses it to find where to halt, echoAndExecute to leave such lines
// out of the transcript's actions. An unknown command gives false.
bool Session::buildsTheWorld(const SessionLine& line) {
  if (line.words.empty()) return true;  // a comment ends nothing
  const Command* c = findCommand(sessionCommands(), line.words[0].text);
  return c && c->world;
}

// Sets up the world and plays the leading lines that build it, halting before the first other
// line. next_ is left on that line, so a later step goes on from there. On failure error holds
// printable text that names the file and the line.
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
    // current_ is still 0 if setUpWorld stopped before any line was played, and then the first
    // line's number stands in.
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

// Returns false when no line is left. next_ moves on before the line is played, so a line that
// throws is not played again by the next call. Comment lines become headings and empty ones pass
// silently; both count as a step.
bool Session::step() {
  if (next_ >= lines_.size()) return false;
  const Line& line = lines_[next_++];
  if (line.words.empty()) {
    if (!line.comment.empty()) transcript_->heading(line.comment);
    return true;
  }
  echoAndExecute(line);
  return true;
}

// Runs one parsed line for both step and play. If the line throws, current_ stays on it, which is
// how run and prepare know the line to name.
void Session::echoAndExecute(const Line& line) {
  int saved = current_;
  current_ = line.number;
  // What the person does is echoed before what it causes.
  const std::string& cmd = line.words[0].text;
  if (cmd == "expect") {
    // Counted before it is played, so an expectation that stops the session is in the total too.
    // Expectations are not echoed as actions.
    ++expectations_;
  } else if (!buildsTheWorld(line)) {
    // Words that were quoted in the session keep their quotes in the echo, and the others get them
    // where quote finds it necessary.
    std::string text;
    for (const auto& w : line.words)
      text += (text.empty() ? "" : " ") + (w.quoted ? quoteAlways(w.text) : quote(w.text));
    transcript_->action(host_->loop().now(), line.number, text);
  }
  execute(line);
  if (options_.afterLine) options_.afterLine(line, *host_);
  current_ = std::max(saved, current_);
}

void Session::echo(const std::string& text) { transcript_->action(host_->loop().now(), current_, text); }

// Plays a single line given as text, under a number the caller chooses. A line the session objects
// to comes back as Refused, an error of the host or the file system as HostFailed, so the caller
// can carry on after either.
Session::Played Session::play(std::string_view text, int number) {
  using R = Played::Result;
  std::string error;
  std::vector<Line> parsed = parseSession(fileName_, text, error);
  if (!error.empty()) {
    // The parser names the file and the line: the caller names the line its own way.
    const std::string where = fileName_ + ":";
    // Cuts "FILE:N: " off the front. With the file "a.ses", the error "a.ses:1: bad word" becomes
    // "bad word". The search starts behind the file name, so a name that itself holds ": " does
    // not end the cut too early.
    if (error.rfind(where, 0) == 0)
      if (auto colon = error.find(": ", where.size()); colon != std::string::npos) error.erase(0, colon + 2);
    return {R::Refused, error};
  }
  // Comments and blank lines do not count, so a command below a comment is accepted. Text with no
  // command at all is refused just as two commands are.
  std::erase_if(parsed, [](const Line& l) { return l.words.empty(); });
  if (parsed.size() != 1) return {R::Refused, "one line at a time"};
  Line line = std::move(parsed.front());
  line.number = number;
  try {
    echoAndExecute(line);
  } catch (const SessionStop& s) {
    return {R::Refused, s.message};
  } catch (const host::HostError& e) {
    return {R::HostFailed, e.what()};
  } catch (const fs::filesystem_error& e) {
    return {R::HostFailed, "a file operation failed: " + reasonOf(e.code())};
  }
  return {};
}

void Session::execute(const Line& line) {
  // The parser let through only lines of the table.
  (this->*findCommand(sessionCommands(), line.words[0].text)->play)(line);
}

void Session::checkBrowsed(const DialogAnswer& a, const std::string& written) const {
  // A browser offers what is there: the alias (or a drive letter in its place) and the file.
  const auto& alias = a.browser.alias;
  // Exactly a letter and a colon, as in "C:"; anything else is looked up as an alias.
  bool drive = alias.size() == 2 && alias[1] == ':' && std::isalpha(static_cast<unsigned char>(alias[0]));
  if (!drive && !host_->world().aliasDir(alias))
    stop("the file browser cannot answer with the alias " + quoteHostAlways(alias) + written + ": it is not defined");
  // The parts are joined with no separator added, so the path must bring its own. Alias "VTB" with
  // an empty path and "A.TXT" gives ":VTB:A.TXT"; "C:" with "\DATA\" gives "C:\DATA\A.TXT".
  std::string file = (drive ? alias : ":" + alias + ":") + a.browser.path + a.file;
  auto real = host_->world().resolve(file);
  std::error_code ec;
  if (!real || !fs::is_regular_file(*real, ec))
    stop("the file browser cannot answer with " + quoteHostAlways(file) + written + ": there is no such file");
}

// Stops if a person could not have given this answer to this dialog. The line is that of a queued
// answer; 0 marks one given to a dialog already open. Kinds without a test here, such as View,
// take any text, and a cancelled browser or popup is not checked.
void Session::checkAnswer(const DialogRequest& request, const DialogAnswer& a, int line) const {
  std::string written = line && line != current_ ? " (the answer of line " + std::to_string(line) + ")" : "";
  if (request.kind == DialogKind::FileBrowser && !a.cancelled) checkBrowsed(a, written);
  // Any answer a person can give is one of the box's two buttons.
  if (request.kind == DialogKind::MsgQuestion && a.text != "Yes" && a.text != "No")
    stop("a question box answers Yes or No, not " + quoteHostAlways(a.text));
  if (request.kind == DialogKind::Popup && !a.cancelled) {
    bool offered =
        std::any_of(request.items.begin(), request.items.end(), [&](const auto& item) { return item.first == a.text; });
    if (!offered) {
      std::string items;
      for (const auto& item : request.items) items += (items.empty() ? "" : ", ") + quoteHostAlways(item.first);
      stop("the popup offers no item " + quoteHostAlways(a.text) + "; it offers " + items);
    }
  }
}

// Answers a dialog from the queue of its kind, oldest answer first. An empty result means no
// answer is waiting, and a later line may still supply one through give.
std::optional<DialogAnswer> Session::answerNow(const DialogRequest& request) {
  // Information, stop and error boxes are shown and closed at once, unless they stay.
  if (!dialogsStay_) switch (request.kind) {
      // Once the dialogs command has set dialogsStay_, these three are no longer closed here and
      // go through the queue as the other kinds do.
      case DialogKind::MsgInfo:
      case DialogKind::MsgStop:
      case DialogKind::ErrorShow:
        return DialogAnswer{false, "OK", {}, {}};
      default:
        break;
    }
  auto& q = answers_[static_cast<std::size_t>(request.kind)];
  if (q.empty()) return std::nullopt;
  DialogAnswer a = q.front().answer;
  int line = q.front().line;
  // The answer was copied out first because this destroys the entry. It is taken off before the
  // check, so a refused answer does not wait for the next dialog of its kind.
  q.pop_front();
  checkAnswer(request, a, line);
  return a;
}

// An answer may come before or after its dialog. If the dialog on top is of this kind it is
// answered at once, else the answer is queued with its line number for answerNow, also when a
// dialog of another kind is open.
void Session::give(const Line& line, DialogKind kind, DialogAnswer a) {
  Window* d = host_->desktop().modal();
  if (d && d->dialog && d->dialog->request.kind == kind) {
    // Checked before it is handed over, so a wrong answer stops here with the dialog still open.
    checkAnswer(d->dialog->request, a);
    host_->answerDialog(a);
    return;
  }
  answers_[static_cast<std::size_t>(kind)].push_back({line.number, std::move(a)});
}

// Stops if a modal dialog other than the window itself is open. The dialog may be closed, but
// nothing beneath it.
void Session::closing(const Window& w) const {
  Window* d = host_->desktop().modal();
  if (d && d != &w)
    stop("cannot close " + quoteHost(w.name()) + ": the " + host::emu::kindName(d->dialog->request.kind) +
         " dialog blocks it");
}

// The window is an optional word at position at. The menu command passes 3: with only three words
// the bar now shown is used, with a fourth the bar of the window it names.
host::emu::MenuBar& Session::barNamed(const Line& line, std::size_t at) {
  if (line.words.size() > at) return windowNamed(arg(line, at)).bar;
  return host_->shownBar();
}

std::int64_t Session::wholeNumber(const Word& w) const {
  std::int64_t v = 0;
  const char* end = w.text.data() + w.text.size();
  if (w.text.empty() || w.text[0] == '+') stop("\"" + w.host + "\" is not a whole number");
  // from_chars halts at the first character that is no digit, so "12x" fails the test for the end.
  // A number too long for 64 bits is read to its end and fails on range instead, which gets a
  // message of its own.
  auto r = std::from_chars(w.text.data(), end, v);
  if (r.ptr != end || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
    stop("\"" + w.host + "\" is not a whole number");
  if (r.ec == std::errc::result_out_of_range) stop("\"" + w.host + "\" is beyond the host's range");
  return v;
}

// Narrows to the host's 32 bits: 2147483647 passes, 2147483648 stops the session.
std::int32_t Session::number(const Word& w) const {
  std::int64_t v = wholeNumber(w);
  // Never wrapped: 4294967296 twips would otherwise become 0.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    stop("\"" + w.host + "\" is beyond the host's range (" + std::to_string(std::numeric_limits<std::int32_t>::min()) +
         " to " + std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
  return static_cast<std::int32_t>(v);
}

// An id is kept, not a pointer, so the window is looked up afresh on each call. An id of 0 means
// the toolbar has not been opened.
Window* Session::toolbarOrNull() const { return toolbarId_ ? host_->desktop().window(toolbarId_) : nullptr; }

Window& Session::toolbar() {
  Window* w = toolbarOrNull();
  if (!w) stop("the toolbar is not open");
  return *w;
}

// The desktop's own lookup has the first say; failing that, the first window in stack order whose
// name matches apart from case. The names are gathered along the way for the message, which lists
// the open windows and suggests a near one.
Window& Session::windowNamed(std::string_view title) {
  // A session's own words name windows without regard to case, as they name objects.
  Window* w = host_->desktop().find(title);
  std::vector<std::string> open;
  for (Window* c : host_->desktop().stack()) {
    if (!w && host::emu::equalsNoCase(c->name(), title)) w = c;
    open.push_back(c->name());
  }
  if (!w) {
    std::string listed;
    for (const auto& o : open) listed += (listed.empty() ? "" : ", ") + quoteHostAlways(o);
    stop("no window " + quoteHostAlways(title) + " is open" +
         (open.empty() ? std::string(" (no window is open)") : "; the open windows: " + listed) +
         host::emu::fromHostText(didYouMean(title, open)));
  }
  return *w;
}

// Windows with a def are running forms, so they are refused along with dialogs.
Window& Session::designWindow(std::string_view title) {
  Window& w = windowNamed(title);
  if (w.def || w.kind == WindowKind::Dialog) stop(quoteHostAlways(title) + " is not a design window");
  return w;
}

// For commands that stand for a person's hand on the page. A blocked window is no error: the
// refusal is recorded, null is returned and the caller does nothing more. Commands that use
// designWindow directly skip this test.
Window* Session::designWindowForHand(std::string_view title) {
  Window& dw = designWindow(title);
  if (host_->desktop().blocked(dw)) {
    host_->recorder().record(host::emu::effect::Refused{.window = dw.name()});
    return nullptr;
  }
  return &dw;
}

namespace {
// A button's label or picture child: "label of NAME", "picture of NAME".
struct ChildWord {
  std::string_view prefix;
  bool (*is)(const Node&);
};
// The blank at the end belongs to the prefix, and findObject cuts at the first blank to get
// "label" or "picture" for its message.
constexpr ChildWord kChildWords[] = {
    {"label of ", [](const Node& n) { return n.kind == host::ObjectKind::Text || n.kind == host::ObjectKind::Field; }},
    {"picture of ", [](const Node& n) { return n.kind == host::ObjectKind::Bitmap; }},
};
}  // namespace

// Resolves a name to a window and a node, or stops, so the node in the result is not null. For
// "label of NAME" it first finds NAME by calling itself, then takes the first child of the right
// kind.
Session::Target Session::findObject(std::string_view name) {
  for (const ChildWord& cw : kChildWords)
    if (name.size() > cw.prefix.size() && host::emu::equalsNoCase(name.substr(0, cw.prefix.size()), cw.prefix)) {
      std::string_view owner = name.substr(cw.prefix.size());
      Target t = findObject(owner);
      for (const auto& c : t.node->children)
        if (cw.is(*c)) return {t.window, c.get()};
      stop(quoteHost(owner) + " has no " + std::string(cw.prefix.substr(0, cw.prefix.find(' '))));
    }
  // An open dialog's buttons first, then the forms on the screen, topmost first: the about form
  // over the toolbar.
  if (Window* d = host_->desktop().modal())
    if (Node* n = host_->findObject(*d, name)) return {d, n};
  for (Window* w : host_->desktop().stack())
    if (w->def)
      if (Node* n = host_->findObject(*w, name)) return {w, n};
  stop("no object " + quoteHost(name) + " on the toolbar" + (toolbarOrNull() ? "" : " (the toolbar is not open)") +
       host::emu::fromHostText(didYouMean(name, objectNamesShown())));
}

// Supplies the names findObject compares with a mistyped one, including the "label of" and
// "picture of" forms for buttons that have such a child.
std::vector<std::string> Session::objectNamesShown() const {
  // Every object of the forms on the screen, and the labels and pictures of their buttons.
  std::vector<std::string> names;
  for (Window* w : host_->desktop().stack())
    if (w->def)
      for (const auto& [id, n] : w->nodes) {
        if (n->callName().empty()) continue;
        names.push_back(n->callName());
        if (n->kind != host::ObjectKind::Button) continue;
        for (const ChildWord& cw : kChildWords)
          if (std::any_of(n->children.begin(), n->children.end(), [&](const auto& c) { return cw.is(*c); }))
            names.push_back(std::string(cw.prefix) + n->callName());
      }
  // Several windows can hold the same name, and unique drops only neighbours, so the sort must
  // come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The aim is worked out before the pointer moves, so a hidden or covered target stops the session
// with the pointer where it was.
void Session::pointAt(const Target& t, std::optional<Point> local) { host_->pointer().pointTo(aimFor(t, local)); }

// Tells where a line would point without playing it or moving the pointer. It uses the same
// lookups as the real commands. A line that does not parse, does not point at a named object or
// tab, or would stop gives no point.
std::optional<Point> Session::aimOf(std::string_view text) {
  std::string error;
  std::vector<Line> parsed = parseSession(fileName_, text, error);
  std::erase_if(parsed, [](const Line& l) { return l.words.empty(); });
  if (!error.empty() || parsed.size() != 1) return std::nullopt;
  const Line& line = parsed.front();
  const std::string& cmd = line.words[0].text;
  try {
    if (cmd == "hover" || cmd == "press" || cmd == "right-click") return aimFor(findObject(arg(line, 1)));
    if (cmd == "tab" || cmd == "tab-label") {
      auto [target, local] = tabAim(line);
      return aimFor(target, local);
    }
  } catch (const SessionStop&) {
  }
  return std::nullopt;
}

// With a local point, measured from the window's corner, that very spot must be uncovered: a
// window at 100, 50 and a local 20, 10 give 120, 60. Without one, the pointer looks for a spot on
// the node itself.
Point Session::aimFor(const Target& t, std::optional<Point> local) {
  std::string what = quoteHost(t.node->callName());
  if (local) {
    Point screen{t.window->pos.x + local->x, t.window->pos.y + local->y};
    Window* top = host_->desktop().windowAt(screen);
    if (top != t.window) stop("cannot point at " + what + ": " + quoteHost(top ? top->name() : "?") + " covers it");
    return screen;
  }
  host::emu::Aim aim = host_->pointer().aim(*t.window, *t.node);
  if (aim.result == host::emu::Aim::Result::Hidden) {
    // Say which tab shows it, when a tab box holds it.
    std::string tab;
    // Climbs from the node through its parents looking for "tabBox2" to "tabBox4"; the last
    // character is the tab to name in the hint. The walk does not halt at a match, so the
    // outermost box decides.
    for (const Node* p = t.node; p; p = p->parent)
      if (p->name.size() == 7 && p->name.rfind("tabBox", 0) == 0 && p->name[6] >= '2' && p->name[6] <= '4')
        tab = std::string(1, p->name[6]);
    stop("cannot point at " + what + ": it is not shown" +
         (tab.empty() ? std::string()
                      : " (" + what + " is on tab " + tab + ": select it first with \"tab " + tab + "\")"));
  }
  if (aim.result == host::emu::Aim::Result::Covered)
    stop("cannot point at " + what + ": " + quoteHost(aim.cover ? aim.cover->name() : "?") + " covers it");
  return aim.at;
}

// Tabs count from 1, so tab n is child n - 1. The active picture is returned while it is visible,
// else the inactive one, so the pointer aims at the one on show.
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

// Reads the selection from the same visible flag tabPicture uses. Gives the tab's number from 1,
// or 0 if there is no strip or no active picture is visible, and stops if the toolbar is not open.
int Session::selectedTab() {
  Window& w = toolbar();
  Node* strip = host_->findObject(w, "tab1");
  if (!strip) return 0;
  for (std::size_t i = 0; i < strip->children.size(); ++i)
    if (Node* a = strip->children[i]->child("Tab1_Active"); a && a->visible) return static_cast<int>(i) + 1;
  return 0;
}

// Turns a host path into the real one or stops with the world's reason. Without create nothing is
// made or checked beyond that, so the file need not exist.
fs::path Session::hostFile(std::string_view path, bool create) {
  auto real = host_->world().resolve(path);
  if (!real) stop("cannot use the path " + quote(path) + ": " + host_->world().whyNot(path));
  // A file the session writes: its folders are made, and the write stays inside its drive.
  if (create)
    if (std::string why = readyToWrite(host_->world(), path, *real); !why.empty())
      stop("cannot write " + quote(path) + ": " + why);
  return *real;
}

}  // namespace vantorix::app
