/*
 * Turns effects and played lines into session text. Effects gather in pending_ and movedObjects_
 * until flush appends them to body_ as "expect" lines, which happens before the next wait or line
 * so that each expectation follows the line that caused it. last_ holds the clock time the written
 * waits add up to, and full_ stops further growth.
 */
#include "app/desktop/recorder.h"

#include <algorithm>

#include "app/run/lexer.h"
#include "host/emu/designer.h"

namespace vantorix::app {

using host::emu::Effect;
using host::emu::EffectKind;
using host::emu::Host;
namespace effect = host::emu::effect;

namespace {
constexpr std::size_t kLongestRecording = 16u << 20;  // bytes of session text
constexpr std::int64_t kLongestWait = 2147483647;     // the language's limit for one wait

// The words none and active are written bare; other targets are quoted.
std::string target(const effect::Sent& s) {
  const std::string& t = s.target;
  return t == "none" || t == "active" ? t : quoteAlways(t);
}

// A palette window without a "StatusBar" object is passed over and the search goes on; with none
// found the text is empty.
std::string statusText(Host& h) {
  for (host::emu::Window* w : h.desktop().desktopList())
    if (w->def && w->palette)
      if (host::emu::Node* bar = h.findObject(*w, "StatusBar")) return bar->text;
  return {};
}

bool toolbarOpen(Host& h) {
  for (host::emu::Window* w : h.desktop().desktopList())
    if (w->def && w->palette) return true;
  return false;
}
}  // namespace

void SessionWriter::effect(const Effect& e) {
  if (full_) return;
  const auto k = e.kind();
  if (k == EffectKind::Sent || k == EffectKind::Dialog || k == EffectKind::Launched ||
      (k == EffectKind::Wrote && e.as<effect::Wrote>()->ok) || (k == EffectKind::Opened && e.as<effect::Opened>()->ok))
    pending_.push_back(e);
  // Keeps each window and object pair once, in order of first move. Three moves of one object
  // before a flush give one position line, with the rectangle it has at the flush.
  auto moved = [this](const std::string& window, const std::string& object) {
    std::pair<std::string, std::string> key{window, object};
    if (std::find(movedObjects_.begin(), movedObjects_.end(), key) == movedObjects_.end()) movedObjects_.push_back(key);
  };
  if (auto d = e.as<effect::Design>())
    for (const auto& o : d->objects) moved(d->window, o);
  if (auto m = e.as<effect::Moved>()) moved(m->window, m->object);
}

void SessionWriter::flush(Host& h) {
  if (full_) return;
  for (const Effect& e : pending_) {
    std::string line;
    if (auto s = e.as<effect::Sent>(); s && s->menu)
      line = "expect sent menu " + std::to_string(*s->menu) + " to " + target(*s);
    else if (s)
      line = "expect sent keys " + quoteAlways(s->keys.value_or("")) + " to " + target(*s);
    else if (auto d = e.as<effect::Dialog>())
      line =
          "expect dialog " + host::emu::kindName(d->dialog) + " " + quoteAlways(d->title) + " " + quoteAlways(d->text);
    else if (auto w = e.kind() == EffectKind::Wrote ? e.as<effect::Wrote>() : nullptr)
      line = "expect wrote " + quote(w->key) + " " + quoteAlways(w->value);
    else if (auto o = e.kind() == EffectKind::Opened ? e.as<effect::Opened>() : nullptr)
      line = "expect opened " + o->what + " " + quoteAlways(o->path);
    else if (auto l = e.as<effect::Launched>(); l && l->args.size() == 1)
      line = "expect launched " + quote(l->program) + " " + quoteAlways(l->args[0]);
    // A launch with no argument or several matches no branch above, so its line is empty and is
    // dropped.
    if (!line.empty()) body_ += line + "\n";
  }
  pending_.clear();
  for (const auto& [window, object] : movedObjects_) {
    host::emu::Window* w = h.desktop().find(window);
    // A window or object that is gone by now gets no position line.
    host::emu::Node* n = w ? h.findObject(*w, object) : nullptr;
    if (n)
      body_ += "expect position " + quoteAlways(window) + " " + quote(object) + " " + std::to_string(n->r.x) + " " +
               std::to_string(n->r.y) + " " + std::to_string(n->r.w) + " " + std::to_string(n->r.h) + "\n";
  }
  movedObjects_.clear();
}

void SessionWriter::expectStatus(Host& h) {
  // Written without a flush, so it precedes the expectations still pending.
  if (!full_ && toolbarOpen(h)) body_ += "expect status " + quoteAlways(statusText(h)) + "\n";
}

std::vector<std::int64_t> SessionWriter::waitTo(Host& h, std::int64_t t) {
  std::vector<std::int64_t> waits;
  if (full_ || t <= last_) return waits;
  flush(h);
  // A gap of 3000000000 becomes waits of 2147483647 and 852516353.
  for (std::int64_t left = t - last_; left > 0; left -= waits.back()) {
    waits.push_back(std::min(left, kLongestWait));
    body_ += "wait " + std::to_string(waits.back()) + "\n";
  }
  last_ = t;
  return waits;
}

void SessionWriter::line(Host& h, const std::string& text) {
  if (full_) return;
  flush(h);
  // The line that would take it past the limit is not written, and room is kept for the note
  // that says so: no recording is longer.
  const std::string full =
      "# The recording stopped here: it had grown to " + std::to_string(kLongestRecording >> 20) + " MiB.";
  // The 2 counts the newlines after the text and after the note.
  if (body_.size() + text.size() + full.size() + 2 > kLongestRecording) {
    end(full);
    return;
  }
  body_ += text + "\n";
}

void SessionWriter::retract(Mark m) {
  if (m.body < body_.size()) body_.resize(m.body);
  // Winding the clock back lets the next wait cover the removed one: from 100, a wait to 250 taken
  // back and then a wait to 300 writes 200.
  last_ = m.last;
}

// The first call wins, and effects not yet flushed are discarded.
void SessionWriter::end(const std::string& note) {
  if (full_) return;
  if (!note.empty()) body_ += note + "\n";
  note_ = note.rfind("# ", 0) == 0 ? note.substr(2) : note;
  full_ = true;
  pending_.clear();
  movedObjects_.clear();
}

std::string SessionWriter::text(Host& h) {
  // Moves what is pending into body_, so a second call does not write it twice.
  flush(h);
  std::string out = world_;
  if (!out.empty() && out.back() != '\n') out += "\n";
  return out + body_;
}

}  // namespace vantorix::app
