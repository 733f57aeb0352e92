#pragma once
// One window of the emulated desktop: its place on the screen, its objects, its menu bar and,
// for a form module, the code behind it.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dialogs.h"
#include "host/emu/menu_bar.h"
#include "host/emu/tree.h"
#include "host/layout.h"

namespace host::emu {

enum class WindowKind { Form, Report, Other, Dialog };
enum class Mode { Design, Run };

struct DesignChange;  // what the designer's last command changed, for its undo
struct DialogState;   // a dialog window's request and its answer

struct Window {
  // First, so that it is let go of last: it keeps the module loaded while the code and the
  // handlers it made are destroyed.
  std::shared_ptr<void> module;
  std::uint32_t id = 0;
  std::string title;
  WindowKind kind = WindowKind::Other;
  Mode mode = Mode::Run;
  Rect pos;              // on the screen, in twips
  bool palette = false;  // a window that does not take activation when it opens (the toolbar)
  bool mouseActivate = true;
  bool seeMouseMove = false;
  bool open = true;
  std::string path;            // the file it was opened from, if any
  std::unique_ptr<Node> form;  // the form itself; its first child is the page
  Node* page = nullptr;
  std::unordered_map<std::uint32_t, Node*> nodes;
  std::uint32_t nextNode = 1;
  const FormDefinition* def = nullptr;
  std::unique_ptr<FormCode> code;
  std::vector<std::uint32_t> selection;  // design windows: selected objects, in order
  std::shared_ptr<DesignChange> lastDesignChange;
  MenuBar bar;                          // document windows: their own menu bar
  std::shared_ptr<DialogState> dialog;  // dialogs: what was asked and what came back
  int waits = 0;                        // handlers of this form suspended in wait()
  // While screen updates are delayed: the form as it looked when the delay began.
  std::unique_ptr<Node> frozen;
  Rect frozenPos;

  // Where the desktop keeps it: its place in the screen stack and in the activation history.
  std::list<Window*>::iterator stackAt;
  std::optional<std::list<Window*>::iterator> historyAt;

  Node* node(std::uint32_t id) const;
  bool isDesign() const { return mode == Mode::Design && (kind == WindowKind::Form || kind == WindowKind::Report); }
  bool isDocument() const { return !palette && kind != WindowKind::Dialog; }
  // How the transcript and the session name it: its title, or its form's name when it has none.
  const std::string& name() const { return title.empty() && form ? form->name : title; }
  // What the screen shows of the form: as it stands, or as it was when updates were delayed.
  const Node* shownForm() const { return frozen ? frozen.get() : form.get(); }
  const Rect& shownPos() const { return frozen ? frozenPos : pos; }
};

// What the desktop shows round a window's rectangle: a frame one host pixel wide and, above the
// rectangle, a caption bar with the title. Palettes (the toolbar docks edge to edge) have
// neither; a popup menu has the frame only.
inline constexpr Twips kFrameWidth = 15;
inline constexpr Twips kCaptionHeight = 270;
Twips frameWidth(const Window& w);
Twips captionHeight(const Window& w);
// The window's rectangle with its frame and caption, screen twips: what it covers on the screen.
Rect outerRect(const Window& w);
// True when the screen point lies on W's caption bar or frame, outside its rectangle.
bool onCaption(const Window& w, Twips x, Twips y);
// What the transcript calls object N of W: its name, with the record it sits in when several
// records hold objects of that name; the form is called by its window.
std::string objectName(const Window& w, const Node& n);

}  // namespace host::emu
