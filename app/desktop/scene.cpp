#include "app/desktop/scene.h"

#include <nlohmann/json.hpp>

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

json node(const Window& w, const Node& n, const std::vector<std::uint32_t>& selection) {
  // What the page does not find it takes as the usual: shown, no frame, left aligned, black on
  // no fill, the host's 15-twip lines.
  json j{{"id", n.id}, {"kind", kindName(n.kind)}, {"x", n.r.x}, {"y", n.r.y}, {"w", n.r.w}, {"h", n.r.h}};
  if (!n.visible) j["visible"] = false;
  if (n.pushed) j["pushed"] = true;
  if (n.look.fill != host::Transparent) j["fill"] = cssColor(n.look.fill);
  if (n.look.frame != host::Frame::None) j["frame"] = frameName(n.look.frame);
  if (n.look.color != host::Black) j["color"] = cssColor(n.look.color);
  if (n.look.font.points)
    j["font"] = {{"face", std::string(n.look.font.face)}, {"points", n.look.font.points}, {"weight", n.look.font.weight}};
  if (n.look.align != host::Align::Left) j["align"] = alignName(n.look.align);
  if (n.kind == host::ObjectKind::Line) j["lineWidth"] = n.look.lineWidth;
  if (!n.name.empty()) j["name"] = shown(n.name);
  if (!n.label.empty()) j["label"] = shown(n.label);
  if (!n.text.empty()) j["text"] = shown(n.text);
  if (!n.look.picture.empty() && w.def && w.def->picture) j["picture"] = std::string(n.look.picture);
  if (n.kind == host::ObjectKind::Button) {
    j["access"] = shown(accessibleName(n));
    if (!n.label.empty()) j["description"] = shown(n.label);
  }
  if (n.recno) j["recno"] = n.recno;
  if (std::find(selection.begin(), selection.end(), n.id) != selection.end()) j["selected"] = true;
  json kids = json::array();
  for (const auto& c : n.children) kids.push_back(node(w, *c, selection));
  if (!kids.empty()) j["children"] = std::move(kids);
  return j;
}
}  // namespace

std::string accessibleName(const Node& n) {
  for (const auto& c : n.children)
    if (c->kind == host::ObjectKind::Text && !c->text.empty()) return c->text;
  return n.callName();
}

std::string sceneJson(const Host& host, const std::deque<std::string>& transcript, const std::string& notice) {
  json windows = json::array();
  const auto& stack = host.desktop().stack();
  const Window* active = host.desktop().active();
  const Window* modal = host.desktop().modal();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {  // bottom first: the page stacks in order
    const Window& w = **it;
    json j{{"id", w.id},
           {"name", shown(w.name())},
           {"title", shown(w.title)},
           {"x", w.shownPos().x},
           {"y", w.shownPos().y},
           {"w", w.shownPos().w},
           {"h", w.shownPos().h},
           {"palette", w.palette},
           {"active", &w == active},
           {"blocked", host.desktop().blocked(w)},
           {"design", w.isDesign() && !w.def},
           {"module", w.def != nullptr},
           {"form", node(w, *w.shownForm(), w.selection)}};
    // What the drawing of the window covers, and the zoom its form is drawn at.
    host::emu::Rect outer = host::emu::outerRect(w);
    j["outer"] = {{"x", outer.x}, {"y", outer.y}, {"w", outer.w}, {"h", outer.h}};
    if (int zoom = host::emu::designZoom(w); zoom != 100) j["zoom"] = zoom;
    if (w.dialog) {
      j["dialog"] = {{"kind", host::emu::kindName(w.dialog->request.kind)}, {"text", shown(w.dialog->request.text)}};
      if (host::emu::Rect f = promptField(w); !f.empty())
        j["dialog"]["field"] = {{"x", f.x}, {"y", f.y}, {"w", f.w}, {"h", f.h}};
      j["modal"] = &w == modal;
    }
    windows.push_back(std::move(j));
  }
  auto app = host.appWindow();
  json lines = json::array();
  for (const auto& l : transcript) lines.push_back(l);
  json scene{{"app", {{"x", app.x}, {"y", app.y}, {"w", app.w}, {"h", app.h}}},
             {"windows", std::move(windows)},
             {"pointer", std::string(host::emu::mouseShapeName(host.pointer().shape()))},
             {"transcript", std::move(lines)}};
  if (!notice.empty()) scene["notice"] = notice;
  // The transcript is UTF-8 as printed; a byte that is none shows as U+FFFD rather than throw.
  return scene.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vantorix::app
