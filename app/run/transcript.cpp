#include "app/run/transcript.h"

#include <cstdio>

#include "app/run/lexer.h"
#include "app/run/printable.h"
#include "host/emu/code_page.h"

namespace vantorix::app {

using host::emu::Effect;
using host::emu::EffectKind;
using host::emu::FieldValue;

std::string wellFormed(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = host::emu::utf8Length(s.substr(i));
    if (len) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no UTF-8
      ++i;
    }
  }
  return out;
}

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {
std::string jsonValue(const FieldValue& v) {
  struct Visit {
    std::string operator()(std::int64_t n) const { return std::to_string(n); }
    std::string operator()(const std::string& s) const { return jsonString(s); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::vector<std::string>& a) const {
      std::string out = "[";
      for (std::size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + jsonString(a[i]);
      return out + "]";
    }
    std::string operator()(const host::emu::MenuItems& items) const {
      std::string out = "[";
      for (std::size_t i = 0; i < items.size(); ++i)
        out += std::string(i ? "," : "") + "{\"text\":" + jsonString(items[i].first) +
               ",\"checked\":" + (items[i].second ? "true" : "false") + "}";
      return out + "]";
    }
  };
  return std::visit(Visit{}, v);
}

std::string q(const Effect& e, std::string_view key) { return quoteHostAlways(e.str(key)); }
std::string named(const Effect& e, std::string_view key) { return quoteHost(e.str(key)); }
std::string ok(const Effect& e) { return e.flag("ok") ? "ok" : "failed"; }
}  // namespace

std::string formatText(const Effect& e) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%6lld] ", static_cast<long long>(e.t));
  std::string body = e.kind.name();
  switch (e.kind) {
    case EffectKind::Dock:
      body += " " + e.str("x") + " " + e.str("y") + " " + e.str("w") + " " + e.str("h");
      break;
    case EffectKind::Status:
      body += " " + q(e, "text");
      break;
    case EffectKind::Sent: {
      if (e.find("menu"))
        body += " menu " + e.str("menu");
      else
        body += " keys " + q(e, "keys");
      std::string t = e.str("target");
      body += " to " + ((t == "none" || t == "active") ? t : quoteHostAlways(t));
      // Where keys sent to "active" landed, and which window a menu command with none went to.
      if ((t == "none" || t == "active") && e.find("window")) body += " in " + q(e, "window");
      break;
    }
    case EffectKind::Activate:
      body += " " + q(e, "window");
      break;
    case EffectKind::Dialog:
      body += " " + e.str("dialog") + " " + q(e, "title") + " " + q(e, "text");
      if (e.find("answer")) body += " -> " + q(e, "answer");
      break;
    case EffectKind::Wrote:
      body += " " + e.str("file") + " [" + e.str("section") + "] " + e.str("key") + "=" + q(e, "value") + " " + ok(e);
      break;
    case EffectKind::WriteFailed:
      body += " " + e.str("file") + " [" + e.str("section") + "] " + e.str("key") + "=" + q(e, "value");
      break;
    case EffectKind::Opened:
      body += " " + e.str("what") + " " + q(e, "path") + " " + ok(e);
      break;
    case EffectKind::OpenFailed:
      body += " " + e.str("what") + " " + q(e, "path");
      break;
    case EffectKind::Moved:
      body += " " + q(e, "window") + " " + named(e, "object") + " " + e.str("x") + " " + e.str("y") + " " + e.str("w") +
              " " + e.str("h");
      break;
    case EffectKind::Group:
      body += " " + q(e, "window") + " " + e.str("value") + " " + ok(e);
      break;
    case EffectKind::Caption:
      body += " " + named(e, "object") + " " + q(e, "text");
      break;
    case EffectKind::Label:
      body += " " + named(e, "object") + " " + q(e, "text") + " " + e.str("color");
      break;
    case EffectKind::Timer:
      // A stopped timer has no interval to show.
      body += " " + named(e, "object");
      if (e.str("state") != "stopped") body += " " + e.str("ms");
      body += " " + e.str("state");
      break;
    case EffectKind::Launched:
      body += " " + e.str("program");
      if (auto v = e.find("args"))
        if (auto a = std::get_if<std::vector<std::string>>(v))
          for (const auto& s : *a) body += " " + quoteHostAlways(s);
      break;
    case EffectKind::Shown:
    case EffectKind::Hidden:
      body += " " + named(e, "object");
      break;
    case EffectKind::Toolbar:
      body += " " + e.str("state");
      break;
    case EffectKind::Window:
      body += " " + q(e, "title") + " " + e.str("state");
      break;
    case EffectKind::Refused:
      body += " " + q(e, "window");
      break;
    case EffectKind::Answer:
      body += " " + e.str("dialog") + " -> " + q(e, "answer");
      break;
    case EffectKind::Pointer:
      body += " " + e.str("shape");
      break;
    case EffectKind::Updates:
      body += e.flag("delayed") ? " delayed" : " resumed";
      break;
    case EffectKind::Pushed:
      body += " " + named(e, "object") + (e.flag("down") ? " down" : " up");
      break;
    case EffectKind::Design:
      for (const auto& [key, v] : e.fields) body += " " + key + "=" + jsonValue(v);
      break;
  }
  return stamp + body;
}

std::string formatJson(const Effect& e) {
  std::string out = "{\"t\":" + std::to_string(e.t) + ",\"kind\":" + jsonString(e.kind.name());
  for (const auto& [key, v] : e.fields) out += "," + jsonString(key) + ":" + jsonValue(v);
  return out + "}";
}

void Transcript::print(const Effect& e) {
  // A toolbar opened again docks where the closed one stood: its first dock is news all the same.
  if (e.kind == EffectKind::Toolbar && e.str("state") == "open") lastDock_.clear();
  if (e.kind == EffectKind::Dock && format_ == TranscriptFormat::Text) {
    std::string where = e.str("x") + " " + e.str("y") + " " + e.str("w") + " " + e.str("h");
    if (where == lastDock_) return;
    lastDock_ = where;
  }
  if (e.kind == EffectKind::Pointer && format_ == TranscriptFormat::Text) {
    if (e.str("shape") == lastPointer_) return;
    lastPointer_ = e.str("shape");
  }
  // A caption or a label painted again as it was is no news to a reader (JSON keeps it).
  if ((e.kind == EffectKind::Caption || e.kind == EffectKind::Label) && format_ == TranscriptFormat::Text) {
    std::string key = std::string(e.kind == EffectKind::Caption ? "caption " : "label ") + e.str("object");
    std::string look = e.str("text") + "\n" + e.str("color");
    auto [it, fresh] = lastLook_.try_emplace(key, look);
    if (!fresh && it->second == look) return;
    it->second = look;
  }
  // The line is host text; what is printed is UTF-8, its control bytes escaped for the terminal.
  if (format_ == TranscriptFormat::Json)
    out_ << host::emu::fromHostText(formatJson(e)) << '\n';
  else
    out_ << printable(host::emu::fromHostText(formatText(e))) << '\n';
  inHeading_ = false;
}

void Transcript::action(std::int64_t t, int line, const std::string& text) {
  if (format_ == TranscriptFormat::Json) {
    out_ << "{\"t\":" << t << ",\"kind\":\"action\",\"line\":" << line
         << ",\"text\":" << jsonString(wellFormed(text)) << "}\n";
    return;
  }
  out_ << "> " << printable(wellFormed(text)) << '\n';
  inHeading_ = false;
}

void Transcript::heading(const std::string& text) {
  if (format_ != TranscriptFormat::Text) return;
  // A comment of several lines is one heading.
  out_ << (inHeading_ ? "## " : "\n## ") << printable(wellFormed(text)) << '\n';
  inHeading_ = true;
}

void Transcript::note(const std::string& kind, const std::string& text, const std::string& json) {
  if (format_ == TranscriptFormat::Json)
    out_ << wellFormed("{\"kind\":" + jsonString(kind) + (json.empty() ? "" : "," + json) + "}") << "\n";
  else
    out_ << printable(wellFormed(text)) << '\n';
}

}  // namespace vantorix::app
