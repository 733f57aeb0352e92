// The commands that aim at a point rather than a name, and the person's keystrokes: what the
// desktop writes where no named word reaches what a click or a move reached.
#include "app/run/runner_shared.h"

namespace vantorix::app {

using host::emu::Node;
using host::emu::Point;
using host::emu::Window;

using namespace detail;

void Session::playDialogs(const Line&) { dialogsStay_ = true; }

Point Session::screenPoint(const Line& line, std::size_t at) const {
  return {twips(line.words[at]), twips(line.words[at + 1])};
}

void Session::clickDesign(Window& w, Point at, bool shift) {
  Node* o = host::emu::designObjectAt(w, at.x - w.pos.x, at.y - w.pos.y);
  try {
    if (o)
      host::emu::clickObject(w, o->name, shift);
    else if (!shift)
      host::emu::selectObjects(w, {});
  } catch (const host::HostError& e) {
    stop(e.what());
  }
  host_->activate(w);
}

void Session::playClickPage(const Line& line) {
  Window* dw = designWindowForHand(arg(line, 1));
  if (!dw) return;
  const Point local = screenPoint(line, 2);
  // The window shows its form at its zoom: the page's point lies there on the screen.
  const std::int64_t zoom = host::emu::designZoom(*dw);
  const Point at{static_cast<host::Twips>(dw->pos.x + local.x * zoom / 100),
                 static_cast<host::Twips>(dw->pos.y + local.y * zoom / 100)};
  if (host_->desktop().windowAt(at) != dw)
    stop("cannot click the page of " + quoteHostAlways(dw->name()) + " at " + std::to_string(local.x) + " " +
         std::to_string(local.y) + ": it is not shown there");
  if (Node* o = host::emu::designObjectAt(*dw, local.x, local.y))
    stop("the page of " + quoteHostAlways(dw->name()) + " has " + quoteHost(o->name) + " at " +
         std::to_string(local.x) + " " + std::to_string(local.y) + ": write click-object");
  clickDesign(*dw, at, line.words.size() == 5);
}

void Session::playPointAt(const Line& line) { host_->pointer().pointTo(screenPoint(line, 1)); }

void Session::playClickAt(const Line& line) {
  const Point at = screenPoint(line, 1);
  host_->pointer().pointTo(at);
  // A design page takes a click as its designer does; anything else as the host's press.
  Window* w = host_->desktop().windowAt(at);
  if (w && w->isDesign() && !w->def && !host_->desktop().blocked(*w)) {
    clickDesign(*w, at, line.words.size() == 4);
    return;
  }
  host_->pointer().press();
}

void Session::playRightClickAt(const Line& line) {
  host_->pointer().pointTo(screenPoint(line, 1));
  host_->pointer().rightDown();
}

void Session::playKeys(const Line& line) {
  // Enter and Escape in a dialog are presses of its buttons: those are written as presses.
  if (Window* d = host_->desktop().modal())
    stop("keys are not typed while the " + host::emu::kindName(d->dialog->request.kind) +
         " dialog is open: press its buttons");
  host_->typeKeys(arg(line, 1), "active", false);
}

}  // namespace vantorix::app
