#pragma once
// Plays a session against the emulated desktop: world set-up, a person's actions, answers to
// dialogs and expectations, with the transcript of what the toolbar did.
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

#include "app/session_lexer.h"
#include "app/session_parser.h"
#include "app/transcript.h"
#include "host/emu/host.h"

namespace vantorix::app {

struct SessionOptions {
  TranscriptFormat format = TranscriptFormat::Text;
  std::optional<std::filesystem::path> root;  // kept; otherwise a fresh temporary folder
  bool keep = false;                          // keep the temporary folder
  std::filesystem::path addonDir;             // the installed add-on's files
  std::vector<std::string> writeViewer;       // a real program for the host's "write"
  bool closeAtEnd = true;                     // the host closes what is still open when the session ends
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

  std::optional<host::emu::DialogAnswer> answerNow(const host::emu::DialogRequest& request) override;
  bool step() override;

  host::emu::Host& host() { return *host_; }
  const std::filesystem::path& root() const { return root_; }

  using Line = SessionLine;

 private:
  void setUpWorld();
  void execute(const Line& line);
  void expect(const Line& line);
  [[noreturn]] void stop(const std::string& message) const;
  void fail(const std::string& expected, const std::string& got);

  host::emu::Window& toolbar();
  host::emu::Window* toolbarOrNull() const;
  struct Target {
    host::emu::Window* window;
    host::emu::Node* node;
  };
  Target findObject(std::string_view name);
  host::emu::Window& windowNamed(std::string_view title);
  host::emu::Window& designWindow(std::string_view title);
  void pointAt(const Target& t, std::optional<host::emu::Point> local = std::nullopt);
  // An answer line: the open dialog of KIND takes it, or it waits for the next one.
  void give(const Line& line, const std::string& kind, host::emu::DialogAnswer a);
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
  std::uint32_t toolbarId_ = 0;
  std::string toolbarTitle_ = "VANTORIX";
  struct Queued {
    int line;
    host::emu::DialogAnswer answer;
  };
  std::map<std::string, std::deque<Queued>> answers_;  // by dialog kind
  // The toolbar's timers as its last opening recorded them (upper-cased object), read once it
  // has closed.
  std::map<std::string, bool> timersRecorded_;
  bool toolbarShown_ = false;
};

}  // namespace vantorix::app
