#pragma once
// The pointer: one position on the screen; each event goes to the topmost window there, which
// hears the pointer enter and leave its objects unless it takes no input now. Its left button
// arms a push button it goes down on, and the button fires if the pointer is still over it when
// the button comes up.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/emu/desktop.h"
#include "host/emu/tree.h"
#include "host/emu/window.h"

namespace host::emu {

class Host;

// Where a person would point to reach an object: the middle of the part of it that no window
// above covers.
struct Aim {
  enum class Result { Ok, Hidden, Covered } result = Result::Hidden;
  Point at;                       // screen twips
  const Window* cover = nullptr;  // Covered: the topmost window over it
};

std::string_view mouseShapeName(MouseShape shape);

class Pointer {
 public:
  explicit Pointer(Host& host) : host_(host) {}
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;

  Aim aim(const Window& w, const Node& n) const;
  std::optional<Point> aimAt(const Window& w, const Node& n) const;  // screen point, when Ok
  void pointTo(Point screen);                                        // enter and exit events follow
  void pointTo(const Window& w, Point local) { pointTo(Point{w.pos.x + local.x, w.pos.y + local.y}); }
  void leave();  // off the screen: what it was in hears it leave
  Point at() const { return at_; }
  Node* pointed() const;               // the object under the pointer
  Node* objectAt(Point screen) const;  // the object a pointer at SCREEN would be on; it stays
  void press();                        // left button down and up where the pointer is
  void leftDown();                     // the left button goes down where the pointer is and stays down
  void leftUp();                       // and comes up again: a push button under the pointer fires
  bool leftHeld() const { return held_; }
  void rightDown();
  MouseShape shape() const { return shape_; }
  void setShape(MouseShape shape);

  // The host's side: a mouse-down that its form let through arms the push button it reached;
  // the mouse-up releases it; a closed window is forgotten.
  void arm(std::uint32_t window, std::uint32_t node);
  void release(std::uint32_t window);
  void forget(std::uint32_t window);

 private:
  void sendPointerChain(Window* w, std::vector<std::uint32_t> chain);
  Node* hitAt(Window& w, Point screen) const;
  Node* buttonDown(Window*& w);

  Host& host_;
  Point at_{-1, -1};
  std::uint32_t chainWindow_ = 0;
  std::vector<std::uint32_t> chain_;  // entered objects, outermost first
  std::uint32_t armed_ = 0;           // the button under a pressed left button
  bool held_ = false;
  std::uint32_t downWindow_ = 0, downNode_ = 0;  // what the left button went down on
  MouseShape shape_ = MouseShape::Arrow;
};

}  // namespace host::emu
