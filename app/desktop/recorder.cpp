#include "app/desktop/recorder.h"

#include <algorithm>

#include "app/run/lexer.h"
#include "host/emu/designer.h"

namespace vantorix::app {

using host::emu::Effect;
using host::emu::Host;

namespace {
constexpr std::size_t kLongestRecording = 16u << 20;  // bytes of session text

std::string target(const Effect& e) {
  std::string t = e.str("target");
  return t == "none" || t == "active" ? t : quoteAlways(t);
}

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
  const std::string& k = e.kind;
  if (k == "sent" || k == "dialog" || k == "launched" || ((k == "wrote" || k == "opened") && e.flag("ok")))
    pending_.push_back(e);
  if (k == "design" || k == "moved") {
    std::vector<std::string> objects;
    if (auto v = e.find("objects"))
      if (auto a = std::get_if<std::vector<std::string>>(v)) objects = *a;
    if (auto o = e.find("object"))
      if (auto s = std::get_if<std::string>(o)) objects.push_back(*s);
    for (auto& o : objects) {
      std::pair<std::string, std::string> key{e.str("window"), o};
      if (std::find(movedObjects_.begin(), movedObjects_.end(), key) == movedObjects_.end())
        movedObjects_.push_back(key);
    }
  }
}

void SessionWriter::flush(Host& h) {
  for (const Effect& e : pending_) {
    const std::string& k = e.kind;
    std::string line;
    if (k == "sent" && e.find("menu"))
      line = "expect sent menu " + e.str("menu") + " to " + target(e);
    else if (k == "sent")
      line = "expect sent keys " + quoteAlways(e.str("keys")) + " to " + target(e);
    else if (k == "dialog")
      line = "expect dialog " + e.str("dialog") + " " + quoteAlways(e.str("title")) + " " + quoteAlways(e.str("text"));
    else if (k == "wrote")
      line = "expect wrote " + quote(e.str("key")) + " " + quoteAlways(e.str("value"));
    else if (k == "opened")
      line = "expect opened " + e.str("what") + " " + quoteAlways(e.str("path"));
    else if (k == "launched") {
      auto v = e.find("args");
      auto a = v ? std::get_if<std::vector<std::string>>(v) : nullptr;
      if (a && a->size() == 1) line = "expect launched " + quote(e.str("program")) + " " + quoteAlways((*a)[0]);
    }
    if (!line.empty()) body_ += line + "\n";
  }
  pending_.clear();
  for (const auto& [window, object] : movedObjects_) {
    host::emu::Window* w = h.findWindow(window);
    host::emu::Node* n = w ? h.findObject(*w, object) : nullptr;
    if (n)
      body_ += "expect position " + quoteAlways(window) + " " + quote(object) + " " + std::to_string(n->r.x) + " " +
               std::to_string(n->r.y) + " " + std::to_string(n->r.w) + " " + std::to_string(n->r.h) + "\n";
  }
  movedObjects_.clear();
}

void SessionWriter::expectStatus(Host& h) {
  if (!full_ && toolbarOpen(h)) body_ += "expect status " + quoteAlways(statusText(h)) + "\n";
}

void SessionWriter::action(Host& h, std::int64_t t, const std::string& line) {
  if (full_) return;
  flush(h);
  if (body_.size() > kLongestRecording) {
    body_ += "# The recording stopped here: it had grown to " + std::to_string(kLongestRecording >> 20) + " MiB.\n";
    full_ = true;
    pending_.clear();
    return;
  }
  if (t > last_) body_ += "wait " + std::to_string(t - last_) + "\n";
  last_ = std::max(last_, t);
  body_ += line + "\n";
}

std::string SessionWriter::text(Host& h) {
  flush(h);
  std::string out = "# What a person did on the vantorix desktop, as a session that vantorix run replays.\n";
  out += world_;
  if (!world_.empty() && world_.back() != '\n') out += "\n";
  out += "open-toolbar\n" + body_;
  return out;
}

}  // namespace vantorix::app
