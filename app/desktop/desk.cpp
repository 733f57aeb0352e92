// The desk: lines played, their time, their transcript, and what "Save as session" takes.
#include "app/desktop/desk.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/run/lexer.h"

namespace vantorix::app {

namespace fs = std::filesystem;
using host::emu::DialogKind;
using host::emu::EffectKind;
using nlohmann::json;

namespace {

// The lines whose status line a replay reads the same, written after them.
bool pressLine(const std::string& line) {
  for (std::string_view w : {"press ", "tab ", "tab-label ", "right-click ", "click-at ", "right-click-at "})
    if (line.rfind(w, 0) == 0) return true;
  return false;
}

std::string_view dialogName(DialogKind k) {
  switch (k) {
    case DialogKind::MsgInfo:
      return "information box";
    case DialogKind::MsgStop:
      return "stop box";
    case DialogKind::MsgQuestion:
      return "question box";
    case DialogKind::View:
      return "text prompt";
    case DialogKind::ErrorShow:
      return "error box";
    case DialogKind::FileBrowser:
      return "file browser";
    case DialogKind::Popup:
      return "popup menu";
  }
  return "dialog";
}

// What the file browser offers of a folder: the forms, reports and scripts in it.
bool offered(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view e : {".FSL", ".FDL", ".RSL", ".RDL", ".SSL", ".SDL"})
    if (ext == e) return true;
  return false;
}

}  // namespace

Desk::Desk(Session& session, std::ostringstream& out, std::string world, std::string extra)
    : s_(session), h_(session.host()), out_(out), writer_(std::move(world)), extra_(std::move(extra)) {
  h_.recorder().addSink([this](const host::emu::Effect& e) { writer_.effect(e); });
}

bool Desk::open(std::string& why) {
  Failure f = play("open-toolbar");
  why = f.reason;
  return f.status == 200 && f.reason.empty();
}

void Desk::drain() {
  std::string s = out_.str();
  if (s.empty()) return;
  out_.str("");
  if (cut_ == std::string::npos) transcript_ += s;
  // The page shows the last lines.
  partial_ += s;
  std::size_t start = 0;
  for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines_.emplace_back(partial_, start, nl - start);
    if (lines_.size() > 200) lines_.pop_front();
  }
  partial_.erase(0, start);
}

void Desk::waitTo(std::int64_t t) {
  for (std::int64_t w : writer_.waitTo(h_, t)) s_.echo("wait " + std::to_string(w));
}

void Desk::end(const std::string& why) {
  notice_ = why;
  if (writer_.ended()) return;
  writer_.end("");
  cut_ = transcript_.size();
}

void Desk::nested() {
  ++nestedTurns_;
  drain();
  for (auto& a : waiting_) a({200, ""});
  waiting_.clear();
}

void Desk::take(const json& g, const std::function<void(Failure)>& answer) {
  if (!g.is_object()) return answer({400, "the input is no JSON object"});
  std::string why;
  std::string line = lineOf(g, why);
  if (!why.empty()) return answer({400, why});
  if (line.empty()) return answer({200, ""});
  // Told before a nested loop turns, if the line opens one: its answer is what the page waits for.
  auto told = std::make_shared<bool>(false);
  waiting_.push_back([answer, told](Failure f) {
    *told = true;
    answer(std::move(f));
  });
  const std::size_t mine = waiting_.size();
  Failure f = play(line);
  if (*told) return;
  waiting_.resize(mine - 1);
  answer(std::move(f));
}

Failure Desk::play(const std::string& line) {
  drain();  // what came before stays, whatever this line does
  const auto mark = writer_.mark(h_);
  const std::size_t turnsBefore = nestedTurns_;
  const bool outermost = h_.loop().depth() == 0;
  notice_.clear();
  waitTo(h_.loop().now());
  const bool wasEnded = writer_.ended();
  writer_.line(h_, line);
  if (!wasEnded && writer_.ended()) {
    // The recording grew to its limit here: its transcript stops where it does, with the
    // heading that the recording's last comment prints.
    drain();
    std::ostringstream heading;
    Transcript(heading, TranscriptFormat::Text).heading(writer_.lastNote());
    transcript_ += heading.str();
    cut_ = transcript_.size();
  }
  Session::Played r = s_.play(line, ++played_);
  using R = Session::Played::Result;
  if (r.result == R::Refused && nestedTurns_ == turnsBefore) {
    // Not played, as a run would have stopped before it: neither recorded nor shown.
    writer_.retract(mark);
    out_.str("");
    return {400, r.reason};
  }
  drain();
  if (r.result != R::Played) {
    // A run stops at this line: the recording ends with it, the desktop goes on.
    end(r.reason);
    return {200, r.reason};
  }
  if (outermost && pressLine(line)) writer_.expectStatus(h_);
  return {200, ""};
}

void Desk::turn(std::int64_t now) {
  auto& loop = h_.loop();
  while (auto due = loop.nextDue()) {
    if (*due > now) break;
    drain();
    std::string failed;
    try {
      loop.advanceTo(*due);
    } catch (const host::HostError& e) {
      failed = e.what();
    }
    // A turn that printed is where a replay's wait must end, so its lines come between the same
    // lines of the session.
    std::string printed = out_.str();
    if (!printed.empty() || !failed.empty()) {
      out_.str("");
      waitTo(*due);
      out_ << printed;
      drain();
    }
    if (!failed.empty()) end(failed);
  }
  loop.advanceTo(std::max(now, loop.now()));
}

bool Desk::save(std::string& session, std::string& transcript, std::string& why) {
  if (host::emu::Window* d = h_.desktop().modal()) {
    why = "Not saved: the " + std::string(dialogName(d->dialog->request.kind)) + " is open; finish or cancel it first";
    return false;
  }
  if (h_.loop().depth() > 0) {
    why = "Not saved: a form waits for a window to close; close it first";
    return false;
  }
  drain();
  waitTo(h_.loop().now());  // the recording ends at the turn that saved it
  drain();
  std::string text = writer_.text(h_);
  // The files the file browser offers, as the drive holds them now: one a person put there by
  // hand and then chose is there in the replay too. The add-on's folder is every run's already.
  std::string files = extra_;
  for (const auto& [alias, dir] : h_.world().aliases()) {
    if (host::emu::equalsNoCase(dir, "C:\\VANTORIX")) continue;
    auto real = h_.world().resolve(dir);
    if (!real) continue;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(*real, ec), e; !ec && it != e; it.increment(ec))
      if (it->is_regular_file(ec) && offered(it->path().filename().string()))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      const std::string path = dir + "\\" + n;
      std::string line = "file " + quoteHostAlways(path) + "\n";
      // One the world makes already, as its lines write it, is made once.
      if (files.find(line) == std::string::npos && text.find("\nfile " + path + "\n") == std::string::npos &&
          text.find("\n" + line) == std::string::npos)
        files += line;
    }
  }
  // After the opening comment: the lines that make files print nothing, so the transcript stays.
  std::size_t afterHeading = text.find('\n');
  text.insert(afterHeading == std::string::npos ? text.size() : afterHeading + 1, files);
  session = std::move(text);
  transcript = cut_ == std::string::npos ? transcript_ : transcript_.substr(0, cut_);
  return true;
}

}  // namespace vantorix::app
