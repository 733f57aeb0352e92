/*
 * Plays a written session against an emulated host and reports where the outcome differs from what
 * the session expects. run() parses the text, builds a drive C and a Host, then calls step() until
 * no line is left; step() echoes a line and execute() hands it to the method its table row names.
 * What the host does comes back as effects: the recorder's sink passes them to the transcript, and
 * the queued kinds wait until an expectation takes them. Answers to dialogs go straight to an open
 * dialog of the right kind or wait in a queue for that kind. Two ways of failing are kept apart:
 * stop() throws and ends the play, while fail() counts, prints and lets the next line run.
 */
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
#include "app/suggest.h"
#include "host/emu/code_page.h"
#include "host/emu/designer.h"
#include "host/profile/profile_file.h"

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::DialogAnswer;
using host::emu::DialogKind;
using host::emu::DialogRequest;
using host::emu::Effect;
using host::emu::EffectKind;
using host::emu::Host;
using host::emu::Mode;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using host::emu::WindowKind;

namespace {
// Thrown to end the play at the current line; run() and prepare() catch it.
struct SessionStop {
  // UTF-8, ready to print. stop() converts host text before it throws, so code whose text is UTF-8
  // already throws SessionStop itself, as playSnapshot does.
  std::string message;
};

// A row of the table playHostMenu searches without regard to case; a word found in no row is read
// as a number there.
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
constexpr EffectKind kQueuedKinds[] = {EffectKind::Sent,        EffectKind::Dialog, EffectKind::Wrote,
                                       EffectKind::WriteFailed, EffectKind::Opened, EffectKind::OpenFailed,
                                       EffectKind::Launched};

// Searches the same array that setUpWorld gives the recorder, so expectNone can refuse a kind that
// no queue collects instead of reporting it as absent.
bool queued(EffectKind k) {
  return std::find(std::begin(kQueuedKinds), std::end(kQueuedKinds), k) != std::end(kQueuedKinds);
}

// Design objects of the kinds a session can put into a design window.
struct NamedKind {
  std::string_view name;
  host::ObjectKind kind;
};
// playObject compares these words exactly, case included. Its error message spells the list out by
// hand, so a new row needs a word there too.
constexpr NamedKind kDesignKinds[] = {
    {"box", host::ObjectKind::Box},       {"field", host::ObjectKind::Field}, {"text", host::ObjectKind::Text},
    {"button", host::ObjectKind::Button}, {"line", host::ObjectKind::Line},   {"graphic", host::ObjectKind::Graphic},
};

// The largest signed 32-bit value, in milliseconds: a little under 25 days of the host's time for
// one wait line.
constexpr long kLongestWait = 2147483647;

// The toolbar's timers, by the objects a session names them by.
constexpr std::string_view kToolbarTimers[] = {"VANTORIX", "ZoomButton"};

// Cuts the first nine characters off the printed line. The cut is by position, so it depends on
// the width of what formatText puts in front, and substr throws std::out_of_range on a line
// shorter than nine.
std::string effectSummary(const Effect& e) { return formatText(e).substr(9); }

// Figures as an expectation prints them: "3689 40".
std::string figures(const std::vector<std::int32_t>& v) {
  std::string out;
  for (auto n : v) {
    // The space goes in front of each figure but the first, so nothing trails and an empty vector
    // gives an empty string.
    if (!out.empty()) out += ' ';
    out += std::to_string(n);
  }
  return out;
}

// The runner works in host text: the words of a line as the host takes them.
const std::string& arg(const SessionLine& line, std::size_t i) { return line.words[i].host; }

// What a person typed as a keyword ("dismiss", "absent", "*") is the word outside quotes.
bool keyword(const Word& w, std::string_view k) { return !w.quoted && w.text == k; }
}  // namespace

// Fills in the standard streams where the options name none. The other methods dereference both
// pointers without a test, and the session does not own the streams.
Session::Session(std::string fileName, SessionOptions options)
    : fileName_(std::move(fileName)), options_(std::move(options)) {
  if (!options_.out) options_.out = &std::cout;
  if (!options_.err) options_.err = &std::cerr;
}

// The host goes first, before the folder behind its drive is removed. The removal uses the
// error_code form because an exception leaving a destructor would end the program; a folder that
// cannot be removed is left without a word.
Session::~Session() {
  host_.reset();
  if (removeRoot_) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

// Takes host text and converts it to UTF-8 here, once. It never returns, which is why callers such
// as findObject can end with it and have no return statement after it.
void Session::stop(const std::string& message) const { throw SessionStop{host::emu::fromHostText(message)}; }

// Records a failed expectation and returns, so the lines after it still run. Both counters go up:
// expectationFailures_ feeds the summary, while failures_ also counts unused answers and decides
// the exit code.
void Session::fail(const std::string& expected, const std::string& got) {
  ++failures_;
  ++expectationFailures_;
  *options_.err << printable(fileName_ + ":" + std::to_string(current_) + ": expected " +
                             host::emu::fromHostText(expected) + ", got " + host::emu::fromHostText(got))
                << "\n";
}

// Builds the world in an order that matters: the real folder, then the host, then drive C mapped
// onto the folder, and after that whatever is written through the drive. The sink comes last
// because it uses the transcript. Any failure stops with a reason, and the callers name a line for
// it.
void Session::setUpWorld() {
  std::error_code ec;
  if (options_.root) {
    root_ = *options_.root;
    std::error_code made;
    // The result is not tested here: the folder may exist already, so is_directory below decides,
    // and this error serves just to explain a refusal.
    fs::create_directories(root_, made);
    if (!fs::is_directory(root_, ec))
      stop("drive C: cannot lie in " + root_.string() + ": " + (fs::exists(root_, ec) ? "it is a file" : reasonOf(made)));
  } else {
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) stop("cannot make a temporary folder for drive C (" + reasonOf(ec) + ")");
    // mkdtemp writes the chosen name over the six X's in place, so the template has to be a
    // writable string and not a literal.
    std::string tmpl = (tmp / "vantorix-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
      stop(std::string("cannot make a temporary folder for drive C (") + std::strerror(errno) + ")");
    root_ = tmpl;
    // Set once the temporary folder exists, and in this branch alone, so the destructor never
    // removes a folder the options named.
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
      // Only the files directly in the folder are copied; subfolders are passed over.
      if (!it->is_regular_file(ec)) continue;
      std::string name = it->path().filename().string(), to = "C:\\VANTORIX\\";
      to += name;
      fs::path real;
      // readyToWrite gives an empty string when the target may be written and puts its real path
      // in real; otherwise the string is the reason, and the copy below is not tried.
      std::string why = readyToWrite(world, to, real);
      // Existing files are overwritten, so a root folder used for an earlier run gets the add-on's
      // present files.
      if (why.empty() && !fs::copy_file(it->path(), real, fs::copy_options::overwrite_existing, ec)) why = reasonOf(ec);
      if (!why.empty()) stop("cannot copy the add-on's " + name + " to " + to + ": " + why);
    }
  // playOpenToolbar opens the form through this alias, so it has to be in place before the first
  // line is played.
  world.setAlias("VTB", "C:\\VANTORIX");
  if (!options_.writeViewer.empty()) host_->setProgram("write", options_.writeViewer);
  // Without this call the expectations would find no effects waiting for them, since they read the
  // recorder's queues and not the transcript.
  host_->recorder().setQueuedKinds(kQueuedKinds);
  transcript_ = std::make_unique<Transcript>(*options_.out, options_.format);
  // Every recorded effect passes through here. A window effect that bears the toolbar's title is
  // printed as a toolbar effect in its place; the others are printed as they are, with timer
  // states noted on the way.
  host_->recorder().addSink([this](const Effect& e) {
    if (e.kind == "window" && e.str("title") == toolbarTitle_) {
      bool open = e.str("state") == "open";
      // Each opening starts with a clean slate, so a timer state from the toolbar's last life is
      // not taken for one of this life.
      if (open) timersRecorded_.clear();
      toolbarShown_ = open;
      Effect t{e.t, "toolbar", {{"state", open ? std::string("open") : std::string("closed")}}};
      transcript_->print(t);
      return;
    }
    // Keys are stored in upper case and expectTimer looks them up the same way. Timer effects are
    // noted only between the toolbar's open and closed effects, and the last state noted outlives
    // the closing.
    if (e.kind == "timer" && toolbarShown_)
      timersRecorded_[host::emu::upper(e.str("object"))] = e.str("state") == "started";
    transcript_->print(e);
  });
}

// Plays the whole text and returns kPassed, kFailed or kNotPlayed. A parse error or a stop returns
// kNotPlayed at once, before unused answers, snapshot notes and the summary are printed.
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
    // Closing the windows belongs to no line of its own, so what goes wrong in it is reported at
    // the session's last line.
    current_ = lines_.empty() ? 0 : lines_.back().number;
    // Kept inside the try, so an exception raised while the windows close is reported like one
    // raised by a line.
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
  // The queue's index is the DialogKind's number, as give() stored it, so the cast back recovers
  // the kind.
  for (std::size_t k = 0; k < answers_.size(); ++k)
    for (const auto& q : answers_[k]) unused.emplace_back(q.line, static_cast<DialogKind>(k));
  // The queues are kept by kind, which loses the written order; pairs compare by line number
  // first, so sorting brings it back.
  std::sort(unused.begin(), unused.end());
  for (const auto& [at, kind] : unused) {
    // Counts as a failure of the run but not of an expectation: with 3 expectations held and one
    // answer left over, the summary says they held and the result is still kFailed.
    ++failures_;
    *options_.err << printable(fileName_) << ":" << at << ": an answer for a " << host::emu::kindName(kind)
                  << " was never asked for\n";
  }
  for (const auto& shot : snapshots_)
    transcript_->note("snapshot", "snapshot written: " + shot, "\"path\":" + jsonString(shot));
  // With 5 expectations and 2 failures the text starts "2 of "; counted() supplies the rest from
  // the total, not from the failures.
  std::string summary = expectationFailures_ == 0
                            ? counted(expectations_, "expectation held", "expectations held")
                            : std::to_string(expectationFailures_) + " of " +
                                  counted(expectations_, "expectation failed", "expectations failed");
  transcript_->note("summary", summary,
                    "\"expectations\":" + std::to_string(expectations_) +
                        ",\"failed\":" + std::to_string(expectationFailures_));
  options_.out->flush();
  return failures_ ? kFailed : kPassed;
}

// True for comment lines and for commands whose table row is marked as world. step() leaves such
// commands out of the transcript, and prepare() plays on for as long as this holds.
bool Session::buildsTheWorld(const SessionLine& line) {
  if (line.words.empty()) return true;  // a comment ends nothing
  const Command* c = findCommand(sessionCommands(), line.words[0].text);
  return c && c->world;
}

// Sets the world up and plays the opening lines that build it, stopping before the first line that
// does anything else. next_ is left on that line, so later calls of step() go on from there.
// Errors come back in the string with false, not on the error stream.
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
    // This handler has to stand before the one for std::exception, its base class, whose what()
    // would show the machine's real paths.
    error = printable(fileName_ + ":" + std::to_string(current_) + ": a file operation failed: " + reasonOf(e.code()));
    return false;
  } catch (const std::exception& e) {
    error = printable(fileName_ + ":" + std::to_string(current_) + ": " + e.what());
    return false;
  }
  return true;
}

// Plays one line and returns false only when none is left. A line that fails an expectation still
// returns true; one that cannot be played leaves by an exception.
bool Session::step() {
  if (next_ >= lines_.size()) return false;
  // next_ moves on before the line runs, so a line that throws is not played again, and a step()
  // called while this one is still running takes the line after it.
  const Line& line = lines_[next_++];
  if (line.words.empty()) {
    // Blank lines and comments end here: they leave current_ alone and do not reach afterLine.
    if (!line.comment.empty()) transcript_->heading(line.comment);
    return true;
  }
  int saved = current_;
  current_ = line.number;
  // What the person does is echoed before what it causes.
  const std::string& cmd = line.words[0].text;
  if (cmd == "expect") {
    // Counted before it is checked, so the total includes an expectation that then fails.
    ++expectations_;
  } else if (!buildsTheWorld(line)) {
    std::string text;
    // The line is put together again from its words, so runs of spaces come out as one. A word
    // written in quotes keeps them even where it would not need them, since quotes can change its
    // meaning, as with "dismiss".
    for (const auto& w : line.words) text += (text.empty() ? "" : " ") + (w.quoted ? quoteAlways(w.text) : quote(w.text));
    transcript_->action(host_->now(), line.number, text);
  }
  execute(line);
  // Called after the line has run to its end; a line that throws never gets here.
  if (options_.afterLine) options_.afterLine(line, *host_);
  current_ = std::max(saved, current_);
  return true;
}

// The table row holds a pointer to a member function, so a new command needs a row and a method
// but no change here.
void Session::execute(const Line& line) {
  // The parser let through only lines of the table.
  (this->*findCommand(sessionCommands(), line.words[0].text)->play)(line);
}

// Checks that the file a browser answer names exists before the program gets it. The parameter
// written is a ready-made phrase for the message and may be empty.
void Session::checkBrowsed(const DialogAnswer& a, const std::string& written) const {
  // A browser offers what is there: the alias (or a drive letter in its place) and the file.
  const auto& alias = a.browser.alias;
  // A drive is exactly a letter and a colon, such as "C:". The cast is needed because isalpha is
  // undefined for a negative char, which host text can contain.
  bool drive = alias.size() == 2 && alias[1] == ':' && std::isalpha(static_cast<unsigned char>(alias[0]));
  if (!drive && !host_->world().aliasDir(alias))
    stop("the file browser cannot answer with the alias " + quoteHostAlways(alias) + written + ": it is not defined");
  // Alias VTB, path "FORMS\" and file "A.TXT" give ":VTB:FORMS\A.TXT"; drive "C:" with the same
  // path gives "C:FORMS\A.TXT". Nothing is put between path and file, so the path has to bring its
  // own separator.
  std::string file = (drive ? alias : ":" + alias + ":") + a.browser.path + a.file;
  auto real = host_->realPath(file);
  std::error_code ec;
  if (!real || !fs::is_regular_file(*real, ec))
    stop("the file browser cannot answer with " + quoteHostAlways(file) + written + ": there is no such file");
}

// Stops the play when the answer is one the dialog could not give. It runs when the dialog is
// there to compare with, which may be many lines after the answer was written. Text for a View
// dialog passes unchecked.
void Session::checkAnswer(const DialogRequest& request, const DialogAnswer& a, int line) const {
  // An answer queued by an earlier line is named by that line, because the error itself is
  // reported at the current one. Zero, or the current line, adds nothing.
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

// Gives the host the next answer queued for this kind of dialog, or nothing when the queue is
// empty. Answers of one kind are used in the order they were written, whatever was queued for
// other kinds in between.
std::optional<DialogAnswer> Session::answerNow(const DialogRequest& request) {
  // Information, stop and error boxes are shown and closed at once.
  switch (request.kind) {
    case DialogKind::MsgInfo:
    case DialogKind::MsgStop:
    case DialogKind::ErrorShow:
      // No answer line is used up by these boxes, so a session checks them through their dialog
      // effect instead.
      return DialogAnswer{false, "OK", {}, {}};
    default:
      break;
  }
  // index() has to agree with the cast in give(), or an answer would wait in a queue that is not
  // looked at for its kind.
  auto& q = answers_[request.kind.index()];
  if (q.empty()) return std::nullopt;
  // Copied out first, because pop_front destroys the element.
  DialogAnswer a = q.front().answer;
  int line = q.front().line;
  q.pop_front();
  checkAnswer(request, a, line);
  return a;
}

// Uses the answer at once if a dialog of its kind is open, and otherwise queues it for the next
// one. An open dialog of another kind does not stop the line: the answer waits behind it.
void Session::give(const Line& line, DialogKind kind, DialogAnswer a) {
  Window* d = host_->openDialog();
  if (d && d->dialog && d->dialog->request.kind == kind) {
    // Checked before the host sees it, so a wrong answer stops the play with the dialog still
    // open.
    checkAnswer(d->dialog->request, a);
    host_->answerDialog(a);
    return;
  }
  // The line number goes with the answer, for the messages of checkAnswer and for the report of
  // unused answers in run().
  answers_[static_cast<std::size_t>(kind)].push_back({line.number, std::move(a)});
}

// Stops if a dialog other than the window itself is open. Closing the open dialog itself is let
// through.
void Session::closing(const Window& w) const {
  Window* d = host_->openDialog();
  if (d && d != &w)
    stop("cannot close " + quoteHost(w.name()) + ": the " + d->dialog->request.kind.name() + " dialog blocks it");
}

// The index at is where an optional window name would stand in the line: 3 for the menu command, 4
// for its expectation. Without that word the bar now shown is used.
host::emu::MenuBar& Session::barNamed(const Line& line, std::size_t at) {
  if (line.words.size() > at) return windowNamed(arg(line, at)).bar;
  return host_->shownBar();
}

// Takes decimal digits with an optional minus and nothing else. "12x" leaves characters unread and
// is not a whole number, while twenty nines in a row are read to the end but do not fit 64 bits,
// so they are called beyond the range.
std::int64_t Session::wholeNumber(const Word& w) const {
  std::int64_t v = 0;
  const char* end = w.text.data() + w.text.size();
  if (w.text.empty() || w.text[0] == '+') stop("\"" + w.host + "\" is not a whole number");
  auto r = std::from_chars(w.text.data(), end, v);
  // An overflow is let past this test on purpose, so that it gets its own message below.
  if (r.ptr != end || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
    stop("\"" + w.host + "\" is not a whole number");
  if (r.ec == std::errc::result_out_of_range) stop("\"" + w.host + "\" is beyond the host's range");
  return v;
}

// Narrows wholeNumber() to 32 bits by refusing what does not fit: 2147483647 passes, 2147483648
// stops the play.
std::int32_t Session::number(const Word& w) const {
  std::int64_t v = wholeNumber(w);
  // Never wrapped: 4294967296 twips would otherwise become 0.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    stop("\"" + w.host + "\" is beyond the host's range (" + std::to_string(std::numeric_limits<std::int32_t>::min()) +
         " to " + std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
  return static_cast<std::int32_t>(v);
}

// The window is looked up by id on each call and no pointer is kept. playCloseToolbar leaves
// toolbarId_ as it was, so it is the host's lookup that tells whether the toolbar is still open.
Window* Session::toolbarOrNull() const { return toolbarId_ ? host_->window(toolbarId_) : nullptr; }

Window& Session::toolbar() {
  Window* w = toolbarOrNull();
  if (!w) stop("the toolbar is not open");
  return *w;
}

// Finds an open window or stops with the titles of those that are open. The reference points at
// the host's window, so it must not be used once that window is closed.
Window& Session::windowNamed(std::string_view title) {
  // A session's own words name windows without regard to case, as they name objects.
  Window* w = host_->findWindow(title);
  std::vector<std::string> open;
  for (Window* c : host_->desktop().stack()) {
    // The test of w gives an exact title precedence over one that differs in case; among the
    // latter, the first in the stack wins. The walk goes on after a match to complete the list of
    // titles.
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

// Refuses windows that have a def, which are the ones findObject searches as forms on the screen,
// and dialogs. The window's mode is not looked at.
Window& Session::designWindow(std::string_view title) {
  Window& w = windowNamed(title);
  if (w.def || w.kind == WindowKind::Dialog) stop(quoteHostAlways(title) + " is not a design window");
  return w;
}

// For commands done with the mouse in a design window. A window that takes no input yields a
// Refused effect and null; callers then return quietly, because a refused click is something the
// session can show and not an error in it.
Window* Session::designWindowForHand(std::string_view title) {
  Window& dw = designWindow(title);
  if (host_->blocked(dw)) {
    host_->record(EffectKind::Refused, {{"window", dw.name()}});
    return nullptr;
  }
  return &dw;
}

// Returns the object with the window it was found in, since pointing needs both. Two forms may
// hold an object of the same name, and then the upper window's is taken.
Session::Target Session::findObject(std::string_view name) {
  // An open dialog's buttons first, then the forms on the screen, topmost first: the about form
  // over the toolbar.
  if (Window* d = host_->openDialog())
    if (Node* n = host_->findObject(*d, name)) return {d, n};
  for (Window* w : host_->desktop().stack())
    if (w->def)
      if (Node* n = host_->findObject(*w, name)) return {w, n};
  // The names a session could have meant: every object of the forms on the screen.
  std::vector<std::string> names;
  for (Window* w : host_->desktop().stack())
    if (w->def)
      for (const auto& [id, n] : w->nodes)
        if (!n->callName().empty()) names.push_back(n->callName());
  // Sorted first because std::unique drops only neighbours that are equal.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  stop("no object " + quoteHost(name) + " on the toolbar" + (toolbarOrNull() ? "" : " (the toolbar is not open)") +
       host::emu::fromHostText(didYouMean(name, names)));
}

// Moves the pointer onto an object or stops with the reason it cannot be reached. With a local
// point the caller has chosen the spot and only covering windows are checked; without one the host
// picks the spot and also reports a hidden object.
void Session::pointAt(const Target& t, std::optional<Point> local) {
  std::string what = quoteHost(t.node->callName());
  if (local) {
    // The local point counts from the window's corner: 100, 50 in a window at 3689, 40 is 3789, 90
    // on the screen.
    Point screen{t.window->pos.x + local->x, t.window->pos.y + local->y};
    Window* top = host_->desktop().windowAt(screen);
    if (top != t.window) stop("cannot point at " + what + ": " + quoteHost(top ? top->name() : "?") + " covers it");
    host_->pointTo(screen);
    return;
  }
  host::emu::Aim aim = host_->aim(*t.window, *t.node);
  if (aim.result == host::emu::Aim::Result::Hidden) {
    // Say which tab shows it, when a tab box holds it.
    std::string tab;
    // Climbs from the object to the root, looking for a container named tabBox2, tabBox3 or
    // tabBox4; "tabBox3" gives "3". The climb does not end at a match, so the outermost one
    // counts.
    for (const Node* p = t.node; p; p = p->parent)
      if (p->name.size() == 7 && p->name.rfind("tabBox", 0) == 0 && p->name[6] >= '2' && p->name[6] <= '4')
        tab = std::string(1, p->name[6]);
    stop("cannot point at " + what + ": it is not shown" +
         (tab.empty() ? std::string() : " (" + what + " is on tab " + tab + ": select it first with \"tab " + tab + "\")"));
  }
  if (aim.result == host::emu::Aim::Result::Covered)
    stop("cannot point at " + what + ": " + quoteHost(aim.cover ? aim.cover->name() : "?") + " covers it");
  host_->pointTo(aim.at);
}

// Gives the picture that stands for tab n, counted from 1: the active one if it is visible,
// otherwise the inactive one. The inactive picture is returned even when it is not visible, so
// callers that point at it still have to check.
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

// The number, from 1, of the first tab whose active picture is visible, or 0 when there is none or
// no strip. A closed toolbar stops the play instead.
int Session::selectedTab() {
  Window& w = toolbar();
  Node* strip = host_->findObject(w, "tab1");
  if (!strip) return 0;
  for (std::size_t i = 0; i < strip->children.size(); ++i)
    if (Node* a = strip->children[i]->child("Tab1_Active"); a && a->visible) return static_cast<int>(i) + 1;
  return 0;
}

// Turns a host path into the real one, or stops with the world's reason. With create false nothing
// is made and the file need not exist, so the caller has to deal with a missing one.
fs::path Session::hostFile(std::string_view path, bool create) {
  auto real = host_->realPath(path);
  if (!real) stop("cannot use the path " + quote(path) + ": " + host_->world().whyNot(path));
  // A file the session writes: its folders are made, and the write stays inside its drive.
  if (create)
    if (std::string why = readyToWrite(host_->world(), path, *real); !why.empty())
      stop("cannot write " + quote(path) + ": " + why);
  return *real;
}

// ---------------------------------------------------------------- the commands

void Session::playAlias(const Line& line) {
  // A folder already there is only read through (it may be a real forms folder linked in).
  hostFile(arg(line, 2), false);
  // Done before the alias is set, so an alias is never defined for a folder that could not be
  // made.
  if (std::string why = makeFolders(host_->world(), arg(line, 2)); !why.empty())
    stop("cannot make the folder " + quoteHost(arg(line, 2)) + ": " + why);
  host_->world().setAlias(arg(line, 1), arg(line, 2));
}

// Removing an alias that is not there stops the play, so a misspelled name does not go unnoticed.
void Session::playUnalias(const Line& line) {
  if (!host_->world().removeAlias(arg(line, 1))) stop("there is no alias " + quoteHost(arg(line, 1)) + " to remove");
}

void Session::playFile(const Line& line) {
  auto real = hostFile(arg(line, 1), true);
  // Binary mode writes the bytes as they are, with no change of line ends, and trunc empties an
  // existing file. A line without a text word leaves the file empty.
  std::ofstream out(real, std::ios::binary | std::ios::trunc);
  if (line.words.size() > 2) out << arg(line, 2);
  if (!out) stop("cannot write " + quoteHost(arg(line, 1)));
}

void Session::playDelete(const Line& line) {
  auto real = hostFile(arg(line, 1), false);
  // Removing takes the entry out of its folder: a link there goes, not what it names.
  bool root = host_->world().canonical(arg(line, 1))->size() <= 3;
  // A path of up to three characters, like "C:\", is the drive's root and has no folder above it
  // on the drive, so it is checked itself; for any other path the folder that holds the entry is
  // checked.
  if (std::string out = host_->world().outsideDrive(root ? real : real.parent_path()); !out.empty())
    stop("cannot delete " + quoteHost(arg(line, 1)) + ": " + out);
  std::error_code ec;
  // remove returns false without an error when nothing was there, and with one when the system
  // refused; the two get different messages.
  if (!fs::remove(real, ec))
    stop(ec ? "cannot delete " + quoteHost(arg(line, 1)) + ": " + reasonOf(ec)
            : "there is no file " + quoteHost(arg(line, 1)) + " to delete");
}

void Session::playAppWindow(const Line& line) {
  const auto& w = line.words;
  host_->setAppWindow({twips(w[1]), twips(w[2]), twips(w[3]), twips(w[4])});
}

// Serves several commands, told apart by the first word: "window" opens a plain window, "form" a
// form, and anything else a report. A third word other than "design" means run mode.
void Session::playOpenWindow(const Line& line) {
  const std::string& cmd = line.words[0].text;
  if (cmd == "window") {
    host_->openWindow(arg(line, 1), WindowKind::Other, Mode::Run);
    return;
  }
  // Dialogs lie above every other window, so only the top of the stack can hold one of that
  // name; no walk over every window for each form.
  for (Window* top : host_->desktop().stack()) {
    // The first window that is not a dialog ends the search, as no dialog can lie below it.
    if (top->kind != WindowKind::Dialog) break;
    if (top->name() == arg(line, 1)) stop("a dialog is called that");
  }
  host_->openWindow(arg(line, 1), cmd == "form" ? WindowKind::Form : WindowKind::Report,
                    line.words[2].text == "design" ? Mode::Design : Mode::Run);
}

void Session::playObject(const Line& line) {
  const auto& w = line.words;
  Window& dw = designWindow(arg(line, 1));
  // object WINDOW NAME [as KIND] [in CONTAINER] at X Y W H
  std::size_t i = 3;
  // The kind when the line has no "as".
  host::ObjectKind kind = host::ObjectKind::Box;
  std::string container;
  if (w[i].text == "as") {
    auto k = std::find_if(std::begin(kDesignKinds), std::end(kDesignKinds),
                          [&](const NamedKind& d) { return d.name == w[i + 1].text; });
    if (k == std::end(kDesignKinds))
      stop("a design object is a box, field, text, button, line or graphic, not " + quoteHost(arg(line, i + 1)));
    kind = k->kind;
    i += 2;
  }
  if (w[i].text == "in") {
    container = arg(line, i + 1);
    i += 2;
  }
  // i has moved past the optional parts and stands on "at". For "object W N as text in B at 0 0
  // 100 50" it goes from 3 to 5 to 7, so the figures start at 8.
  std::size_t at = i + 1;
  try {
    host_->addDesignObject(dw, arg(line, 2), container,
                           {twips(w[at]), twips(w[at + 1]), twips(w[at + 2]), twips(w[at + 3])}, kind);
  } catch (const host::HostError& e) {
    // Turned into a stop so that the host's text is converted to UTF-8; run() prints the text of a
    // HostError as it is.
    stop(e.what());
  }
}

void Session::playSelect(const Line& line) {
  Window& dw = designWindow(arg(line, 1));
  std::vector<std::string> names;
  // The names keep the order in which the line gives them.
  for (std::size_t i = 2; i < line.words.size(); ++i) names.push_back(arg(line, i));
  try {
    host_->select(dw, names);
  } catch (const host::HostError& e) {
    stop(e.what());
  }
}

// Any state word other than "checked" clears the mark.
void Session::playMenu(const Line& line) { barNamed(line, 3).set(arg(line, 1), line.words[2].text == "checked"); }

// Queues one set of sizes for the host to hand out later. Each figure has to fit 32 bits, as
// number() checks, and is then widened to the type the array is given.
void Session::playCompileInfo(const Line& line) {
  const auto& w = line.words;
  host::DynArray ci;
  ci.set("CodeSize", static_cast<long long>(number(w[1])));
  ci.set("SymbolTableSize", static_cast<long long>(number(w[2])));
  ci.set("DataSize", static_cast<long long>(number(w[3])));
  host_->queueCompileInfo(ci);
}

void Session::playFailWrite(const Line& line) { host_->failNextWrite(arg(line, 1)); }

void Session::playRaise(const Line& line) {
  Window& target = windowNamed(arg(line, 1));
  // Raising is a click on the window: refused while it takes no input.
  if (host_->blocked(target))
    host_->record(EffectKind::Refused, {{"window", target.name()}});
  else
    host_->activate(target);
}

// The check comes first, so a window blocked by a dialog stays open and the play stops.
void Session::playCloseWindow(const Line& line) {
  Window& target = windowNamed(arg(line, 1));
  closing(target);
  host_->closeWindow(target);
}

// The text is not checked here: checkAnswer tests it for Yes or No, at once if the question is
// open, otherwise when it is asked.
void Session::playAnswer(const Line& line) {
  give(line, DialogKind::MsgQuestion, DialogAnswer{false, arg(line, 1), {}, {}});
}

void Session::playType(const Line& line) { give(line, DialogKind::View, DialogAnswer{false, arg(line, 1), {}, {}}); }

// A line with a single word after the command cancels the browser, whatever the word is; otherwise
// four words give alias, path, file and filters.
void Session::playBrowse(const Line& line) {
  DialogAnswer a;
  if (line.words.size() == 2) {
    a.cancelled = true;
  } else {
    a.browser.alias = arg(line, 1);
    a.browser.path = arg(line, 2);
    a.file = arg(line, 3);
    a.browser.fileFilters = arg(line, 4);
  }
  give(line, DialogKind::FileBrowser, a);
}

void Session::playPopup(const Line& line) {
  DialogAnswer a;
  // Only the bare word closes the popup without a choice; written in quotes it is an item of that
  // name.
  a.cancelled = keyword(line.words[1], "dismiss");
  if (!a.cancelled) a.text = arg(line, 1);
  give(line, DialogKind::Popup, a);
}

void Session::playOpenToolbar(const Line&) {
  if (toolbarOrNull()) stop("the toolbar is open already");
  Window* t = host_->openForm(":VTB:VANTORIX");
  if (!t) {
    // A form that does not open is shown as an error box and does not stop the play, so a session
    // can expect that dialog. answerNow closes the box without an answer line.
    host_->dialog({DialogKind::ErrorShow, "Error", host_->lastError(), {}});
    return;
  }
  // Set only on success, so after a failed opening toolbarOrNull() goes on finding what it found
  // before.
  toolbarId_ = t->id;
}

void Session::playCloseToolbar(const Line&) {
  // Calling toolbar() here also stops the play when the toolbar is not open.
  closing(toolbar());
  host_->closeWindow(toolbar());
}

// Plays two commands: "tab-label" clicks the label's text, the other clicks the picture beside it.
// Both move the pointer first and then press where it stands.
void Session::playTab(const Line& line) {
  int n = static_cast<int>(number(line.words[1]));
  Node& pic = tabPicture(n);
  Window& tw = toolbar();
  if (line.words[0].text == "tab-label") {
    Node* label = pic.child("TabLabel1");
    if (!label) stop("tab " + std::to_string(n) + " has no label");
    pointAt({&tw, label});
  } else {
    // On the picture, left of where the label text stands.
    auto vis = host::emu::visibleRect(pic, {0, 0, tw.pos.w, tw.pos.h});
    if (vis.empty()) stop("cannot point at tab " + std::to_string(n) + ": it is not shown");
    Node* label = pic.child("TabLabel1");
    // Without a label the picture's right edge takes its place, which puts the point in the middle
    // of the visible part.
    host::Twips labelX = label ? host::emu::absoluteRect(*label).x : vis.x + vis.w;
    // Half way from the visible left edge to the label: edges at 100 and 160 give 130. The minimum
    // of 1 keeps the point inside the picture when the label starts at the edge, so 100 and 100
    // give 101.
    host::Twips x = vis.x + std::max<host::Twips>(1, (labelX - vis.x) / 2);
    pointAt({&tw, &pic}, Point{x, vis.y + vis.h / 2});
  }
  host_->press();
}

void Session::playHover(const Line& line) { pointAt(findObject(arg(line, 1))); }

void Session::playLeave(const Line&) { host_->pointerLeave(); }

// Pointing comes first because the press names no object: it acts where the pointer is. If the
// object is hidden or covered, pointAt stops and nothing is pressed.
void Session::playPress(const Line& line) {
  pointAt(findObject(arg(line, 1)));
  host_->press();
}

void Session::playRightClick(const Line& line) {
  pointAt(findObject(arg(line, 1)));
  host_->rightDown();
}

void Session::playClickObject(const Line& line) {
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  try {
    // A line of four words passes true as the last argument, one without the extra word false.
    host::emu::clickObject(*host_, *dw, arg(line, 2), line.words.size() == 4);
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  // Comes after the click has succeeded; a click the host rejects stops the play with the window
  // not activated.
  host_->activate(*dw);
}

void Session::playDragSelect(const Line& line) {
  const auto& w = line.words;
  Window* dw = designWindowForHand(arg(line, 1));
  // A blocked window has its Refused effect by now, so nothing is dragged and it is not brought to
  // the front.
  if (!dw) return;
  try {
    host::emu::dragSelect(*host_, *dw, {twips(w[2]), twips(w[3]), twips(w[4]), twips(w[5])});
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(*dw);
}

void Session::playDragObject(const Line& line) {
  const auto& w = line.words;
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  try {
    host::emu::dragObject(*host_, *dw, arg(line, 2), twips(w[3]), twips(w[4]));
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(*dw);
}

// Announces a menu choice to the toolbar, given by name or by number: "menualignleft" and "7205"
// come to the same. A misspelled name falls through to number() and stops as not being a whole
// number.
void Session::playHostMenu(const Line& line) {
  auto named = std::find_if(std::begin(kMenuConstants), std::end(kMenuConstants),
                            [&](const NamedConstant& c) { return host::emu::equalsNoCase(c.name, arg(line, 1)); });
  int action = named != std::end(kMenuConstants) ? named->value : static_cast<int>(number(line.words[1]));
  host_->announce(toolbar(), action);
}

// Uses wholeNumber() and its own limits, so a wait too long for 32 bits is told the longest wait
// instead of the range of a number. Zero is allowed.
void Session::playWait(const Line& line) {
  std::int64_t ms = wholeNumber(line.words[1]);
  if (ms < 0) stop("time does not run backwards");
  if (ms > kLongestWait) stop("a wait is at most " + std::to_string(kLongestWait) + " ms");
  host_->advance(ms);
}

void Session::playSnapshot(const Line& line) {
  const auto& w = line.words;
  // snapshot FILE [WINDOW [SCALE]]: the toolbar unless another window is named.
  const Window& target =
      w.size() > 2 && !host::emu::equalsNoCase(arg(line, 2), toolbarTitle_) ? windowNamed(arg(line, 2)) : toolbar();
  DrawOptions options;
  if (w.size() > 3) options.scale = static_cast<int>(number(w[3]));
  // Checked after the optional word is read, so the default passes through the same test.
  if (options.scale < 1 || options.scale > 16) stop("a snapshot's scale is 1 to 16");
  // A host path ("C:\\SHOTS\\TAB2.PNG") lands in the run's world; any other path is the
  // person's own, relative to where vantorix runs, and is taken as written.
  const std::string& file = w[1].text;
  fs::path out = file;
  // A colon marks a host path. If the world cannot resolve it, the text is treated as a real path
  // like any other.
  auto inWorld = file.find(':') != std::string::npos ? host_->world().canonical(file) : std::nullopt;
  if (inWorld) {
    out = hostFile(file, true);
  } else if (options_.confine) {
    // Taken from the run's folder, and never out of it.
    fs::path rel = out.lexically_normal();
    // Judged on the tidied text: "a/../b.png" becomes "b.png" and passes, "a/../../b.png" becomes
    // "../b.png" and is refused. The errors are thrown directly because the file name is UTF-8
    // here, which stop() would convert a second time.
    if (rel.is_absolute() || rel.empty() || *rel.begin() == "..")
      throw SessionStop{"cannot write " + quote(file) + ": real paths stay inside the run's folder"};
    out = root_ / rel;
    // The text alone cannot show a link inside the folder that leads elsewhere, so the joined path
    // is checked as well.
    if (std::string why = host_->world().outsideDrive(out); !why.empty())
      throw SessionStop{"cannot write " + quote(file) + ": " + why};
  }
  std::string error;
  if (!drawWindow(target, out, options, error)) {
    // The host speaks of its own paths, not of the folder behind drive C:.
    if (auto at = error.find(out.string()); inWorld && at != std::string::npos)
      error.replace(at, out.string().size(), *inWorld);
    // Only the window's name is host text; error is added after the conversion so that it is not
    // converted too.
    throw SessionStop{host::emu::fromHostText("cannot draw " + quoteHost(target.name()) + ": ") + error};
  }
  // Where the picture is: a host path lies in the run's drive, which goes at the end unless kept.
  if (inWorld)
    snapshots_.push_back(host::emu::fromHostText(*inWorld) +
                         (removeRoot_ ? std::string(" (in the run's drive C:, removed at the end: --keep keeps it)")
                                      : " (drive C: is " + root_.string() + ")"));
  else
    snapshots_.push_back(out.string());
}

// Expectations have their own table, looked up by the line's second word. They read their
// arguments from index 2 on, since the whole line is passed along.
void Session::playExpect(const Line& line) {
  (this->*findCommand(sessionExpectations(), line.words[1].text)->play)(line);
}

// ---------------------------------------------------------------- the expectations

void Session::expectStatus(const Line& line) {
  Node* bar = host_->findObject(toolbar(), "StatusBar");
  // A toolbar without a StatusBar object counts as one with an empty status.
  std::string got = bar ? bar->text : std::string();
  if (got != arg(line, 2)) fail("status " + quoteHostAlways(arg(line, 2)), quoteHostAlways(got));
}

void Session::expectTab(const Line& line) {
  int got = selectedTab();
  // Zero can be expected too: it is what selectedTab() gives when no tab is active.
  std::int32_t want = number(line.words[2]);
  if (got != want) fail("tab " + std::to_string(want), "tab " + std::to_string(got));
}

void Session::expectShown(const Line& line) {
  // Shown as a person sees it: the object and every container it lies in.
  const std::string& what = line.words[1].text;
  Target t = findObject(arg(line, 2));
  bool shown = host::emu::shownWithContainers(*t.node);
  if (shown != (what == "visible")) fail(quoteHost(arg(line, 2)) + " " + what, shown ? "visible" : "hidden");
}

void Session::expectAt(const Line& line) {
  const auto& w = line.words;
  Target t = findObject(arg(line, 2));
  std::vector<std::int32_t> want{number(w[3]), number(w[4])};
  // The position as the object holds it in r, not the absolute one that playTab works with.
  std::vector<std::int32_t> got{t.node->r.x, t.node->r.y};
  if (want != got) fail(quoteHost(arg(line, 2)) + " at " + figures(want), figures(got));
}

void Session::expectDock(const Line& line) {
  const auto& w = line.words;
  Window& t = toolbar();
  std::vector<std::int32_t> want{number(w[2]), number(w[3]), number(w[4]), number(w[5])};
  std::vector<std::int32_t> got{t.pos.x, t.pos.y, t.pos.w, t.pos.h};
  if (want != got) fail("dock " + figures(want), "dock " + figures(got));
}

void Session::expectCaption(const Line& line) {
  Target t = findObject(arg(line, 2));
  std::string got = t.node->text;
  // A button's caption is the text of its first child when that is a text object; otherwise the
  // button's own text is compared.
  if (t.node->kind == host::ObjectKind::Button && !t.node->children.empty() &&
      t.node->children.front()->kind == host::ObjectKind::Text)
    got = t.node->children.front()->text;
  if (got != arg(line, 3)) fail("caption " + quoteHostAlways(arg(line, 3)), quoteHostAlways(got));
}

void Session::expectColor(const Line& line) {
  Target t = findObject(arg(line, 2));
  // For a button with children the first child's colour is taken, whatever its kind; expectCaption
  // asks for a text object there.
  Node* label =
      t.node->kind == host::ObjectKind::Button && !t.node->children.empty() ? t.node->children.front().get() : t.node;
  std::string got = host::colorName(label->look.color);
  if (got != arg(line, 3)) fail("color " + arg(line, 3), got);
}

// While the toolbar is open the host is asked whether the timer runs. Once it is closed the answer
// comes from what the sink noted last, and a timer never noted counts as stopped.
void Session::expectTimer(const Line& line) {
  const std::string& name = arg(line, 2);
  const std::string& state = arg(line, 3);
  bool want = state == "running";
  if (state != "running" && state != "stopped") stop("a timer is \"running\" or \"stopped\"");
  // Checked against the fixed list so that a misspelled name stops the play even with the toolbar
  // closed, when it would otherwise pass as stopped.
  if (std::none_of(std::begin(kToolbarTimers), std::end(kToolbarTimers),
                   [&](std::string_view t) { return host::emu::equalsNoCase(t, name); }))
    stop("the toolbar has no timer " + quoteHost(name) + ": its timers are VANTORIX (docking) and ZoomButton (zoom)");
  bool got = false;
  if (Window* t = toolbarOrNull()) {
    // The timer that goes by the toolbar's title belongs to the form itself, so it is not looked
    // up among the form's objects.
    Node* n = host::emu::equalsNoCase(name, toolbarTitle_) ? t->form.get() : host_->findObject(*t, name);
    if (!n) stop("no object " + quoteHost(name) + " on the toolbar");
    got = host_->timerRunning(t->id, n->id);
  } else if (auto it = timersRecorded_.find(host::emu::upper(name)); it != timersRecorded_.end()) {
    got = it->second;  // as the toolbar left it when it closed
  }
  if (got != want) fail("timer " + name + " " + state, got ? "running" : "stopped");
}

void Session::expectToolbar(const Line& line) {
  const std::string& state = arg(line, 2);
  if (state != "open" && state != "closed") stop("the toolbar is \"open\" or \"closed\"");
  bool got = toolbarOrNull() != nullptr;
  if (got != (state == "open")) fail("toolbar " + state, got ? "open" : "closed");
}

void Session::expectWindow(const Line& line) {
  const std::string& state = arg(line, 3);
  if (state != "open" && state != "closed") stop("a window is \"open\" or \"closed\"");
  // Asks the host for the title directly and not through windowNamed(), which would stop the play
  // when the window is missing, and here that can be the expected result.
  bool got = host_->findWindow(arg(line, 2)) != nullptr;
  if (got != (state == "open")) fail("window " + quoteHostAlways(arg(line, 2)) + " " + state, got ? "open" : "closed");
}

void Session::expectPosition(const Line& line) {
  const auto& w = line.words;
  Window& dw = designWindow(arg(line, 2));
  Node* n = host_->findObject(dw, arg(line, 3));
  // A missing object stops the play: there is no position to compare, so it is not counted as a
  // failed expectation.
  if (!n) stop("no object " + quoteHost(arg(line, 3)) + " in " + quoteHostAlways(arg(line, 2)));
  std::vector<std::int32_t> want{number(w[4]), number(w[5]), number(w[6]), number(w[7])};
  std::vector<std::int32_t> got{n->r.x, n->r.y, n->r.w, n->r.h};
  if (want != got) fail("position " + figures(want), figures(got));
}

void Session::expectNoProfile(const Line&) {
  auto real = host_->realPath(host_->profilePath("VANTORIX.INI"));
  std::error_code ec;
  // A profile path that leads to no real path counts as no file.
  if (real && fs::exists(*real, ec)) fail("no VANTORIX.INI", "one in " + host_->windowsDirectory());
}

void Session::expectProfile(const Line& line) {
  const std::string& key = arg(line, 2);
  auto real = host_->realPath(host_->profilePath("VANTORIX.INI"));
  std::error_code ec;
  // Stays empty when there is no file, so every key is then absent and no separate case is needed.
  std::string contents;
  if (real && fs::exists(*real, ec)) {
    std::ifstream in(*real, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Asked apart from the value, because a key set to nothing and a key not there would both leave
  // got empty.
  bool present = host::profile::hasProfileKey(contents, "Tools", key);
  std::string got = present ? host::profile::readProfileStringFrom(contents, "Tools", key) : std::string();
  // Only the bare word means that the key must be missing; in quotes it is a value to compare
  // with.
  if (keyword(line.words[3], "absent")) {
    if (present) fail(key + " absent", key + "=" + quoteHostAlways(got));
  } else if (!present || got != arg(line, 3)) {
    fail(key + "=" + quoteHostAlways(arg(line, 3)), present ? key + "=" + quoteHostAlways(got) : key + " absent");
  }
}

void Session::expectActive(const Line& line) {
  Window* a = host_->activeWindow();
  // With no active window the line can expect the word none.
  std::string got = a ? a->name() : std::string("none");
  if (got != arg(line, 2)) fail("active " + quoteHostAlways(arg(line, 2)), a ? quoteHostAlways(got) : got);
}

void Session::expectMenu(const Line& line) {
  const std::string& state = arg(line, 3);
  if (state != "checked" && state != "unchecked") stop("a menu choice is \"checked\" or \"unchecked\"");
  bool got = barNamed(line, 4).checked(arg(line, 2));
  if (got != (state == "checked"))
    fail("menu " + quoteHostAlways(arg(line, 2)) + " " + state, got ? "checked" : "unchecked");
}

void Session::expectPointer(const Line& line) {
  // The shape is compared by its name, exactly as written.
  std::string got(host::emu::mouseShapeName(host_->pointerShape()));
  if (got != arg(line, 2)) fail("pointer " + arg(line, 2), got);
}

// Looks at the queue without taking anything, so an effect that makes this fail is still there for
// a later expectation.
void Session::expectNone(const Line& line) {
  const std::string& name = arg(line, 2);
  EffectKind kind{};
  // kindNamed fills kind when it knows the name. A known kind that is not queued is refused as
  // well, as its queue could never show that nothing happened.
  if (!host::emu::kindNamed(name, kind) || !queued(kind))
    stop("effects of the kind " + quoteHost(name) + " are not queued");
  auto& queue = host_->recorder().queue(kind);
  if (!queue.empty()) fail("no " + name + " effect", effectSummary(queue.front()));
}

// Compares the oldest waiting effect of a kind with what the line wants. Effects of one kind have
// to be expected in the order they happened; the order between kinds is not checked.
void Session::expectEffect(EffectKind kind, const std::string& want,
                           const std::function<bool(const Effect&)>& matches) {
  auto& queue = host_->recorder().queue(kind);
  if (queue.empty()) {
    fail(want, "no " + host::emu::kindName(kind) + " effect");
    return;
  }
  Effect got = std::move(queue.front());
  // Taken out whether it matches or not. With A and B waiting, expecting B fails on A, and
  // expecting B once more then succeeds.
  queue.pop_front();
  if (!matches(got)) fail(want, effectSummary(got));
}

void Session::expectSent(const Line& line) {
  const std::string& target = arg(line, 5);
  if (line.words[2].text == "menu") {
    std::int32_t menu = number(line.words[3]);
    // The menu field is looked for before it is read, because a Sent effect may carry keys instead
    // of a menu number.
    expectEffect(EffectKind::Sent, "sent menu " + std::to_string(menu) + " to " + quoteHost(target),
                 [&](const Effect& e) { return e.find("menu") && e.num("menu") == menu && e.str("target") == target; });
  } else {
    const std::string& keys = arg(line, 3);
    expectEffect(EffectKind::Sent, "sent keys " + quoteHostAlways(keys) + " to " + quoteHost(target),
                 [&](const Effect& e) { return e.find("keys") && e.str("keys") == keys && e.str("target") == target; });
  }
}

void Session::expectDialog(const Line& line) {
  const auto& w = line.words;
  const std::string& kind = arg(line, 2);
  // A bare * accepts any title or text; in quotes it stands for the character itself. The dialog's
  // kind has no such wildcard.
  auto any = [](const Word& word) { return keyword(word, "*"); };
  expectEffect(EffectKind::Dialog,
               "dialog " + kind + " " + quoteHostAlways(arg(line, 3)) + " " + quoteHostAlways(arg(line, 4)),
               [&](const Effect& e) {
                 return e.str("dialog") == kind && (any(w[3]) || e.str("title") == arg(line, 3)) &&
                        (any(w[4]) || e.str("text") == arg(line, 4));
               });
}

void Session::expectWrote(const Line& line) {
  const std::string& what = line.words[1].text;
  const std::string& key = arg(line, 2);
  const std::string& value = arg(line, 3);
  expectEffect(what == "wrote" ? EffectKind::Wrote : EffectKind::WriteFailed,
               what + " " + key + "=" + quoteHostAlways(value), [&](const Effect& e) {
                 // Writes to other sections never match. The key is compared without regard to
                 // case, the value exactly.
                 return e.str("section") == "Tools" && host::emu::equalsNoCase(e.str("key"), key) &&
                        e.str("value") == value;
               });
}

// Serves successes and failures alike: the second word picks the queue, and the fields compared
// are the same.
void Session::expectOpened(const Line& line) {
  const std::string& what = line.words[1].text;
  expectEffect(what == "opened" ? EffectKind::Opened : EffectKind::OpenFailed,
               what + " " + arg(line, 2) + " " + quoteHostAlways(arg(line, 3)),
               [&](const Effect& e) { return e.str("what") == arg(line, 2) && e.str("path") == arg(line, 3); });
}

void Session::expectLaunched(const Line& line) {
  const std::string& program = arg(line, 2);
  const std::string& argument = arg(line, 3);
  expectEffect(EffectKind::Launched, "launched " + program + " " + quoteHostAlways(argument), [&](const Effect& e) {
    auto v = e.find("args");
    // get_if gives null when args holds something other than a list of strings, and such an effect
    // does not match. The list must have exactly one entry, so a launch with none or with two
    // fails the expectation.
    auto a = v ? std::get_if<std::vector<std::string>>(v) : nullptr;
    return e.str("program") == program && a && a->size() == 1 && (*a)[0] == argument;
  });
}

}  // namespace vantorix::app
