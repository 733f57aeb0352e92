// Dialogs as modal windows: centred on the application window (a popup at the pointer), owning
// the desktop while they are up, answered at once by the input or inside their own nested loop.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "host/emu/access.h"
#include "host/emu/code_page.h"
#include "host/emu/host.h"

namespace host::emu {

namespace {
struct DialogShape {
  Twips w, h;
  bool needsAnswer;
  std::string_view buttons[2];
};
// By kind, in the order of DialogKind.
// clang-format off
constexpr DialogShape kShapes[kDialogKinds] = {
    {5000, 1800, false, {"OK"}},          // msgInfo
    {5000, 1800, false, {"OK"}},          // msgStop
    {5000, 1800, true,  {"Yes", "No"}},   // msgQuestion
    {5000, 2000, true,  {"OK", "Cancel"}},  // view
    {5000, 1800, false, {"OK"}},          // errorShow
    {7000, 5000, true,  {"Cancel"}},      // fileBrowser
    {1200, 0,    true,  {}},              // popup
};
// clang-format on
constexpr Twips kPopupRow = 240;
constexpr Twips kButtonW = 1200, kButtonH = 360, kMargin = 240;

const DialogShape& shapeOf(DialogKind kind) { return kShapes[static_cast<std::size_t>(kind)]; }

// How an answer reads in the transcript.
std::string shown(const DialogRequest& r, const DialogAnswer& a) {
  if (a.cancelled) return "cancel";
  return r.kind == DialogKind::FileBrowser ? a.file : a.text;
}
}  // namespace

Window& Host::openDialogWindow(const DialogRequest& r) {
  const DialogShape& shape = shapeOf(r.kind);
  Window& d = makeWindow(r.title, WindowKind::Dialog, Mode::Run);
  d.form->name = kindName(r.kind);  // a box without a title is called by its kind
  d.dialog = std::make_shared<DialogState>();
  d.dialog->request = r;
  Twips w = shape.w, h = shape.h;
  if (r.kind == DialogKind::Popup) {
    h = kPopupRow * static_cast<Twips>(std::max<std::size_t>(r.items.size(), 1));
    Point at = pointer_.at().x < 0 ? Point{app_.x + app_.w / 2, app_.y + app_.h / 2} : pointer_.at();
    d.pos = {at.x, at.y, w, h};
  } else {
    d.pos = {app_.x + (app_.w - w) / 2, app_.y + (app_.h - h) / 2, w, h};
  }
  d.form->r = {0, 0, w, h};
  d.page->r = {0, 0, w, h};
  d.page->look.fill = LightGray;
  d.page->look.frame = Frame::Raised;
  std::uint32_t id = d.id;
  auto button = [&](Node& in, std::string_view caption, Rect at, DialogAnswer answer, bool checked) {
    Node& b = newNode(d, in);
    b.kind = ObjectKind::Button;
    b.label = std::string(caption);
    b.r = at;
    b.look.fill = LightGray;
    b.look.frame = checked ? Frame::Inset : Frame::Raised;  // the checked item stands pressed in
    Node& text = newNode(d, b);
    text.kind = ObjectKind::Text;
    text.text = std::string(caption);
    text.r = {0, 0, at.w, at.h};
    text.look.align = Align::Center;
    text.look.font = {"MS Sans Serif", 8, 700};
    b.handlers[static_cast<std::size_t>(EventKind::PushButton)] = [this, id, answer](UIObject, Event&) {
      if (Window* self = desktop_.window(id); self && self->dialog && !self->dialog->answer) {
        self->dialog->answer = answer;
        recorder_.record(
            effect::Answer{.dialog = self->dialog->request.kind, .answer = shown(self->dialog->request, answer)});
      }
    };
  };
  if (r.kind == DialogKind::FileBrowser) {
    // What the drives hold under each alias, a button a file, below the line that says what
    // may be chosen: every file, in a list that shows as many as fit and cuts off the rest
    // (the page scrolls it).
    Twips top = 2 * kMargin + kPopupRow;
    Node& list = newNode(d, *d.page);
    list.kind = ObjectKind::Box;
    list.label = "files";
    list.r = {kMargin, top, w - 2 * kMargin, h - 2 * kMargin - kButtonH - top};
    list.look.fill = White;
    Twips y = 0;
    for (const auto& [alias, dir] : world_.aliases()) {
      auto real = world_.resolve(dir);
      std::error_code ec;
      if (!real) continue;
      std::vector<std::string> files;
      for (const auto& e : std::filesystem::directory_iterator(*real, ec))
        if (e.is_regular_file(ec)) {
          std::string name = e.path().filename().string();
          std::string ext = upper(name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.')));
          if (ext == ".FSL" || ext == ".FDL" || ext == ".RSL" || ext == ".RDL" || ext == ".SSL" || ext == ".SDL")
            files.push_back(name);
        }
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        DialogAnswer a;
        a.browser.alias = alias;
        a.file = f;
        std::string ext = f.substr(f.rfind('.'));
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        a.browser.fileFilters = "*" + ext;
        button(list, ":" + alias + ":" + f, {0, y, list.r.w, kPopupRow}, a, false);
        y += kPopupRow;
      }
    }
  }
  if (r.kind == DialogKind::Popup) {
    for (std::size_t i = 0; i < r.items.size(); ++i)
      button(*d.page, r.items[i].first, {0, static_cast<Twips>(i) * kPopupRow, w, kPopupRow},
             DialogAnswer{false, r.items[i].first, {}, {}}, r.items[i].second);
  } else {
    Node& text = newNode(d, *d.page);
    text.kind = ObjectKind::Text;
    text.label = "text";
    text.text = r.text;
    text.r = {kMargin, kMargin, w - 2 * kMargin,
              r.kind == DialogKind::FileBrowser ? kPopupRow : h - 3 * kMargin - kButtonH};
    text.look.font = {"MS Sans Serif", 8, 400};
    Twips count = shape.buttons[1].empty() ? 1 : 2;
    Twips x = (w - count * kButtonW - (count - 1) * kMargin) / 2;
    for (std::string_view caption : shape.buttons) {
      if (caption.empty()) continue;
      DialogAnswer a{caption == "Cancel", std::string(caption), {}, {}};
      if (r.kind == DialogKind::View && caption == "OK") a.text = r.text;  // the text left in the prompt
      button(*d.page, caption, {x, h - kMargin - kButtonH, kButtonW, kButtonH}, a, false);
      x += kButtonW + kMargin;
    }
  }
  d.dialog->returnTo = desktop_.active() ? desktop_.active()->id : 0;
  showWindow(d, false);
  desktop_.pushModal(d);
  desktop_.activate(d);
  return d;
}

void Host::closeDialogWindow(Window& d) {
  if (!d.open) return;
  std::uint32_t back = d.dialog ? d.dialog->returnTo : 0;
  pointer_.forget(d.id);
  desktop_.remove(d);
  // Activation goes back where it was when the dialog opened.
  if (Window* w = desktop_.window(back))
    desktop_.activate(*w);
  else if (Window* next = desktop_.lastDocument())
    activate(*next);
  if (depth_ == 0) desktop_.collect();
}

DialogAnswer Host::dialog(const DialogRequest& request) {
  const DialogShape& shape = shapeOf(request.kind);
  Window& d = openDialogWindow(request);
  std::uint32_t id = d.id;
  std::optional<DialogAnswer> now;
  if (InputSource* in = loop_.input())
    now = in->answerNow(request);
  else if (!shape.needsAnswer)
    now = DialogAnswer{false, "OK", {}, {}};
  effect::Dialog shownNow{.dialog = request.kind, .title = request.title, .text = request.text};
  if (now && shape.needsAnswer) shownNow.answer = shown(request, *now);
  if (request.kind == DialogKind::Popup) shownNow.items = request.items;
  recorder_.record(std::move(shownNow));
  if (!now) {
    if (!loop_.input()) {
      closeDialogWindow(d);
      throw HostError("a " + kindName(request.kind) + " dialog needs an answer and nobody is there to give it");
    }
    bool ok = loop_.exec([&] {
      Window* self = desktop_.window(id);
      return !self || self->dialog->answer.has_value();
    });
    Window* self = desktop_.window(id);
    if (!ok) {
      if (self) closeDialogWindow(*self);
      // Said to the person who plays the session, in their text, not the host's.
      throw InputEnded{"the session ended with a " + kindName(request.kind) + " dialog open: \"" +
                       fromHostText(request.title) + "\" \"" + fromHostText(request.text) + "\""};
    }
    now = self && self->dialog->answer ? *self->dialog->answer : DialogAnswer{true, {}, {}, {}};
  }
  if (Window* self = desktop_.window(id)) closeDialogWindow(*self);
  return *now;
}

void Host::answerDialog(const DialogAnswer& a) {
  Window* d = desktop_.modal();
  if (!d || !d->dialog || d->dialog->answer) return;
  d->dialog->answer = a;
  recorder_.record(effect::Answer{.dialog = d->dialog->request.kind, .answer = shown(d->dialog->request, a)});
}

}  // namespace host::emu
