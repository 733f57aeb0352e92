/*
 * Renders the host's effects as transcript lines, either as readable text or as one JSON object
 * per line. Transcript::print picks the form; formatText has a layout for each kind it knows, and
 * formatJson writes every field the same way. In text form, print also remembers the last dock and
 * pointer shape to leave out repeats, so what it prints depends on the effects before.
 */
#include "app/transcript.h"

#include <cstdio>

#include "app/session_lexer.h"

namespace vantorix::app {

using host::emu::Effect;
using host::emu::FieldValue;

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  // Unsigned on purpose: where char is signed, bytes from 0x80 up would be negative, pass the test
  // for control characters below and be escaped instead of copied.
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
          // The escape takes six characters and the terminator, so eight bytes are enough.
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
// The visitor has an overload for each type a field is seen to hold here; a new alternative in
// FieldValue needs one too, or std::visit will not compile.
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

std::string q(const Effect& e, std::string_view key) { return quoteAlways(e.str(key)); }
std::string ok(const Effect& e) { return e.flag("ok") ? "ok" : "failed"; }
}  // namespace

std::string formatText(const Effect& e) {
  char stamp[32];
  // Pads the time to at least six places so that the kinds line up: 42 gives "[    42] ". Longer
  // times widen the stamp and are not cut.
  std::snprintf(stamp, sizeof stamp, "[%6lld] ", static_cast<long long>(e.t));
  std::string body = e.kind;
  const std::string& k = e.kind;
  if (k == "dock") {
    body += " " + e.str("x") + " " + e.str("y") + " " + e.str("w") + " " + e.str("h");
  } else if (k == "status") {
    body += " " + q(e, "text");
  } else if (k == "sent") {
    // The presence of the "menu" field decides the form; without it the effect is written as keys.
    if (e.find("menu"))
      body += " menu " + e.str("menu");
    else
      body += " keys " + q(e, "keys");
    std::string t = e.str("target");
    // The words none and active stay bare, while any other target is quoted, even one without
    // blanks.
    body += " to " + ((t == "none" || t == "active") ? t : quoteAlways(t));
    // Where keys sent to "active" landed, and which window a menu command with none went to.
    if ((t == "none" || t == "active") && e.find("window")) body += " in " + q(e, "window");
  } else if (k == "activate") {
    body += " " + q(e, "window");
  } else if (k == "dialog") {
    body += " " + e.str("dialog") + " " + q(e, "title") + " " + q(e, "text");
    // The arrow appears only when the effect carries an answer.
    if (e.find("answer")) body += " -> " + q(e, "answer");
  } else if (k == "wrote") {
    body += " " + e.str("file") + " [" + e.str("section") + "] " + e.str("key") + "=" + q(e, "value") + " " + ok(e);
  } else if (k == "write-failed") {
    body += " " + e.str("file") + " [" + e.str("section") + "] " + e.str("key") + "=" + q(e, "value");
  } else if (k == "opened") {
    body += " " + e.str("what") + " " + q(e, "path") + " " + ok(e);
  } else if (k == "open-failed") {
    body += " " + e.str("what") + " " + q(e, "path");
  } else if (k == "moved") {
    body += " " + q(e, "window") + " " + quote(e.str("object")) + " " + e.str("x") + " " + e.str("y") + " " +
            e.str("w") + " " + e.str("h");
  } else if (k == "group") {
    body += " " + q(e, "window") + " " + e.str("value") + " " + ok(e);
  } else if (k == "caption") {
    body += " " + quote(e.str("object")) + " " + q(e, "text");
  } else if (k == "label") {
    body += " " + quote(e.str("object")) + " " + q(e, "text") + " " + e.str("color");
  } else if (k == "timer") {
    // A stopped timer has no interval to show.
    body += " " + quote(e.str("object"));
    if (e.str("state") != "stopped") body += " " + e.str("ms");
    body += " " + e.str("state");
  } else if (k == "launched") {
    body += " " + e.str("program");
    // Arguments are printed only if the field is there and holds a list of strings; each is quoted
    // on its own, so their boundaries stay visible even when one contains blanks.
    if (auto v = e.find("args"))
      if (auto a = std::get_if<std::vector<std::string>>(v))
        for (const auto& s : *a) body += " " + quoteAlways(s);
  } else if (k == "shown" || k == "hidden") {
    body += " " + quote(e.str("object"));
  } else if (k == "toolbar") {
    body += " " + e.str("state");
  } else if (k == "window") {
    body += " " + q(e, "title") + " " + e.str("state");
  } else if (k == "refused") {
    body += " " + q(e, "window");
  } else if (k == "answer") {
    body += " " + e.str("dialog") + " -> " + q(e, "answer");
  } else if (k == "pointer") {
    body += " " + e.str("shape");
  } else if (k == "updates") {
    body += e.flag("delayed") ? " delayed" : " resumed";
  } else {
    // A kind without a layout above still shows all its fields, as key=value with JSON values, so
    // a new kind is readable before it gets a branch.
    for (const auto& [key, v] : e.fields) body += " " + key + "=" + jsonValue(v);
  }
  return stamp + body;
}

std::string formatJson(const Effect& e) {
  std::string out = "{\"t\":" + std::to_string(e.t) + ",\"kind\":" + jsonString(e.kind);
  // Fields keep the order they have in the effect, after the time and the kind.
  for (const auto& [key, v] : e.fields) out += "," + jsonString(key) + ":" + jsonValue(v);
  return out + "}";
}

// Writes one line per effect, or none for a repeat in text form. JSON output skips nothing.
void Transcript::print(const Effect& e) {
  // A toolbar opened again docks where the closed one stood: its first dock is news all the same.
  if (e.kind == "toolbar" && e.str("state") == "open") lastDock_.clear();
  if (e.kind == "dock" && format_ == TranscriptFormat::Text) {
    // The whole rectangle is compared as text: after "0 0 800 60", the same again is dropped,
    // while "0 0 900 60" is printed and becomes the new reference. A cleared lastDock_ can never
    // match, since this string always contains blanks.
    std::string where = e.str("x") + " " + e.str("y") + " " + e.str("w") + " " + e.str("h");
    if (where == lastDock_) return;
    lastDock_ = where;
  }
  // Only a change of shape is news. Unlike the dock, the remembered shape is not reset when the
  // toolbar opens again.
  if (e.kind == "pointer" && format_ == TranscriptFormat::Text) {
    if (e.str("shape") == lastPointer_) return;
    lastPointer_ = e.str("shape");
  }
  out_ << (format_ == TranscriptFormat::Json ? formatJson(e) : formatText(e)) << '\n';
}

}  // namespace vantorix::app
