#pragma once
// Plays a session against the emulated desktop: world set-up, a person's actions, answers to
// dialogs and expectations, with the transcript of what the toolbar did.
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run/commands.h"
#include "app/run/lexer.h"
#include "app/run/parser.h"
#include "app/run/transcript.h"
#include "host/emu/host.h"

namespace vantorix::app {

struct SessionOptions {
  TranscriptFormat format = TranscriptFormat::Text;
  std::optional<std::filesystem::path> root;  // kept; otherwise a fresh temporary folder
  bool keep = false;                          // keep the temporary folder
  std::filesystem::path addonDir;             // the installed add-on's files
  std::vector<std::string> writeViewer;       // a real program for the host's "write"
  bool closeAtEnd = true;                     // the host closes what is still open when the session ends
  bool updateDrawings = false;                // expect drawing writes its golden instead of comparing
  // Real paths (a snapshot's) stay inside the run's drive C: too: for sessions nobody vouches
  // for, such as a fuzzer's.
  bool confine = false;
  // Called after each line is carried out (measurements, soak runs).
  std::function<void(const SessionLine&, host::emu::Host&)> afterLine;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

// Exit codes of a run.
inline constexpr int kPassed = 0;
inline constexpr int kFailed = 1;
inline constexpr int kNotPlayed = 2;

class Session : public host::emu::InputSource {
 public:
  Session(std::string fileName, SessionOptions options);
  ~Session() override;

  // Parses and plays TEXT; the exit code.
  int run(std::string_view text);
  // Sets up the world and carries out the lines of TEXT that build it, up to its first action
  // (a person's doing or an expectation). False with the reason in ERROR.
  bool prepare(std::string_view text, std::string& error);
  // The lines that build the world, as written.
  static bool buildsTheWorld(const SessionLine& line);

  // One line played from outside (the desktop's), on the host's thread, as a run plays its next
  // line: through the command table, echoed in the transcript. TEXT is one line of the language;
  // NUMBER names it in what the runner says. The host's nested loops (a dialog, a wait) take
  // the next line played so while they run, as they take a run's next line.
  struct Played {
    enum class Result {
      Played,
      Refused,     // the line would stop a run: not played, or stopped before the host heard of it
      HostFailed,  // a host error in a handler: a run stops there
    } result = Result::Played;
    std::string reason;  // UTF-8
  };
  Played play(std::string_view text, int number);
  // TEXT echoed as a run echoes the line it plays, at the clock's time (a wait that is not played
  // here because the live clock has passed it already).
  void echo(const std::string& text);
  bool dialogsStay() const { return dialogsStay_; }
  // Where the pointing line TEXT (hover, press, right-click, tab, tab-label) would put the
  // pointer, which stays; nothing when it aims at nothing or would stop a run.
  std::optional<host::emu::Point> aimOf(std::string_view text);

  std::optional<host::emu::DialogAnswer> answerNow(const host::emu::DialogRequest& request) override;
  bool step() override;

  host::emu::Host& host() { return *host_; }
  const std::filesystem::path& root() const { return root_; }

  using Line = SessionLine;

 private:
  friend std::span<const Command> sessionCommands();
  friend std::span<const Command> sessionExpectations();

  void setUpWorld();
  void execute(const Line& line);
  void echoAndExecute(const Line& line);
  // MESSAGE is host text, as the runner works in; it is said in UTF-8.
  [[noreturn]] void stop(const std::string& message) const;
  void fail(const std::string& expected, const std::string& got);

  // The commands, as the table in session_commands.cpp names them.
  void playAlias(const Line& line);
  void playUnalias(const Line& line);
  void playFile(const Line& line);
  void playDelete(const Line& line);
  void playAppWindow(const Line& line);
  void playOpenWindow(const Line& line);
  void playObject(const Line& line);
  void playSelect(const Line& line);
  void playMenu(const Line& line);
  void playCompileInfo(const Line& line);
  void playFailWrite(const Line& line);
  void playDialogs(const Line& line);
  void playRaise(const Line& line);
  void playCloseWindow(const Line& line);
  void playAnswer(const Line& line);
  void playType(const Line& line);
  void playBrowse(const Line& line);
  void playPopup(const Line& line);
  void playOpenToolbar(const Line& line);
  void playCloseToolbar(const Line& line);
  void playTab(const Line& line);
  void playHover(const Line& line);
  void playLeave(const Line& line);
  void playPress(const Line& line);
  void playHold(const Line& line);
  void playRelease(const Line& line);
  void playRightClick(const Line& line);
  void playClickObject(const Line& line);
  void playDragSelect(const Line& line);
  void playDragObject(const Line& line);
  void playClickPage(const Line& line);
  void playPointAt(const Line& line);
  void playClickAt(const Line& line);
  void playRightClickAt(const Line& line);
  void playKeys(const Line& line);
  // A click on design window W at screen point AT: the object there is clicked, or the page.
  void clickDesign(host::emu::Window& w, host::emu::Point at, bool shift);
  host::emu::Point screenPoint(const Line& line, std::size_t at) const;
  void playHostMenu(const Line& line);
  void playWait(const Line& line);
  void playSnapshot(const Line& line);
  void playExpect(const Line& line);

  void expectStatus(const Line& line);
  void expectTab(const Line& line);
  void expectShown(const Line& line);
  void expectAt(const Line& line);
  void expectDock(const Line& line);
  void expectCaption(const Line& line);
  void expectColor(const Line& line);
  void expectTimer(const Line& line);
  void expectToolbar(const Line& line);
  void expectWindow(const Line& line);
  void expectPosition(const Line& line);
  void expectProfile(const Line& line);
  void expectNoProfile(const Line& line);
  void expectActive(const Line& line);
  void expectMenu(const Line& line);
  void expectPointer(const Line& line);
  void expectSize(const Line& line);
  void expectLook(const Line& line);
  void expectAbove(const Line& line);
  void expectDrawing(const Line& line);
  void expectNone(const Line& line);
  void expectSent(const Line& line);
  void expectDialog(const Line& line);
  void expectWrote(const Line& line);
  void expectOpened(const Line& line);
  void expectLaunched(const Line& line);
  // Takes the oldest effect of KIND and compares it: WANT is what the line expects.
  void expectEffect(host::emu::EffectKind kind, const std::string& want,
                    const std::function<bool(const host::emu::Effect&)>& matches);

  host::emu::Window& toolbar();
  host::emu::Window* toolbarOrNull() const;
  struct Target {
    host::emu::Window* window;
    host::emu::Node* node;
  };
  Target findObject(std::string_view name);
  // Every name a session can give an object of the forms on the screen.
  std::vector<std::string> objectNamesShown() const;
  host::emu::Window& windowNamed(std::string_view title);
  host::emu::Window& designWindow(std::string_view title);
  // A design window for a person's hand; nothing (and a refused click) while it takes no input.
  host::emu::Window* designWindowForHand(std::string_view title);
  void pointAt(const Target& t, std::optional<host::emu::Point> local = std::nullopt);
  host::emu::Point aimFor(const Target& t, std::optional<host::emu::Point> local = std::nullopt);
  std::pair<Target, std::optional<host::emu::Point>> tabAim(const Line& line);
  // An answer line: the open dialog of KIND takes it, or it waits for the next one.
  void give(const Line& line, host::emu::DialogKind kind, host::emu::DialogAnswer a);
  // LINE is where the answer was written, when that is not the line being played.
  void checkAnswer(const host::emu::DialogRequest& request, const host::emu::DialogAnswer& a, int line = 0) const;
  // Closing W by the session's hand: refused while a dialog blocks it.
  void closing(const host::emu::Window& w) const;
  host::emu::MenuBar& barNamed(const Line& line, std::size_t at);
  host::emu::Node& tabPicture(int n);
  int selectedTab();
  // A whole number as written; one beyond 64 bits stops the run.
  std::int64_t wholeNumber(const Word& w) const;
  // A whole number within the host's range: twips, menu numbers and counts are 32-bit.
  std::int32_t number(const Word& w) const;
  host::Twips twips(const Word& w) const { return static_cast<host::Twips>(number(w)); }
  // What a file browser answer names must be there when the browser takes it.
  void checkBrowsed(const host::emu::DialogAnswer& a, const std::string& written) const;
  std::filesystem::path hostFile(std::string_view path, bool create);

  std::string fileName_;
  SessionOptions options_;
  std::filesystem::path root_;
  bool removeRoot_ = false;
  std::unique_ptr<host::emu::Host> host_;
  std::unique_ptr<Transcript> transcript_;
  std::vector<Line> lines_;
  std::size_t next_ = 0;
  int current_ = 0;
  int failures_ = 0;
  int expectations_ = 0;                      // expectation lines played
  int expectationFailures_ = 0;               // of them, those that failed
  std::vector<std::string> snapshots_;        // the pictures written, as the session named them
  std::vector<std::string> drawingsWritten_;  // goldens written by --update-drawings
  std::uint32_t toolbarId_ = 0;
  std::string toolbarTitle_ = "VANTORIX";
  struct Queued {
    int line;
    host::emu::DialogAnswer answer;
  };
  std::array<std::deque<Queued>, host::emu::kDialogKinds> answers_;  // by dialog kind
  // The toolbar's timers as its last opening recorded them (upper-cased object), read once it
  // has closed.
  std::map<std::string, bool> timersRecorded_;
  bool toolbarShown_ = false;
  bool dialogsStay_ = false;  // information, stop and error boxes wait for their OK
};

}  // namespace vantorix::app
