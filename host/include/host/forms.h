#pragma once
// Handles on the host's forms, reports and scripts, and the desktop operations around them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/event.h"
#include "host/types.h"

namespace host {

// Shared by Form and Report: a handle bound by title to a window the host owns.
class WindowHandle {
 public:
  bool isAssigned() const;
  bool isDesign() const;  // raises HostError when the window has gone
  void menuAction(int action);
  // The objects selected in a design window, at indexes 0..n-1; the result is n.
  int getSelectedObjects(std::vector<UIObject>& objects) const;
  UIObject active() const;  // the design window's active object
  void getPosition(Twips& x, Twips& y, Twips& w, Twips& h) const;
  void setPosition(Twips x, Twips y, Twips w, Twips h);
  std::string title() const;

 protected:
  friend struct emu::Access;
  bool bind(std::uint32_t window);
  std::uint32_t window_ = 0;
};

class Form : public WindowHandle {
 public:
  bool attach(std::string_view title);  // an open form of that title
  bool attach();                        // the form whose code is running
  void moveto();                        // make it the active window
  bool open(std::string_view name);     // open a form by name; false with a reason for errorShow
  void wait();                          // until the form is closed
  void close();                         // raises HostError when it is not open
  UIObject self() const;                // the form as an object (timers, its own events)
  UIObject object(std::string_view dottedName) const;
  // Binds HANDLER for KIND to every object that DOTTEDPATH matches ("" is the form itself;
  // a segment "*" matches any child; a segment matches a name or an unnamed object's label).
  void on(std::string_view dottedPath, EventKind kind, Handler handler);
  void setMouseActivate(bool on);
  bool mouseActivate() const;
  void setSeeMouseMove(bool on);
};

class Report : public WindowHandle {
 public:
  bool attach(std::string_view title);
  void bringToTop();
  bool open(std::string_view name);
};

class Script {
 public:
  bool load(std::string_view name);
  void run();

 private:
  std::string path_;
  bool loaded_ = false;
};

// Desktop lists, topmost first.
void enumDesktopWindowNames(std::vector<std::string>& names);
void enumFormNames(std::vector<std::string>& names);
void enumReportNames(std::vector<std::string>& names);

void menuAction(int action);           // with no window: the host acts as it sees fit
void sendKeys(std::string_view keys);  // to the active window; "%" is Alt with the next key

namespace Application {
void getPosition(Twips& x, Twips& y, Twips& w, Twips& h);
}

void delayScreenUpdates(bool delay);
void setMouseShape(MouseShape shape);

}  // namespace host
