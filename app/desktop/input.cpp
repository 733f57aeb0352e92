// The page's inputs, taken on the host thread.
#include "app/desktop/desktop_server.h"

namespace vantorix::app {

// How a session names what a click at HIT reaches in W; "" when it names nothing.
std::string DesktopServer::sessionNameOf(const Window& w, Node* hit, bool right) {
  for (Node* n = hit; n; n = n->parent) {
    if (n->recno && n->parent && n->parent->kind == host::ObjectKind::MultiRecord && !right) {
      bool onLabel = hit->kind == host::ObjectKind::Field;
      return (onLabel ? "tab-label " : "tab ") + std::to_string(n->recno);
    }
    if (n->kind == host::ObjectKind::Button) {
      if (w.dialog) return n->label;
      return (right ? "right-click " : "press ") + quote(n->callName());
    }
  }
  return {};
}

void DesktopServer::input(const json& j, std::promise<Failure>& answer) {
  auto ok = [&] { answer.set_value({200, ""}); };
  auto bad = [&](const std::string& why) { answer.set_value({400, why}); };
  auto coordinate = [&](const char* key, host::Twips& out) {
    if (!j.contains(key) || !j[key].is_number_integer()) return false;
    auto v = j[key].get<long long>();
    if (v < -kLimit || v > kLimit) return false;
    out = static_cast<host::Twips>(v);
    return true;
  };
  auto windowNamed = [&](const char* key) -> Window* {
    if (!j.contains(key) || !j[key].is_string()) return nullptr;
    return h_.findWindow(j[key].get<std::string>());
  };
  std::string kind = j.value("kind", "");
  Point p;
  bool hasPoint = coordinate("x", p.x) && coordinate("y", p.y);

  if (kind == "move") {
    if (!hasPoint) return bad("a move needs x and y, whole twips within the screen");
    ok();
    h_.pointTo(p);
    // A person's hover is written when the pointer comes onto a button of a form module.
    Window* w = h_.pointerWindow();
    std::string on;
    if (w && w->def && !h_.blocked(*w))
      for (Node* n = h_.pointed(); n; n = n->parent)
        if (n->kind == host::ObjectKind::Button) {
          on = n->callName();
          break;
        }
    if (on != hovered_) {
      if (!on.empty()) record("hover " + quote(on));
      else record("leave");
      hovered_ = on;
    }
  } else if (kind == "leave") {
    ok();
    h_.pointerLeave();
    if (!hovered_.empty()) record("leave");
    hovered_.clear();
  } else if (kind == "down") {
    if (!hasPoint) return bad("a press needs x and y, whole twips within the screen");
    ok();
    Window* w = h_.desktop().windowAt(p);
    down_ = {w ? w->id : 0, p, j.value("shift", false), {}};
    if (w && w->isDesign() && !w->def && !h_.blocked(*w)) {
      Point at = host::emu::formPoint(*w, p);  // the screen shows the form at its zoom
      Node* o = host::emu::designObjectAt(*w, at.x, at.y);
      down_.object = o ? o->name : std::string();
    }
  } else if (kind == "up") {
    if (!hasPoint) return bad("a release needs x and y, whole twips within the screen");
    ok();
    Window* w = h_.window(down_.window);
    if (!w) return;
    // A press on a design window's caption raises it, as anywhere else below.
    if (w->isDesign() && !w->def && !host::emu::onCaption(*w, down_.at.x, down_.at.y)) {
      if (h_.blocked(*w)) {
        h_.record("refused", {{"window", w->name()}});
        return;
      }
      bool click = std::abs(p.x - down_.at.x) < kDragSlack && std::abs(p.y - down_.at.y) < kDragSlack;
      // The session speaks of the form's own twips, whatever the zoom.
      host::Twips dx = host::emu::formDistance(*w, p.x - down_.at.x),
                  dy = host::emu::formDistance(*w, p.y - down_.at.y);
      std::string title = quoteAlways(w->name());
      bool onSelected = false;
      if (!down_.object.empty())
        if (Node* n = h_.findObject(*w, down_.object))
          onSelected = std::find(w->selection.begin(), w->selection.end(), n->id) != w->selection.end();
      if (click && !down_.object.empty()) {
        host::emu::clickObject(h_, *w, down_.object, down_.shift);
        record("click-object " + title + " " + quote(down_.object) + (down_.shift ? " shift" : ""));
      } else if (click) {
        w->selection.clear();
        record("select " + title);
      } else if (onSelected) {
        host::emu::dragObject(h_, *w, down_.object, dx, dy);
        record("drag-object " + title + " " + quote(down_.object) + " " + std::to_string(dx) + " " + std::to_string(dy));
      } else {
        Point from = host::emu::formPoint(*w, {std::min(down_.at.x, p.x), std::min(down_.at.y, p.y)});
        host::emu::Rect r{from.x, from.y, std::abs(dx), std::abs(dy)};
        host::emu::dragSelect(h_, *w, r);
        record("drag-select " + title + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
               std::to_string(r.w) + " " + std::to_string(r.h));
      }
      h_.activate(*w);
      return;
    }
    // Anywhere else a press is a click where the button went down.
    h_.pointTo(down_.at);
    Window* under = h_.pointerWindow();
    std::string line;
    if (under && !h_.blocked(*under)) {
      Node* hit = h_.pointed();
      if (under->dialog) {
        std::string button = sessionNameOf(*under, hit, false);
        const std::string& dk = under->dialog->request.kind;
        if (dk == "msgQuestion" && !button.empty())
          line = "answer " + button;
        else if (dk == "popup" && !button.empty())
          line = "popup " + quoteAlways(button);
        else if (dk == "fileBrowser" && button == "Cancel")
          line = "browse cancel";
        else if (dk == "fileBrowser" && !button.empty()) {
          // ":ALIAS:FILE" as the button reads.
          auto second = button.find(':', 1);
          line = "browse " + quote(button.substr(1, second - 1)) + " \"\" " + quote(button.substr(second + 1)) +
                 " \"*" + button.substr(button.rfind('.')) + "\"";
        } else if (dk == "view" && !button.empty())
          line = button == "OK" ? "type " + quoteAlways(under->dialog->request.text) : "press " + button;
        // Information, stop and error boxes close at once in a session: their OK is not written.
      } else if (under->def) {
        line = sessionNameOf(*under, hit, false);
      } else {
        line = "raise " + quoteAlways(under->name());
      }
    }
    if (!line.empty()) record(line);
    h_.press();
    if (line.rfind("press ", 0) == 0 || line.rfind("tab", 0) == 0) writer_.expectStatus(h_);
  } else if (kind == "right") {
    if (!hasPoint) return bad("a right-click needs x and y, whole twips within the screen");
    ok();
    h_.pointTo(p);
    Window* under = h_.pointerWindow();
    if (under && under->def && !h_.blocked(*under)) {
      std::string line = sessionNameOf(*under, h_.pointed(), true);
      if (line.rfind("right-click", 0) == 0) record(line);
    }
    h_.rightDown();
    writer_.expectStatus(h_);
  } else if (kind == "type") {
    Window* d = h_.openDialog();
    if (!d || !d->dialog || d->dialog->request.kind != "view") return bad("no text prompt is open");
    if (!j.contains("text") || !j["text"].is_string()) return bad("a text prompt takes a text");
    ok();
    std::string text = j["text"].get<std::string>();
    record("type " + quoteAlways(text));
    h_.answerDialog({false, text, {}, {}});
  } else if (kind == "app-window") {
    host::emu::Rect r;
    if (!coordinate("x", r.x) || !coordinate("y", r.y) || !coordinate("w", r.w) || !coordinate("h", r.h) || r.w < 600 ||
        r.h < 600)
      return bad("the application window needs x, y, w and h, whole twips, at least 600 wide and high");
    ok();
    record("app-window " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h));
    h_.setAppWindow(r);
  } else if (kind == "raise" || kind == "close") {
    Window* w = windowNamed("window");
    if (!w || w->kind == host::emu::WindowKind::Dialog) return bad("no such window is open");
    if (w->def) return bad(w->name() + " is not closed or raised from here");
    ok();
    if (h_.blocked(*w) || h_.openDialog()) {
      h_.record("refused", {{"window", w->name()}});
      return;
    }
    record((kind == "raise" ? "raise " : "close-window ") + quoteAlways(w->name()));
    if (kind == "raise")
      h_.activate(*w);
    else
      h_.closeWindow(*w);
  } else if (kind == "open") {
    static const std::map<std::string, std::pair<std::string, std::string>> kWhat = {
        {"design-form", {"form", "design"}},
        {"design-report", {"report", "design"}},
        {"run-form", {"form", "run"}},
        {"method-editor", {"window", ""}}};
    auto it = kWhat.find(j.value("what", ""));
    if (it == kWhat.end()) return bad("open a design-form, design-report, run-form or method-editor");
    if (h_.openDialog()) return bad("a dialog is open");
    ok();
    ++opened_;
    const auto& [cmd, mode] = it->second;
    std::string n = std::to_string(opened_);
    std::string title = cmd == "report"   ? "Report : NEW" + n + ".RSL"
                        : cmd == "window" ? "Form : ORDERS.FSL : method " + n
                        : mode == "run"   ? "Form : RUN" + n + ".FSL"
                                          : "Form : NEW" + n + ".FSL";
    record(cmd + " " + quoteAlways(title) + (mode.empty() ? "" : " " + mode));
    h_.openWindow(title,
                  cmd == "report"   ? host::emu::WindowKind::Report
                  : cmd == "window" ? host::emu::WindowKind::Other
                                    : host::emu::WindowKind::Form,
                  mode == "design" ? host::emu::Mode::Design : host::emu::Mode::Run);
  } else {
    return bad("unknown input " + quote(kind));
  }
}

}  // namespace vantorix::app
