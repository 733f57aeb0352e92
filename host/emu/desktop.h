#pragma once
// The desktop: every window on one screen, in a stack (topmost first), one active window with
// the history of activations, modal dialogs that block every other window, and the lists of
// titles that forms read.
//
// Screen order: a window that opens lies on top. A document window that is raised climbs above
// the other document windows but not above a palette that lies over it, so a palette stays above
// the documents opened before it and below the windows opened after it. Dialogs lie above all.
// The desktop list names the document windows in screen order, then the palettes, never dialogs:
// activating a palette never puts it first there.
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/emu/window.h"

namespace host::emu {

struct Point {
  Twips x = 0, y = 0;
};

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // A new window, owned here, not yet on the screen.
  Window& make();
  // Puts W on the screen, on top (below any open dialog unless W is one).
  void show(Window& w);
  // Takes W off the screen and out of every list; it is freed by collect().
  void remove(Window& w);
  void forget(Window& w);  // a window that never reached the screen
  void collect();          // frees removed windows, once no handler of theirs can be running
  void clear();            // frees every window, their code first

  Window* window(std::uint32_t id) const {  // open windows only
    auto it = windows_.find(id);
    return it == windows_.end() || !it->second->open ? nullptr : it->second.get();
  }
  Window* find(std::string_view title) const;  // topmost of that name
  Window* find(std::string_view title, WindowKind kind) const;
  const std::list<Window*>& stack() const { return stack_; }
  std::vector<Window*> desktopList() const;
  std::size_t size() const { return stack_.size(); }

  void raise(Window& w);
  // Makes W the active window; false when it was already.
  bool activate(Window& w);
  Window* active() const { return window(active_); }
  void clearActive() { active_ = 0; }
  // The document window activated most recently, or null.
  Window* lastDocument() const;

  // The topmost window whose rectangle holds the point.
  Window* windowAt(Point p) const;
  // The parts of R (screen twips) that no window above W covers, and the topmost of those that
  // cover some of it.
  std::vector<Rect> uncovered(const Window& w, const Rect& r, const Window** coveredBy) const;

  void pushModal(Window& dialog) { modal_.push_back(dialog.id); }
  void popModal(Window& dialog) { std::erase(modal_, dialog.id); }
  Window* modal() const { return modal_.empty() ? nullptr : window(modal_.back()); }
  // True when W takes no input now: a modal dialog other than W is up, or a handler of W waits.
  bool blocked(const Window& w) const;

 private:
  std::uint32_t next_ = 1;
  std::unordered_map<std::uint32_t, std::unique_ptr<Window>> windows_;
  std::list<Window*> stack_;    // on the screen, topmost first
  std::list<Window*> history_;  // document windows, most recently active first
  std::uint32_t active_ = 0;
  std::vector<std::uint32_t> modal_;  // open dialogs, innermost last
  std::vector<std::unique_ptr<Window>> graveyard_;
};

}  // namespace host::emu
