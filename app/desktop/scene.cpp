#include "app/desktop/scene.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "app/draw/draw.h"
#include "host/emu/designer.h"

namespace vantorix::app {

using host::emu::Host;
using host::emu::Node;
using host::emu::Window;
using nlohmann::json;

namespace {
const char* kindName(host::ObjectKind k) {
  static constexpr const char* kNames[] = {"page",        "box",    "button", "text",    "bitmap", "line",
                                           "multiRecord", "record", "field",  "graphic", "group"};
  return kNames[static_cast<std::size_t>(k)];
}

const char* frameName(host::Frame f) {
  static constexpr const char* kNames[] = {"none", "single", "inset", "raised"};
  return kNames[static_cast<std::size_t>(f)];
}

const char* alignName(host::Align a) {
  static constexpr const char* kNames[] = {"left", "center", "right"};
  return kNames[static_cast<std::size_t>(a)];
}

std::string cssColor(host::Color c) {
  if (c == host::Transparent) return "transparent";
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

// Host text is shown as it stands; bytes that are no UTF-8 become U+FFFD so the JSON stays valid.
std::string shown(const std::string& s) { return host::emu::fromHostText(s); }

// The scene's values go to a sink: JsonSink builds the JSON the page draws; KeySink writes the
// same values, raw, into bytes that two scenes are compared by, with no JSON and no allocation
// once its buffer has grown. Both walk the one function below, so a key cannot leave out a value
// the page is sent.
class JsonSink {
 public:
  json j = json::object();
  template <class T>
  void put(const char* k, const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::string>)
      j[k] = std::string(std::string_view(v));
    else
      j[k] = v;
  }
  void text(const char* k, const std::string& raw) { j[k] = shown(raw); }
  void color(const char* k, host::Color c) { j[k] = cssColor(c); }
  template <class F>
  void object(const char* k, F&& f) {
    JsonSink s;
    f(s);
    j[k] = std::move(s.j);
  }
  template <class F>
  void list(const char* k, std::size_t n, F&& each) {
    if (n == 0) return;
    json a = json::array();
    for (std::size_t i = 0; i < n; ++i) {
      JsonSink s;
      each(i, s);
      a.push_back(std::move(s.j));
    }
    j[k] = std::move(a);
  }
};

// Each value as its name's address (a name is a literal: one address for each name's text,
// none shared by two texts), then eight bytes, or a length and the bytes; objects and lists
// between marks: the bytes read back one way only. Written through a pointer into a buffer that
// only grows.
class KeySink {
 public:
  explicit KeySink(std::string& out) : b_(out) {
    if (b_.size() < 4096) b_.resize(4096);
    p_ = b_.data();
  }
  // The key's length: its bytes are the buffer's first.
  std::size_t size() const { return static_cast<std::size_t>(p_ - b_.data()); }

  template <class T>
  void put(const char* k, const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      std::string_view s(v);
      word(k, static_cast<std::int64_t>(s.size()));
      raw(s.data(), s.size());
    } else {
      word(k, static_cast<std::int64_t>(v));
    }
  }
  void text(const char* k, const std::string& raw) { put(k, raw); }  // shown() is a function of it
  void color(const char* k, host::Color c) { put(k, c); }            // and cssColor() of this
  template <class F>
  void object(const char* k, F&& f) {
    word(k, '{');
    f(*this);
    word(nullptr, '}');
  }
  template <class F>
  void list(const char* k, std::size_t n, F&& each) {
    word(k, static_cast<std::int64_t>(n));
    for (std::size_t i = 0; i < n; ++i) each(i, *this);
    word(nullptr, ']');
  }

 private:
  void room(std::size_t n) {
    std::size_t at = size();
    if (b_.size() - at >= n) return;
    b_.resize(std::max(b_.size() * 2, at + n));
    p_ = b_.data() + at;
  }
  void word(const char* k, std::int64_t v) {
    room(16);
    std::memcpy(p_, &k, sizeof k);
    std::memcpy(p_ + 8, &v, sizeof v);
    p_ += 16;
  }
  void raw(const char* d, std::size_t n) {
    room(n);
    std::memcpy(p_, d, n);
    p_ += n;
  }
  std::string& b_;
  char* p_;
};

template <class Sink>
void rect(Sink& o, const char* k, const host::emu::Rect& r) {
  o.object(k, [&](Sink& s) {
    s.put("x", r.x);
    s.put("y", r.y);
    s.put("w", r.w);
    s.put("h", r.h);
  });
}

template <class Sink>
void node(Sink& o, const Window& w, const Node& n, const std::vector<std::uint32_t>& selection) {
  // What the page does not find it takes as the usual: shown, no frame, left aligned, black on
  // no fill, the host's 15-twip lines.
  o.put("id", n.id);
  o.put("kind", kindName(n.kind));
  o.put("x", n.r.x);
  o.put("y", n.r.y);
  o.put("w", n.r.w);
  o.put("h", n.r.h);
  if (!n.visible) o.put("visible", false);
  if (n.pushed) o.put("pushed", true);
  if (n.look.fill != host::Transparent) o.color("fill", n.look.fill);
  if (n.look.frame != host::Frame::None) o.put("frame", frameName(n.look.frame));
  if (n.look.color != host::Black) o.color("color", n.look.color);
  if (n.look.font.points)
    o.object("font", [&](Sink& f) {
      f.put("face", n.look.font.face);
      f.put("points", n.look.font.points);
      f.put("weight", n.look.font.weight);
    });
  if (n.look.align != host::Align::Left) o.put("align", alignName(n.look.align));
  if (n.kind == host::ObjectKind::Line) o.put("lineWidth", n.look.lineWidth);
  if (!n.name.empty()) o.text("name", n.name);
  if (!n.label.empty()) o.text("label", n.label);
  if (!n.text.empty()) o.text("text", n.text);
  if (!n.look.picture.empty() && w.def && w.def->picture) o.put("picture", n.look.picture);
  if (n.kind == host::ObjectKind::Button) {
    o.text("access", accessibleName(n));
    if (!n.label.empty()) o.text("description", n.label);
  }
  if (n.recno) o.put("recno", n.recno);
  if (std::find(selection.begin(), selection.end(), n.id) != selection.end()) o.put("selected", true);
  o.list("children", n.children.size(), [&](std::size_t i, Sink& c) { node(c, w, *n.children[i], selection); });
}

template <class Sink>
void window(Sink& o, const Host& host, const Window& w) {
  o.put("id", w.id);
  o.text("name", w.name());
  o.text("title", w.title);
  o.put("x", w.shownPos().x);
  o.put("y", w.shownPos().y);
  o.put("w", w.shownPos().w);
  o.put("h", w.shownPos().h);
  o.put("palette", w.palette);
  o.put("active", &w == host.desktop().active());
  o.put("blocked", host.desktop().blocked(w));
  o.put("design", w.isDesign() && !w.def);
  o.put("module", w.def != nullptr);
  o.object("form", [&](Sink& f) { node(f, w, *w.shownForm(), w.selection); });
  // What the drawing of the window covers, and the zoom its form is drawn at.
  rect(o, "outer", host::emu::outerRect(w));
  if (int zoom = host::emu::designZoom(w); zoom != 100) o.put("zoom", zoom);
  if (w.dialog) {
    o.object("dialog", [&](Sink& d) {
      d.put("kind", host::emu::kindName(w.dialog->request.kind));
      d.text("text", w.dialog->request.text);
      if (host::emu::Rect f = promptField(w); !f.empty()) rect(d, "field", f);
    });
    o.put("modal", &w == host.desktop().modal());
  }
}

std::string dumped(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json appJson(const Host& host) {
  auto app = host.appWindow();
  return {{"x", app.x}, {"y", app.y}, {"w", app.w}, {"h", app.h}};
}

json linesJson(const std::deque<std::string>& transcript) {
  json lines = json::array();
  for (const auto& l : transcript) lines.push_back(l);
  return lines;
}
}  // namespace

const std::string& accessibleName(const Node& n) {
  for (const auto& c : n.children)
    if (c->kind == host::ObjectKind::Text && !c->text.empty()) return c->text;
  return n.callName();
}

std::string sceneJson(const Host& host, const std::deque<std::string>& transcript, const std::string& notice) {
  json windows = json::array();
  const auto& stack = host.desktop().stack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {  // bottom first: the page stacks in order
    JsonSink w;
    window(w, host, **it);
    windows.push_back(std::move(w.j));
  }
  json scene{{"app", appJson(host)},
             {"windows", std::move(windows)},
             {"pointer", std::string(host::emu::mouseShapeName(host.pointer().shape()))},
             {"transcript", linesJson(transcript)}};
  if (!notice.empty()) scene["notice"] = notice;
  // The transcript is UTF-8 as printed; a byte that is none shows as U+FFFD rather than throw.
  return dumped(scene);
}

bool SceneTracker::take(const Host& host, const std::deque<std::string>& transcript, const std::string& notice) {
  changed_.clear();
  order_.clear();
  const auto& stack = host.desktop().stack();
  for (const auto& wp : stack) {  // topmost first
    const Window& w = *wp;
    order_.push_back(w.id);
    KeySink k(key_);
    window(k, host, w);
    std::string_view key(key_.data(), k.size());
    auto [it, fresh] = windows_.try_emplace(w.id);
    it->second.seen = turn_;
    if (!fresh && it->second.key == key) continue;
    it->second.key = key;  // the kept key's buffer is reused: no allocation once it is large enough
    JsonSink j;
    window(j, host, w);
    it->second.json = dumped(j.j);
    changed_.push_back(w.id);
  }
  bool gone = false;
  for (auto it = windows_.begin(); it != windows_.end();)
    if (it->second.seen != turn_) {
      removed_.push_back(it->first);
      it = windows_.erase(it);
      gone = true;
    } else {
      ++it;
    }
  ++turn_;
  bool restacked = order_ != keptOrder_;
  auto app = host.appWindow();
  std::array<int, 4> appNow{app.x, app.y, app.w, app.h};
  bool appChanged = appNow != app_;
  std::string_view pointer = host::emu::mouseShapeName(host.pointer().shape());
  bool pointerChanged = pointer != pointer_;
  bool linesChanged = transcript != transcript_;
  bool noticeChanged = notice != notice_;
  if (!restacked && !gone && changed_.empty() && !appChanged && !pointerChanged && !linesChanged && !noticeChanged &&
      !whole_.empty())
    return false;

  bool first = whole_.empty();
  if (appChanged || first) {
    app_ = appNow;
    appJson_ = dumped(appJson(host));
  }
  if (pointerChanged || first) {
    pointer_ = std::string(pointer);
    pointerJson_ = dumped(json(pointer_));
  }
  if (linesChanged || first) {
    transcript_ = transcript;
    linesJson_ = dumped(linesJson(transcript));
  }
  if (noticeChanged || first) {
    notice_ = notice;
    noticeJson_ = dumped(json(notice_));
  }
  keptOrder_ = order_;

  // The whole scene, as sceneJson writes it (its object's names in order), from the kept parts.
  whole_ = "{\"app\":" + appJson_;
  if (!notice_.empty()) whole_ += ",\"notice\":" + noticeJson_;
  whole_ += ",\"pointer\":" + pointerJson_ + ",\"transcript\":" + linesJson_ + ",\"windows\":[";
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (it != order_.rbegin()) whole_ += ',';
    whole_ += windows_.at(*it).json;
  }
  whole_ += "]}";

  delta_ = "{\"delta\":true,\"windows\":{";
  bool comma = false;
  for (auto id : changed_) {
    delta_ += (comma ? ",\"" : "\"") + std::to_string(id) + "\":" + windows_.at(id).json;
    comma = true;
  }
  for (auto id : removed_) {
    delta_ += (comma ? ",\"" : "\"") + std::to_string(id) + "\":null";
    comma = true;
  }
  removed_.clear();
  delta_ += "},\"order\":[";
  for (std::size_t i = 0; i < order_.size(); ++i) delta_ += (i ? "," : "") + std::to_string(order_[i]);
  delta_ += ']';
  if (appChanged) delta_ += ",\"app\":" + appJson_;
  if (pointerChanged) delta_ += ",\"pointer\":" + pointerJson_;
  if (linesChanged) delta_ += ",\"transcript\":" + linesJson_;
  if (noticeChanged) delta_ += ",\"notice\":" + noticeJson_;
  delta_ += '}';
  if (first) delta_.clear();  // nothing to send a change against: the whole scene goes
  return true;
}

}  // namespace vantorix::app
