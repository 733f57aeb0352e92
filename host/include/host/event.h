#pragma once
// Events the host delivers to the objects of a form, and the handle on a UI object.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace host {

namespace emu {
struct Access;  // the emulated host's side of handles and events
}

enum class EventKind {
  Open,
  Close,
  Timer,
  MenuAction,
  MouseEnter,
  MouseExit,
  MouseDown,
  MouseUp,
  MouseRightDown,
  MouseClick,
  PushButton,
};

std::string_view eventKindName(EventKind kind);

class Event;
class UIObject;
using Handler = std::function<void(UIObject self, Event& event)>;

// A handle on an object of an open form (a toolbar object or a design object).
// It binds by name or is handed out by the host; it never owns the object.
class UIObject {
 public:
  UIObject() = default;
  bool isAssigned() const;

  // Binds this handle to the object reached by DOTTEDNAME ("tabBox3.ZoomButton") from FROM.
  bool attach(const UIObject& from, std::string_view dottedName);
  // The object reached by DOTTEDNAME from this one; raises HostError when there is none.
  UIObject object(std::string_view dottedName) const;
  UIObject container() const;
  UIObject first() const;  // first contained object; unassigned when there is none

  std::string name() const;
  void setName(std::string_view name);
  bool visible() const;
  void setVisible(bool visible);
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  void getPosition(Twips& x, Twips& y, Twips& w, Twips& h) const;
  void setPosition(Twips x, Twips y, Twips w, Twips h);
  void bringToFront();

  std::string value() const;  // the text of a text object or field
  void setValue(std::string_view text);
  std::string labelText() const;  // the caption of a button
  void setLabelText(std::string_view text);
  Color fontColor() const;
  void setFontColor(Color c);

  int recno() const;  // record number of a record of a multi-record object
  int rowNo() const;  // current row of a multi-record object

  void setTimer(int milliseconds);
  void killTimer();
  void mouseClick();  // sends this object a mouse click

  // Design objects: group or ungroup the window's selection; raises HostError when refused.
  void setGroupObjects(bool group);

  bool operator==(const UIObject&) const = default;

 private:
  friend struct emu::Access;
  UIObject(std::uint32_t window, std::uint32_t node) : window_(window), node_(node) {}
  std::uint32_t window_ = 0;
  std::uint32_t node_ = 0;
};

// One event on its way through a form: pre-filter pass at the form, then the target.
class Event {
 public:
  EventKind kind() const { return kind_; }
  bool isPreFilter() const { return preFilter_; }
  int id() const { return id_; }  // the menu action of a MenuAction event
  UIObject target() const { return target_; }
  int errorCode() const { return errorCode_; }
  void setErrorCode(int code) { errorCode_ = code; }

  void doDefault();       // carry out the host's default now
  void disableDefault();  // the host's default does not happen
  void passEvent();       // hand the event on to the container after this handler

 private:
  friend struct emu::Access;
  Event(EventKind kind, UIObject target, int id = 0) : kind_(kind), id_(id), target_(target) {}
  std::function<void()> defaultAction_;
  bool defaultDone_ = false;
  bool defaultDisabled_ = false;
  bool passed_ = false;
  EventKind kind_;
  int id_ = 0;
  UIObject target_;
  bool preFilter_ = false;
  int errorCode_ = 0;
};

}  // namespace host
