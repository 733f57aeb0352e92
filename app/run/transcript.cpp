/*
 * Turns effects and the runner's own lines into a transcript, as text for a reader or as one JSON
 * object per line. An effect's text comes from the textOf overload for its record, while JSON
 * walks the record's fields, so a field added to the walk shows up in JSON by itself but in most
 * text lines only once textOf names it. Effects are formatted as host text and converted to UTF-8
 * afterwards; actions, headings and notes are only mended where their bytes are no UTF-8. Text
 * output also remembers what it last showed and drops repeats, so the order of effects decides
 * what is printed.
 */
#include "app/run/transcript.h"

#include <cstdio>

#include "app/run/lexer.h"
#include "app/run/printable.h"
#include "host/emu/code_page.h"

namespace vantorix::app {

using host::emu::Effect;

// A length of 0 marks a byte that starts no valid sequence. Just that one byte is replaced, so
// reading picks up again at the very next one: "a", 0xFF, "b" becomes "a", U+FFFD, "b".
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

// Bytes from 0x80 up pass through as they are, so the result is in whatever encoding S had and the
// caller converts or mends it. The loop takes unsigned char because a signed one would make those
// bytes negative and send them into the control-character branch.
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
namespace effect = host::emu::effect;

std::string jsonValue(std::int64_t n) { return std::to_string(n); }
std::string jsonValue(const std::string& s) { return jsonString(s); }
// A bare char pointer would choose this overload over the std::string one, since pointer to bool
// is a built-in conversion; hand text over as std::string.
std::string jsonValue(bool b) { return b ? "true" : "false"; }
std::string jsonValue(host::emu::DialogKind k) { return jsonString(host::emu::kindName(k)); }
std::string jsonValue(const std::vector<std::string>& a) {
  std::string out = "[";
  for (std::size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + jsonString(a[i]);
  return out + "]";
}
std::string jsonValue(const host::emu::MenuItems& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += std::string(i ? "," : "") + "{\"text\":" + jsonString(items[i].first) +
           ",\"checked\":" + (items[i].second ? "true" : "false") + "}";
  return out + "]";
}

// Calls F(key, value) for each field of R that it holds, in the order of the record.
template <class R, class F>
void eachField(const R& r, F&& f) {
  r.fields([&]<class V>(const char* key, const V& v) {
    // Optional fields are recognised at compile time by their has_value. An empty one is skipped,
    // so its key is missing from the output rather than null.
    if constexpr (requires { v.has_value(); }) {
      if (v) f(key, *v);
    } else {
      f(key, v);
    }
  });
}

std::string q(std::string_view s) { return quoteHostAlways(s); }
std::string named(std::string_view s) { return quoteHost(s); }
std::string ok(bool b) { return b ? "ok" : "failed"; }
std::string n(std::int64_t v) { return std::to_string(v); }

// The text of each kind after its word.
std::string textOf(const effect::Dock& r) { return " " + n(r.x) + " " + n(r.y) + " " + n(r.w) + " " + n(r.h); }
std::string textOf(const effect::Status& r) { return " " + q(r.text); }
std::string textOf(const effect::Sent& r) {
  // A menu number wins over keys. Menu 5 sent to "none" with window "Plan" reads: menu 5 to none
  // in "Plan". The bare word tells such a target from a quoted window name.
  std::string body = r.menu ? " menu " + n(*r.menu) : " keys " + q(r.keys.value_or(""));
  const std::string& t = r.target;
  bool nameless = t == "none" || t == "active";
  body += " to " + (nameless ? t : q(t));
  // Where keys sent to "active" landed, and which window a menu command with none went to.
  if (nameless) body += " in " + q(r.window);
  return body;
}
std::string textOf(const effect::Activate& r) { return " " + q(r.window); }
std::string textOf(const effect::Dialog& r) {
  std::string body = " " + host::emu::kindName(r.dialog) + " " + q(r.title) + " " + q(r.text);
  if (r.answer) body += " -> " + q(*r.answer);
  return body;
}
std::string textOf(const effect::Wrote& r) {
  return " " + r.file + " [" + r.section + "] " + r.key + "=" + q(r.value) + " " + ok(r.ok);
}
std::string textOf(const effect::WriteFailed& r) {
  return " " + r.file + " [" + r.section + "] " + r.key + "=" + q(r.value);
}
std::string textOf(const effect::Opened& r) { return " " + r.what + " " + q(r.path) + " " + ok(r.ok); }
std::string textOf(const effect::OpenFailed& r) { return " " + r.what + " " + q(r.path); }
std::string textOf(const effect::Moved& r) {
  return " " + q(r.window) + " " + named(r.object) + " " + n(r.x) + " " + n(r.y) + " " + n(r.w) + " " + n(r.h);
}
std::string textOf(const effect::Group& r) { return " " + q(r.window) + " " + jsonValue(r.value) + " " + ok(r.ok); }
std::string textOf(const effect::Caption& r) { return " " + named(r.object) + " " + q(r.text); }
std::string textOf(const effect::Label& r) { return " " + named(r.object) + " " + q(r.text) + " " + r.color; }
std::string textOf(const effect::Timer& r) {
  // A stopped timer has no interval to show.
  return " " + named(r.object) + (r.state != "stopped" ? " " + n(r.ms) : "") + " " + r.state;
}
std::string textOf(const effect::Launched& r) {
  std::string body = " " + r.program;
  for (const auto& s : r.args) body += " " + q(s);
  return body;
}
std::string textOf(const effect::Shown& r) { return " " + named(r.object); }
std::string textOf(const effect::Toolbar& r) { return " " + r.state; }
std::string textOf(const effect::Window& r) { return " " + q(r.title) + " " + r.state; }
std::string textOf(const effect::Refused& r) { return " " + q(r.window); }
std::string textOf(const effect::Answer& r) { return " " + host::emu::kindName(r.dialog) + " -> " + q(r.answer); }
std::string textOf(const effect::Pointer& r) { return " " + r.shape; }
std::string textOf(const effect::Updates& r) { return r.delayed ? " delayed" : " resumed"; }
std::string textOf(const effect::Pushed& r) { return " " + named(r.object) + (r.down ? " down" : " up"); }
std::string textOf(const effect::Design& r) {
  std::string body;
  // Design text is built from the field walk, so its values are written as in JSON: strings
  // quoted, lists in brackets.
  eachField(r, [&](const char* key, const auto& v) { body += std::string(" ") + key + "=" + jsonValue(v); });
  return body;
}
}  // namespace

std::string formatText(const Effect& e) {
  char stamp[32];
  // The stamp is nine characters wide for times of up to six digits (1500 gives "[  1500] "), and
  // effectSummary cuts nine characters off the front; a change of this layout has to be made there
  // too.
  std::snprintf(stamp, sizeof stamp, "[%6lld] ", static_cast<long long>(e.t));
  // Each record type the effect can hold needs a textOf overload, or this visit does not compile.
  return stamp + host::emu::kindName(e.kind()) + std::visit([](const auto& r) { return textOf(r); }, e.record);
}

// The time and the kind come first, then the record's own fields. The result is still host text,
// and jsonString has already escaped its control characters below 0x20, so print converts it
// without passing it through printable.
std::string formatJson(const Effect& e) {
  std::string out = "{\"t\":" + std::to_string(e.t) + ",\"kind\":" + jsonString(host::emu::kindName(e.kind()));
  std::visit(
      [&](const auto& r) {
        eachField(r, [&](const char* key, const auto& v) { out += "," + jsonString(key) + ":" + jsonValue(v); });
      },
      e.record);
  return out + "}";
}

void Transcript::print(const Effect& e) {
  // A toolbar opened again docks where the closed one stood: its first dock is news all the same.
  if (auto t = e.as<effect::Toolbar>(); t && t->state == "open") lastDock_.clear();
  // Repeats are dropped for text alone. A dropped effect returns before inHeading_ is cleared, so
  // it does not end a run of heading lines.
  if (format_ == TranscriptFormat::Text) {
    if (auto d = e.as<effect::Dock>()) {
      std::string where = textOf(*d);
      if (where == lastDock_) return;
      lastDock_ = where;
    }
    if (auto p = e.as<effect::Pointer>()) {
      if (p->shape == lastPointer_) return;
      lastPointer_ = p->shape;
    }
    // A caption or a label painted again as it was is no news to a reader (JSON keeps it).
    auto repeated = [&](std::string key, std::string look) {
      // LOOK is copied into a new entry, not moved, because it is still needed for the comparison
      // and the assignment below. Just the latest look is kept for a key: captions A, A, B, A
      // print as A, B, A.
      auto [it, fresh] = lastLook_.try_emplace(std::move(key), look);
      if (!fresh && it->second == look) return true;
      it->second = std::move(look);
      return false;
    };
    if (auto c = e.as<effect::Caption>(); c && repeated("caption " + c->object, c->text + "\n")) return;
    // The line break keeps text and colour apart, so that "ab" with "c" and "a" with "bc" do not
    // count as the same look. The word before the object keeps its caption and its label under
    // separate keys.
    if (auto l = e.as<effect::Label>(); l && repeated("label " + l->object, l->text + "\n" + l->color)) return;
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
    // The text is mended before it is quoted, so the JSON line stays valid UTF-8 whatever bytes
    // the session line held.
    out_ << "{\"t\":" << t << ",\"kind\":\"action\",\"line\":" << line << ",\"text\":" << jsonString(wellFormed(text))
         << "}\n";
    return;
  }
  out_ << "> " << printable(wellFormed(text)) << '\n';
  inHeading_ = false;
}

// Headings appear in text output alone. Of two in a row, the first gets a blank line before it and
// the second follows directly.
void Transcript::heading(const std::string& text) {
  if (format_ != TranscriptFormat::Text) return;
  // A comment of several lines is one heading.
  out_ << (inHeading_ ? "## " : "\n## ") << printable(wellFormed(text)) << '\n';
  inHeading_ = true;
}

// JSON holds ready-made members without braces and is spliced in unescaped: kind "end" with
// "failed":2 gives {"kind":"end","failed":2}. TEXT is used for the text format alone, KIND and
// JSON for the other.
void Transcript::note(const std::string& kind, const std::string& text, const std::string& json) {
  if (format_ == TranscriptFormat::Json)
    out_ << wellFormed("{\"kind\":" + jsonString(kind) + (json.empty() ? "" : "," + json) + "}") << "\n";
  else
    out_ << printable(wellFormed(text)) << '\n';
}

}  // namespace vantorix::app
