// The page's gestures as session lines: each gesture is checked whole, then becomes at most one
// line, which the desk plays. Nothing here calls the host for an input; what it reads of the host
// (what lies under a point) changes nothing.
#include <algorithm>
#include <cstdlib>

#include "app/desktop/desk.h"
#include "app/run/lexer.h"
#include "host/emu/designer.h"

namespace vantorix::app {

using host::emu::DialogKind;
using host::emu::Node;
using host::emu::Point;
using host::emu::Window;
using nlohmann::json;

namespace {

constexpr host::Twips kLimit = 1000000;  // no screen reaches further, in twips
constexpr host::Twips kDragSlack = 45;   // three pixels: less is a click

// The fields of a gesture, each checked for its type and range before anything is played; the
// first that is wrong names itself.
class Fields {
 public:
  explicit Fields(const json& g) : g_(g) {}
  bool twips(const char* key, host::Twips& out, host::Twips least = -kLimit) {
    auto it = g_.find(key);
    if (it == g_.end() || !it->is_number_integer()) return wrong(key, least);
    // Read as the type it holds: an unsigned beyond 63 bits is not wrapped into range.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(kLimit))
      return wrong(key, least);
    const std::int64_t v = it->get<std::int64_t>();
    if (v < least || v > kLimit) return wrong(key, least);
    out = static_cast<host::Twips>(v);
    return true;
  }
  bool point(Point& p) { return twips("x", p.x) && twips("y", p.y); }
  bool text(const char* key, std::string& out) {
    auto it = g_.find(key);
    if (it == g_.end() || !it->is_string()) {
      why_ = std::string(key) + " must be a text";
      return false;
    }
    out = it->get<std::string>();
    return true;
  }
  bool flag(const char* key, bool& out) {
    auto it = g_.find(key);
    if (it == g_.end()) return true;
    if (!it->is_boolean()) {
      why_ = std::string(key) + " must be true or false";
      return false;
    }
    out = it->get<bool>();
    return true;
  }
  const std::string& why() const { return why_; }

 private:
  bool wrong(const char* key, host::Twips least) {
    why_ = std::string(key) + " must be a whole number of twips from " + std::to_string(least) + " to " +
           std::to_string(kLimit);
    return false;
  }
  const json& g_;
  std::string why_;
};

std::string num(host::Twips v) { return std::to_string(v); }
std::string at(Point p) { return num(p.x) + " " + num(p.y); }

// What a point reached, as far as a line's aim has to reach it: the innermost button, or a tab
// (its label text apart), or else the object itself.
const Node* reached(const Node* hit) {
  for (const Node* n = hit; n; n = n->parent) {
    if (n->kind == host::ObjectKind::Button) return n;
    if (n->recno && n->parent && n->parent->kind == host::ObjectKind::MultiRecord)
      return hit->kind == host::ObjectKind::Field ? hit : n;
  }
  return hit;
}

// How a session names what a click at HIT reaches on a form: "" when no word names it.
std::string namedOn(Node* hit, bool right) {
  for (Node* n = hit; n; n = n->parent) {
    if (n->recno && n->parent && n->parent->kind == host::ObjectKind::MultiRecord && !right)
      return (hit->kind == host::ObjectKind::Field ? "tab-label " : "tab ") + std::to_string(n->recno);
    if (n->kind == host::ObjectKind::Button) return (right ? "right-click " : "press ") + quoteHost(n->callName());
  }
  return {};
}

Node* buttonOf(Node* hit) {
  for (Node* n = hit; n; n = n->parent)
    if (n->kind == host::ObjectKind::Button) return n;
  return nullptr;
}

// The named keys of the host's keystroke notation that the page types: a literal "%" (which
// alone holds Alt down) and the braces themselves.
constexpr std::string_view kBracedKeys[] = {"{%}", "{{}", "{}}"};

// Why TEXT is no keystroke string the host knows, or "".
std::string badKeys(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '%') {
      if (i + 1 >= text.size()) return "a \"%\" at the end holds Alt down with no key";
      i += 2;
      continue;
    }
    if (text[i] == '}') return "a \"}\" is typed as {}}";
    if (text[i] != '{') {
      ++i;
      continue;
    }
    auto known = std::find_if(std::begin(kBracedKeys), std::end(kBracedKeys),
                              [&](std::string_view k) { return text.substr(i, k.size()) == k; });
    if (known == std::end(kBracedKeys)) {
      std::string_view rest =
          text.substr(i, text.find('}', i) == std::string_view::npos ? text.size() - i : text.find('}', i) - i + 1);
      return "the host has no key " + std::string(rest);
    }
    i += known->size();
  }
  return {};
}

}  // namespace

std::string Desk::reaching(const std::string& named, Point p, const std::string& pointWord) {
  if (!named.empty())
    if (auto aim = s_.aimOf(named)) {
      Window* w = h_.desktop().windowAt(p);
      if (h_.desktop().windowAt(*aim) == w && reached(h_.pointer().objectAt(*aim)) == reached(h_.pointer().objectAt(p)))
        return named;
    }
  return pointWord + " " + at(p);
}

std::string Desk::moveLine(Point p) {
  // Played only when what lies under the point is not what lies under the host's pointer: a
  // form's object, or another window (a window other than a form hears no object).
  Window* w = h_.desktop().windowAt(p);
  Window* was = h_.desktop().windowAt(h_.pointer().at());
  auto under = [&](Window* in, Point q) -> const Node* {
    return in && in->def ? reached(h_.pointer().objectAt(q)) : nullptr;
  };
  if (w == was && under(w, p) == under(was, h_.pointer().at())) return {};
  if (!w) return "leave";
  std::string named;
  if (w->def)
    if (Node* b = buttonOf(h_.pointer().objectAt(p))) named = "hover " + quoteHost(b->callName());
  return reaching(named, p, "point-at");
}

std::string Desk::dialogLine(Window& d, Node* hit) {
  Node* b = buttonOf(hit);
  if (!b) return {};
  const std::string& label = b->label;
  const auto& request = d.dialog->request;
  switch (static_cast<DialogKind>(request.kind)) {
    case DialogKind::MsgQuestion:
      return "answer " + quoteHost(label);
    case DialogKind::Popup:
      return "popup " + quoteHostAlways(label);
    case DialogKind::FileBrowser: {
      if (label == "Cancel") return "browse cancel";
      // ":ALIAS:FILE", as the button reads.
      auto second = label.find(':', 1);
      auto dot = label.rfind('.');
      if (label.size() < 3 || label[0] != ':' || second == std::string::npos || dot == std::string::npos) return {};
      std::string ext = label.substr(dot);
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return "browse " + quoteHost(label.substr(1, second - 1)) + " \"\" " + quoteHost(label.substr(second + 1)) +
             " \"*" + ext + "\"";
    }
    case DialogKind::View:
      return label == "OK" ? "type " + quoteHostAlways(request.text) : "press " + quoteHost(label);
    case DialogKind::MsgInfo:
    case DialogKind::MsgStop:
    case DialogKind::ErrorShow:
      return "press " + quoteHost(label);
  }
  return {};
}

std::string Desk::upLine(Point p) {
  Window* w = h_.desktop().window(down_.window);
  if (!w) return {};
  const Point from = down_.at;
  const std::string title = quoteHostAlways(w->name());
  // A press on a window's caption raises it.
  if (!w->def && !w->dialog && host::emu::onCaption(*w, from.x, from.y)) return "raise " + title;
  if (w->isDesign() && !w->def) {
    // The designer's own gestures: a click on an object or the page, a drag. The window shows
    // its form at its zoom; the lines speak of the form's own twips.
    const bool click = std::abs(p.x - from.x) < kDragSlack && std::abs(p.y - from.y) < kDragSlack;
    const host::Twips dx = host::emu::formDistance(*w, p.x - from.x), dy = host::emu::formDistance(*w, p.y - from.y);
    const Point local = host::emu::formPoint(*w, from);
    Node* o = host::emu::designObjectAt(*w, local.x, local.y);
    const std::string shift = down_.shift ? " shift" : "";
    if (click)
      return o ? "click-object " + title + " " + quoteHost(o->name) + shift
               : "click-page " + title + " " + at(local) + shift;
    if (o && std::find(w->selection.begin(), w->selection.end(), o->id) != w->selection.end())
      return "drag-object " + title + " " + quoteHost(o->name) + " " + num(dx) + " " + num(dy);
    const Point corner = host::emu::formPoint(*w, {std::min(from.x, p.x), std::min(from.y, p.y)});
    return "drag-select " + title + " " + at(corner) + " " + num(std::abs(dx)) + " " + num(std::abs(dy));
  }
  // Anywhere else a press is a click where the button went down; a button fires only when the
  // release is over it too.
  Node* hit = h_.pointer().objectAt(from);
  if (Node* b = buttonOf(hit); b && (h_.desktop().windowAt(p) != w || buttonOf(h_.pointer().objectAt(p)) != b))
    return {};
  if (w->dialog && !h_.desktop().blocked(*w))
    if (std::string line = dialogLine(*w, hit); !line.empty()) return line;
  return reaching(w->def ? namedOn(hit, false) : std::string(), from, "click-at");
}

std::string Desk::rightLine(Point p) {
  Window* w = h_.desktop().windowAt(p);
  return reaching(w && w->def ? namedOn(h_.pointer().objectAt(p), true) : std::string(), p, "right-click-at");
}

namespace {
// The gestures the page sends, by the name it gives them.
enum class Gesture { Move, Leave, Down, Up, Right, Type, Keys, AppWindow, Raise, Close, Open, Press, Tab, OpenToolbar };
struct GestureName {
  std::string_view name;
  Gesture gesture;
};
constexpr GestureName kGestures[] = {{"move", Gesture::Move},   {"leave", Gesture::Leave},
                                     {"down", Gesture::Down},   {"up", Gesture::Up},
                                     {"right", Gesture::Right}, {"type", Gesture::Type},
                                     {"keys", Gesture::Keys},   {"app-window", Gesture::AppWindow},
                                     {"raise", Gesture::Raise}, {"close", Gesture::Close},
                                     {"open", Gesture::Open},   {"press", Gesture::Press},
                                     {"tab", Gesture::Tab},     {"open-toolbar", Gesture::OpenToolbar}};
}  // namespace

// Each gesture with the line it becomes.
std::string Desk::lineOf(const json& g, std::string& why) {
  Fields f(g);
  std::string kind;
  Point p;
  auto bad = [&](const std::string& reason) {
    why = reason;
    return std::string();
  };
  if (!f.text("kind", kind)) return bad(f.why());
  auto named =
      std::find_if(std::begin(kGestures), std::end(kGestures), [&](const GestureName& n) { return n.name == kind; });
  if (named == std::end(kGestures)) return bad("unknown input " + quote(kind));
  switch (named->gesture) {
    case Gesture::Move: {
      if (!f.point(p)) return bad(f.why());
      // A drag is one gesture, written at its end; a held button hears where the pointer goes.
      return down_.held && !down_.holding ? std::string() : moveLine(p);
    }
    case Gesture::Leave:
      return h_.desktop().windowAt(h_.pointer().at()) ? "leave" : std::string();
    case Gesture::Down: {
      bool shift = false;
      if (!f.point(p) || !f.flag("shift", shift)) return bad(f.why());
      Window* w = h_.desktop().windowAt(p);
      if (!w) return bad("nothing lies at " + at(p));
      if (h_.pointer().leftHeld()) return bad("the left button is down already");
      down_ = {true, w->id, p, shift, false};
      // A form's button is held down as the host shows it, pushed in, until the release.
      if (w->def && !h_.desktop().blocked(*w))
        if (Node* b = buttonOf(h_.pointer().objectAt(p))) {
          const std::string press = "press " + quoteHost(b->callName());
          if (reaching(press, p, "") == press) {
            down_.holding = true;
            return "hold " + quoteHost(b->callName());
          }
        }
      return {};
    }
    case Gesture::Up: {
      if (!f.point(p)) return bad(f.why());
      if (!down_.held) return bad("no button went down");
      if (down_.holding) {
        down_ = {};
        return h_.pointer().leftHeld() ? "release" : std::string();
      }
      std::string line = upLine(p);
      down_ = {};
      return line;
    }
    case Gesture::Right: {
      if (!f.point(p)) return bad(f.why());
      if (!h_.desktop().windowAt(p)) return bad("nothing lies at " + at(p));
      return rightLine(p);
    }
    case Gesture::Type: {
      Window* d = h_.desktop().modal();
      if (!d || !d->dialog || d->dialog->request.kind != DialogKind::View) return bad("no text prompt is open");
      std::string text;
      if (!f.text("text", text)) return bad(f.why());
      return "type " + quoteAlways(text);
    }
    case Gesture::Keys: {
      std::string text;
      if (!f.text("text", text)) return bad(f.why());
      if (text.empty()) return bad("text must hold a key");
      if (std::string wrong = badKeys(text); !wrong.empty()) return bad(wrong);
      if (h_.desktop().modal()) return bad("a dialog is open: its buttons are pressed, not typed to");
      return "keys " + quoteAlways(text);
    }
    case Gesture::AppWindow: {
      host::emu::Rect r;
      if (!f.point(p) || !f.twips("w", r.w, 600) || !f.twips("h", r.h, 600))
        return bad(f.why() + " (the application window is at least 600 wide and high)");
      return "app-window " + at(p) + " " + num(r.w) + " " + num(r.h);
    }
    case Gesture::Raise:
    case Gesture::Close: {
      std::string title;
      if (!f.text("window", title)) return bad(f.why());
      Window* w = h_.desktop().find(title);
      if (!w || w->kind == host::emu::WindowKind::Dialog) return bad("no such window is open");
      if (w->def) return bad(w->name() + " is not closed or raised from here");
      return (named->gesture == Gesture::Raise ? "raise " : "close-window ") + quoteHostAlways(w->name());
    }
    case Gesture::Open: {
      struct What {
        std::string_view name, command, title, mode;
      };
      static constexpr What kWhat[] = {{"design-form", "form", "Form : NEW#.FSL", " design"},
                                       {"design-report", "report", "Report : NEW#.RSL", " design"},
                                       {"run-form", "form", "Form : RUN#.FSL", " run"},
                                       {"method-editor", "window", "Form : ORDERS.FSL : method #", ""}};
      std::string what;
      if (!f.text("what", what)) return bad(f.why());
      auto it = std::find_if(std::begin(kWhat), std::end(kWhat), [&](const What& x) { return x.name == what; });
      if (it == std::end(kWhat)) return bad("what must be design-form, design-report, run-form or method-editor");
      if (h_.desktop().modal()) return bad("a dialog is open");
      std::string title;
      do {
        title = std::string(it->title);
        title.replace(title.find('#'), 1, std::to_string(++opened_));
      } while (h_.desktop().find(title));
      return std::string(it->command) + " " + quoteAlways(title) + std::string(it->mode);
    }
    case Gesture::Press: {
      // A button the page shows, pressed from the keyboard: a dialog's (its answer), else a
      // form's button that the pointer could reach.
      std::string name;
      if (!f.text("name", name)) return bad(f.why());
      if (h_.pointer().leftHeld()) return bad("the left button is held");
      if (Window* d = h_.desktop().modal()) {
        Node* b = buttonOf(h_.findObject(*d, name));
        std::string line = b && b->visible ? dialogLine(*d, b) : std::string();
        if (line.empty()) return bad("the open dialog has no button " + quote(name));
        return line;
      }
      for (Window* w : h_.desktop().stack())
        if (w->def)
          if (Node* b = h_.findObject(*w, name); b && b->kind == host::ObjectKind::Button) {
            const std::string press = "press " + quoteHost(b->callName());
            if (!s_.aimOf(press)) return bad("the button " + quote(name) + " is not shown");
            return press;
          }
      return bad("no button " + quote(name) + " is shown");
    }
    case Gesture::Tab: {
      host::Twips n = 0;
      if (!f.twips("n", n, 1) || n > 4) return bad("n must be a tab's number, 1 to 4");
      if (h_.desktop().modal()) return bad("a dialog is open");
      const std::string line = "tab " + num(n);
      if (!s_.aimOf(line)) return bad("tab " + num(n) + " is not shown");
      return line;
    }
    case Gesture::OpenToolbar: {
      if (h_.desktop().modal()) return bad("a dialog is open");
      for (Window* w : h_.desktop().stack())
        if (w->def && host::emu::equalsNoCase(w->name(), "VANTORIX")) return bad("the toolbar is open already");
      return "open-toolbar";
    }
  }
  return {};
}

}  // namespace vantorix::app
