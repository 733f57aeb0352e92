/*
 * Keeps the set of windows and the order they lie in on the screen, and answers which window is on
 * top, active, hit or covered. A window is made, then shown, and on removal moves to a graveyard
 * that collect() empties later, so references to it hold until then. The stack and the history
 * hold plain pointers into the owning map, and each window stores its own positions in both lists,
 * which lets it be moved or erased without a search.
 */
#include "host/emu/desktop.h"

#include <algorithm>

#include "host/emu/host.h"

namespace host::emu {

Node* Window::node(std::uint32_t id) const {
  auto it = nodes.find(id);
  return it == nodes.end() ? nullptr : it->second;
}

Desktop::Desktop() = default;

Desktop::~Desktop() { clear(); }

void Desktop::clear() {
  // Code first: a form's code may still hold handles on the others.
  for (auto& [id, w] : windows_) w->code.reset();
  // Removed windows that collect() has not yet freed may hold code too.
  for (auto& w : graveyard_) w->code.reset();
  stack_.clear();
  history_.clear();
  modal_.clear();
  active_ = 0;
  windows_.clear();
  graveyard_.clear();
}

Window& Desktop::make() {
  auto w = std::make_unique<Window>();
  w->id = next_++;
  // The end position marks a window that is not on the screen; raise() and remove() test for it.
  w->stackAt = stack_.end();
  Window& ref = *w;
  windows_[ref.id] = std::move(w);
  return ref;
}

void Desktop::show(Window& w) {
  auto at = stack_.begin();
  if (w.kind != WindowKind::Dialog)
    while (at != stack_.end() && (*at)->kind == WindowKind::Dialog) ++at;
  // With a dialog D over A, showing B gives D, B, A.
  w.stackAt = stack_.insert(at, &w);
}

void Desktop::raise(Window& w) {
  if (w.stackAt == stack_.end() || w.stackAt == stack_.begin()) return;
  auto top = stack_.begin();
  if (w.kind != WindowKind::Dialog)
    while (top != stack_.end() && (*top)->kind == WindowKind::Dialog) ++top;
  // A document goes to the top of the documents; the palettes that lay above it stay above it.
  std::vector<std::list<Window*>::iterator> palettes;
  if (w.isDocument())
    for (auto it = top; it != w.stackAt; ++it)
      if ((*it)->palette) palettes.push_back(it);
  stack_.splice(top, stack_, w.stackAt);
  // Going from the lowest palette to the highest, each put on top, keeps their order. With dialog
  // D, palette P and document B over W, raising W gives D, W, P, B and then D, P, W, B.
  for (auto it = palettes.rbegin(); it != palettes.rend(); ++it) {
    auto at = stack_.begin();
    while (at != stack_.end() && (*at)->kind == WindowKind::Dialog) ++at;
    stack_.splice(at, stack_, *it);
  }
}

bool Desktop::activate(Window& w) {
  raise(w);
  if (w.isDocument()) {
    if (w.historyAt) {
      // Splicing moves the entry without invalidating the stored iterator.
      history_.splice(history_.begin(), history_, *w.historyAt);
    } else {
      history_.push_front(&w);
      w.historyAt = history_.begin();
    }
  }
  // The window has been raised by now even if it was already active.
  if (active_ == w.id) return false;
  active_ = w.id;
  return true;
}

Window* Desktop::lastDocument() const { return history_.empty() ? nullptr : history_.front(); }

void Desktop::remove(Window& w) {
  w.open = false;
  if (w.stackAt != stack_.end()) {
    stack_.erase(w.stackAt);
    w.stackAt = stack_.end();
  }
  if (w.historyAt) {
    history_.erase(*w.historyAt);
    w.historyAt.reset();
  }
  // Closing a dialog relies on this to lift its block on the other windows.
  std::erase(modal_, w.id);
  if (active_ == w.id) active_ = 0;
  auto it = windows_.find(w.id);
  // A second call before collect() ends here, as the graveyard already owns the window.
  if (it == windows_.end()) return;
  graveyard_.push_back(std::move(it->second));
  windows_.erase(it);
}

void Desktop::forget(Window& w) {
  auto it = windows_.find(w.id);
  if (it != windows_.end()) windows_.erase(it);
}

void Desktop::collect() {
  // Every outermost event ends here; most close no window.
  if (graveyard_.empty()) return;
  // Windows are destroyed from a local list, so the member is already empty and usable if a
  // destructor reaches it.
  auto dead = std::move(graveyard_);
  graveyard_.clear();
  dead.clear();
}

Window* Desktop::find(std::string_view title) const {
  for (Window* w : stack_)
    if (w->name() == title) return w;
  return nullptr;
}

Window* Desktop::find(std::string_view title, WindowKind kind) const {
  for (Window* w : stack_)
    if (w->kind == kind && w->title == title) return w;
  return nullptr;
}

std::vector<Window*> Desktop::desktopList() const {
  std::vector<Window*> out;
  out.reserve(stack_.size());
  for (Window* w : stack_)
    if (w->isDocument()) out.push_back(w);
  for (Window* w : stack_)
    if (w->palette && w->kind != WindowKind::Dialog) out.push_back(w);
  return out;
}

Twips frameWidth(const Window& w) { return w.palette && w.kind != WindowKind::Dialog ? 0 : kFrameWidth; }

Twips captionHeight(const Window& w) {
  if (w.palette && w.kind != WindowKind::Dialog) return 0;
  return w.dialog && w.dialog->request.kind == DialogKind::Popup ? 0 : kCaptionHeight;
}

Rect outerRect(const Window& w) {
  Twips f = frameWidth(w), c = captionHeight(w);
  // The caption lies above the inner rectangle and the frame runs round both, so the top moves up
  // by c + f and the height grows by c + 2f.
  return {w.pos.x - f, w.pos.y - c - f, w.pos.w + 2 * f, w.pos.h + c + 2 * f};
}

// The frame counts on every side; without frame and caption, no point qualifies.
bool onCaption(const Window& w, Twips x, Twips y) { return outerRect(w).contains(x, y) && !w.pos.contains(x, y); }

Window* Desktop::windowAt(Point p) const {
  // The caption and the frame are the window's too: a click there reaches it, not what lies below.
  for (Window* w : stack_)
    if (outerRect(*w).contains(p.x, p.y)) return w;
  return nullptr;
}

namespace {
// R less HOLE: up to four rectangles.
void subtract(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
  Rect cut = intersect(r, hole);
  if (cut.empty()) {
    out.push_back(r);
    return;
  }
  // The strips above and below take the full width, those beside only the height of the cut, so
  // none overlap. From {0,0,10,10} less {2,3,4,5} come {0,0,10,3}, {0,8,10,2}, {0,3,2,5} and
  // {6,3,4,5}.
  if (cut.y > r.y) out.push_back({r.x, r.y, r.w, cut.y - r.y});
  if (cut.y + cut.h < r.y + r.h) out.push_back({r.x, cut.y + cut.h, r.w, r.y + r.h - cut.y - cut.h});
  if (cut.x > r.x) out.push_back({r.x, cut.y, cut.x - r.x, cut.h});
  if (cut.x + cut.w < r.x + r.w) out.push_back({cut.x + cut.w, cut.y, r.x + r.w - cut.x - cut.w, cut.h});
}
}  // namespace

std::vector<Rect> Desktop::uncovered(const Window& w, const Rect& r, const Window** coveredBy) const {
  std::vector<Rect> parts{r};
  if (coveredBy) *coveredBy = nullptr;
  for (Window* over : stack_) {
    // The stack runs from the top, so everything from here on lies below and cannot cover W.
    if (over == &w) break;
    std::vector<Rect> next;
    bool covers = false;
    for (const Rect& part : parts) {
      Rect o = outerRect(*over);
      covers = covers || !intersect(part, o).empty();
      subtract(part, o, next);
    }
    // Set only once, so the topmost covering window stays.
    if (covers && coveredBy && !*coveredBy) *coveredBy = over;
    parts = std::move(next);
    if (parts.empty()) break;
  }
  return parts;
}

bool Desktop::blocked(const Window& w) const {
  // A waiting handler blocks its window even when that window is the modal one.
  if (w.waits > 0) return true;
  Window* m = modal();
  return m && m != &w;
}

}  // namespace host::emu
