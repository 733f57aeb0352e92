// The emulated host's own rules: event passes, pointer containment, clicks that bubble, and
// module files that are not what they claim.
#include "host/emu/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <stdexcept>

#include "host/emu/access.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace host::emu {
namespace {

namespace fs = std::filesystem;

// A design window whose objects carry handlers that log what reaches them.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    w = &h.openWindow("F", WindowKind::Form, Mode::Run);
    w->pos = {0, 0, 2000, 2000};
    // The objects nest: box holds button and other, and button holds label. Moving from label to
    // other therefore leaves button but stays inside box, which the enter and exit test relies on.
    box = &h.addDesignObject(*w, "box", "", {100, 100, 1000, 1000});
    button = &h.addDesignObject(*w, "button", "box", {100, 100, 400, 300});
    button->kind = ObjectKind::Button;
    label = &h.addDesignObject(*w, "label", "button", {50, 50, 200, 100});
    label->kind = ObjectKind::Text;
    other = &h.addDesignObject(*w, "other", "box", {600, 100, 300, 300});
    other->kind = ObjectKind::Button;
  }
  void log(Node& n, EventKind k, bool pass = false) {
    // The handler keeps a reference to n and to the fixture, so both must outlive the binding.
    // With pass set it also hands the event on, which lets a test watch the next container receive
    // it.
    n.handlers[static_cast<std::size_t>(k)] = [this, &n, pass](UIObject, Event& e) {
      // The pre-filter pass names the object the event is bound for.
      const Node& about = e.isPreFilter() ? *w->node(Access::nodeOf(e.target())) : n;
      // An entry reads like "pre button mouseClick" or "button mouseClick"; the tests compare
      // whole lists of these, so a missing, extra or reordered event fails them.
      seen.push_back((e.isPreFilter() ? "pre " : "") + about.callName() + " " + std::string(eventKindName(e.kind())));
      if (pass) e.passEvent();
    };
  }
  Point middle(Node& n) {
    auto r = absoluteRect(n);
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // The window and the nodes belong to this host, and the pointers below are only borrowed from
  // it. GoogleTest builds a new fixture for each test, so seen starts empty.
  Host h;
  Window* w = nullptr;
  Node *box = nullptr, *button = nullptr, *label = nullptr, *other = nullptr;
  std::vector<std::string> seen;
};

// Each kind has a name of its own, and the name gives the kind back: the transcript's words and
// the enumerators are one table.
template <class E>
void expectNamesOfTheirOwn(std::size_t count) {
  std::set<std::string> seen;
  // Casting the index assumes that the enumerators run from 0 to count - 1 without gaps.
  for (std::size_t i = 0; i < count; ++i) {
    E k = static_cast<E>(i);
    const std::string& name = kindName(k);
    EXPECT_FALSE(name.empty()) << i;
    // insert reports false for a name that is already in the set, which is how two kinds sharing
    // one name are caught.
    EXPECT_TRUE(seen.insert(name).second) << name;
    // back starts as the enumerator of value 0, so for i = 0 the comparison alone would pass even
    // if nothing were written; the result of kindNamed is checked for that reason.
    E back{};
    EXPECT_TRUE(kindNamed(name, back)) << name;
    EXPECT_EQ(back, k) << name;
  }
  E none{};
  EXPECT_FALSE(kindNamed("nonsense", none));
}

// An object keeps only the handlers bound to it: each kind its own, an unbound kind none, and a
// node of a form without code no slot per kind.
TEST(Handlers, EachKindKeepsItsOwnAndAnUnboundKindHasNone) {
  Node n;
  int which = 0;
  const auto timer = static_cast<std::size_t>(EventKind::Timer), open = static_cast<std::size_t>(EventKind::Open);
  // Each handler stores a different number, so the value of which tells which one ran: a 1 after
  // the Timer call would mean the first binding had survived.
  n.handlers[timer] = [&](UIObject, Event&) { which = 1; };
  n.handlers[open] = [&](UIObject, Event&) { which = 2; };
  n.handlers[timer] = [&](UIObject, Event&) { which = 3; };  // bound again: replaced
  Event ev = Access::event(EventKind::Timer, Access::object(0, 0));
  n.handler(EventKind::Timer)(Access::object(0, 0), ev);
  EXPECT_EQ(which, 3);
  // The event is still the Timer one. The handler is chosen by the kind given to handler(), and
  // these handlers ignore the event they receive.
  n.handler(EventKind::Open)(Access::object(0, 0), ev);
  EXPECT_EQ(which, 2);
  // Asking for an unbound kind gives an empty Handler that tests false, both on a node with other
  // handlers and on one with none.
  EXPECT_FALSE(n.handler(EventKind::PushButton));
  EXPECT_FALSE(Node{}.handler(EventKind::Timer));
  EXPECT_LT(sizeof(Node), 11 * sizeof(Handler)) << "eleven empty handler slots would be more than a whole node";
}

TEST(Kinds, EveryKindHasANameOfItsOwn) {
  expectNamesOfTheirOwn<EffectKind>(kEffectKinds);
  expectNamesOfTheirOwn<DialogKind>(kDialogKinds);
  EXPECT_EQ(kindName(EffectKind::WriteFailed), "write-failed");
  EXPECT_EQ(kindName(DialogKind::FileBrowser), "fileBrowser");
}

TEST_F(Events, TheFormSeesObjectEventsFirstAsAPreFilter) {
  log(*w->form, EventKind::MouseClick);
  log(*button, EventKind::MouseClick);
  h.pointer().pointTo(*w, middle(*button));
  h.pointer().press();
  // Only two entries: the button's handler ends the click, so it does not climb to the form for a
  // second, ordinary pass.
  EXPECT_EQ(seen, (std::vector<std::string>{"pre button mouseClick", "button mouseClick"}));
}

TEST_F(Events, AnUnhandledClickGoesToTheContainerAndPassEventGoesOn) {
  // For the first press neither label nor button has a click handler, so the click climbs two
  // levels and box logs it. For the second, label logs and passes it on, button has nothing bound,
  // and box logs again.
  log(*box, EventKind::MouseClick);
  h.pointer().pointTo(*w, middle(*label));
  h.pointer().press();
  log(*label, EventKind::MouseClick, true);
  h.pointer().press();
  EXPECT_EQ(seen, (std::vector<std::string>{"box mouseClick", "label mouseClick", "box mouseClick"}));
}

TEST_F(Events, EnterAndExitFollowContainment) {
  for (Node* n : {box, button, label, other}) {
    log(*n, EventKind::MouseEnter);
    log(*n, EventKind::MouseExit);
  }
  h.pointer().pointTo(*w, middle(*label));
  h.pointer().pointTo(*w, middle(*other));
  h.pointer().leave();
  // Entering runs from the outermost object inwards and leaving from the innermost outwards. Going
  // from label to other exits label and button but not box, which is exited only when the pointer
  // leaves altogether.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"box mouseEnter", "button mouseEnter", "label mouseEnter", "label mouseExit",
                                      "button mouseExit", "other mouseEnter", "other mouseExit", "box mouseExit"}));
}

TEST_F(Events, ARefusedMouseDownPressesNothing) {
  log(*button, EventKind::PushButton);
  h.pointer().pointTo(*w, middle(*label));
  // This press shows that the binding works: a press on label pushes the button around it. The
  // single entry expected at the end comes from here.
  h.pointer().press();
  // The handler sits on button while the pointer is over label, so the mouse-down has to climb
  // before it can be refused. The error code it sets keeps the second press from becoming a
  // pushButton.
  button->handlers[static_cast<std::size_t>(EventKind::MouseDown)] = [](UIObject, Event& e) {
    e.setErrorCode(userError);
  };
  h.pointer().press();
  EXPECT_EQ(seen, (std::vector<std::string>{"button pushButton"}));
}

TEST_F(Events, AHiddenObjectCannotBeHitOrAimedAt) {
  // Only box is hidden, yet button inside it can no longer be aimed at, and a pointer over its
  // place finds the page behind.
  box->visible = false;
  EXPECT_FALSE(h.pointer().aimAt(*w, *button));
  h.pointer().pointTo(*w, middle(*button));
  EXPECT_EQ(h.pointer().pointed(), w->page);
}

TEST_F(Events, TimersFireInOrderOnTheVirtualClock) {
  log(*box, EventKind::Timer);
  log(*other, EventKind::Timer);
  h.setTimer(*w, *box, 300);
  h.setTimer(*w, *other, 1000);
  h.loop().advance(299);
  EXPECT_TRUE(seen.empty());
  // The clock now reads 300 and box fires for the first time. The next 900 bring it to 1200: box
  // at 600 and 900, other at 1000, box at 1200, in order of due time and not grouped by object.
  h.loop().advance(1);
  h.loop().advance(900);
  EXPECT_EQ(seen, (std::vector<std::string>{"box timer", "box timer", "box timer", "other timer", "box timer"}));
  h.killTimer(*w, *box);
  seen.clear();
  // From 1200 to 4200 only other is left, due at 2000, 3000 and 4000.
  h.loop().advance(3000);
  EXPECT_EQ(seen, (std::vector<std::string>{"other timer", "other timer", "other timer"}));
}

// Module files that are not modules: the open fails with the loader's reason, and the toolbar
// that asked goes on.
struct BadModule {
  const char* what;
  // Receives the path of a new copy of the good module and damages it in place, so the cases
  // cannot affect each other or the built module.
  std::function<void(const fs::path&)> spoil;
  const char* reasonHas;
};

TEST(ModuleFiles, ABrokenModuleFileFailsTheOpenWithAReason) {
  fs::path good = fs::path(VTB_ADDON_DIR) / "VANTORIX.FDL";
  const BadModule cases[] = {
      {"not a shared library", [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "garbage"; },
       "not a form module"},
      {"truncated", [&](const fs::path& p) { fs::resize_file(p, 4096); }, "not a form module"},
      {"a shared library without the entry point",
       [](const fs::path& p) { fs::copy_file(VTB_HOST_LIBRARY, p, fs::copy_options::overwrite_existing); },
       "has no form entry point"},
      {"missing", [](const fs::path& p) { fs::remove(p); }, "the file does not exist"},
  };
  for (const auto& c : cases) {
    vantorix::testing::TempDir tmp("vtb-module");
    const fs::path& root = tmp.path();
    fs::create_directories(root / "ADDON");
    fs::copy_file(good, root / "ADDON" / "VANTORIX.FDL", fs::copy_options::overwrite_existing);
    c.spoil(root / "ADDON" / "VANTORIX.FDL");
    {
      // The inner scope ends the host before tmp is destroyed, so the folder is not removed while
      // a host still works with it.
      Host h;
      h.world().mapDrive('C', root);
      // The alias resolves through the mapped drive: :VTB:VANTORIX leads to C:\ADDON and so to
      // ADDON/VANTORIX.FDL under root, the file just spoiled.
      h.world().setAlias("VTB", "C:\\ADDON");
      EXPECT_EQ(h.forms().openForm(":VTB:VANTORIX"), nullptr) << c.what;
      EXPECT_NE(h.lastError().find(c.reasonHas), std::string::npos) << c.what << ": " << h.lastError();
      // The message must also name the form as the caller asked for it, not just give the reason.
      EXPECT_NE(h.lastError().find(":VTB:VANTORIX"), std::string::npos) << c.what << ": " << h.lastError();
    }
  }
}

// The screen stack: a raised document climbs over documents, never over a palette above it; a
// palette lies below what opened after it; the desktop list puts palettes after documents.
TEST(Desktop, PalettesLieAboveTheDocumentsBeforeThemAndListAfterAll) {
  Host h;
  Window& a = h.openWindow("A", WindowKind::Form, Mode::Design);
  Window& palette = h.openWindow("P", WindowKind::Form, Mode::Run);
  palette.palette = true;
  Window& b = h.openWindow("B", WindowKind::Form, Mode::Design);
  // Gives the screen stack, topmost first, then the desktop list after the bar. "BPA|BAP" means B
  // lies on top, while the list puts the palette last.
  auto names = [&] {
    std::string out;
    for (Window* w : h.desktop().stack()) out += w->name();
    out += "|";
    for (Window* w : h.desktop().desktopList()) out += w->name();
    return out;
  };
  EXPECT_EQ(names(), "BPA|BAP");
  h.activate(a);
  // A climbs over B but stays under P, so B, which lay above the palette until now, ends up below
  // both.
  EXPECT_EQ(names(), "PAB|ABP");
  h.activate(palette);
  // Activating the palette changes neither order, as it is already on top; only the active window
  // changes.
  EXPECT_EQ(names(), "PAB|ABP");
  EXPECT_EQ(h.desktop().active(), &palette);
  h.activate(b);
  EXPECT_EQ(names(), "PBA|BAP");
}

// With its frame (15 twips a side) and its caption (270 twips above it).
TEST(Desktop, AWindowAboveCoversWhatItOverlaps) {
  Host h;
  Window& low = h.openWindow("Low", WindowKind::Form, Mode::Run);
  low.pos = {0, 0, 1000, 1000};
  Window& high = h.openWindow("High", WindowKind::Form, Mode::Run);
  high.pos = {0, 0, 600, 1000};
  const Window* cover = nullptr;
  auto parts = h.desktop().uncovered(low, {0, 0, 1000, 1000}, &cover);
  ASSERT_EQ(parts.size(), 1u);
  // High ends at 600 and its frame adds 15, so the free part of Low starts at 615 and is 1000 -
  // 615 = 385 wide.
  EXPECT_EQ(parts[0], (Rect{615, 0, 385, 1000}));
  EXPECT_EQ(cover, &high);
  EXPECT_TRUE(h.desktop().uncovered(low, {100, 100, 200, 200}, &cover).empty());
  EXPECT_EQ(h.desktop().windowAt({700, 10}), &low);
  EXPECT_EQ(h.desktop().windowAt({10, 10}), &high);
  EXPECT_EQ(h.desktop().windowAt({605, 10}), &high) << "its frame";
  EXPECT_EQ(h.desktop().windowAt({300, -100}), &high) << "its caption";
  EXPECT_EQ(h.desktop().windowAt({800, -100}), &low) << "the caption of the one below";
  // Frame and caption together reach 15 + 270 = 285 twips above a window, so -290 is just clear of
  // both.
  EXPECT_EQ(h.desktop().windowAt({800, -290}), nullptr) << "above every caption";
  // A palette docks edge to edge: nothing round it.
  high.palette = true;
  EXPECT_EQ(h.desktop().windowAt({605, 10}), &low);
  EXPECT_EQ(outerRect(high), high.pos);
}

// A press on a caption raises its window, and reaches none of its objects.
TEST(Desktop, APressOnACaptionRaisesTheWindow) {
  Host h;
  Window& a = h.openWindow("A", WindowKind::Form, Mode::Design);
  a.pos = {1000, 1000, 3000, 2000};
  Window& b = h.openWindow("B", WindowKind::Form, Mode::Design);
  b.pos = {2000, 1500, 3000, 2000};
  ASSERT_EQ(h.desktop().active(), &b);
  // B's frame and caption reach left to 1985 and up to 1215, so the point 1500, 900 meets only A.
  h.pointer().pointTo({1500, 1000 - 100});  // A's caption, clear of B
  EXPECT_TRUE(onCaption(a, 1500, 900));
  EXPECT_EQ(h.pointer().pointed(), nullptr);
  h.pointer().press();
  EXPECT_EQ(h.desktop().active(), &a);
  EXPECT_EQ(h.desktop().stack().front(), &a);
}

TEST(MenuBar, AcceleratorsRadioItemsAndToggles) {
  MenuBar bar(true);
  // The first letter picks the menu and the second the item, whatever their case. The item's
  // letter is the one after the & in its label, so 'c' and 'p' tell the two Debug entries apart.
  const MenuItemDef* compile = bar.accelerator('r', 'L');
  ASSERT_NE(compile, nullptr);
  EXPECT_EQ(compile->action, kMenuFormCompile);
  EXPECT_EQ(bar.accelerator('f', 's')->action, kMenuFileSave);
  EXPECT_EQ(bar.accelerator('p', 'c')->label, "&Compile with Debug");
  EXPECT_EQ(bar.accelerator('p', 'p')->label, "Com&pile with Debug");
  EXPECT_EQ(bar.accelerator('x', 's'), nullptr);
  EXPECT_EQ(bar.accelerator('f', 'q'), nullptr);
  bar.choose(*bar.item(7304));
  bar.choose(*bar.item(7301));
  EXPECT_TRUE(bar.checked("25 %"));
  EXPECT_FALSE(bar.checked("200 %"));
  // The same accelerator twice: the first choice adds the check mark, the second takes it off and
  // leaves the item enabled.
  bar.choose(*bar.accelerator('p', 'c'));
  EXPECT_EQ(bar.attributes("&Compile with Debug"), MenuEnabled | MenuChecked);
  bar.choose(*bar.accelerator('p', 'c'));
  EXPECT_EQ(bar.attributes("&Compile with Debug"), MenuEnabled);
  // An unknown label gives 0, which differs from an item that is enabled but unchecked.
  EXPECT_EQ(bar.attributes("No Such Choice"), 0);
  MenuBar plain;
  EXPECT_EQ(plain.accelerator('f', 's'), nullptr);
  EXPECT_EQ(plain.attributes("25 %"), 0);
  // A bar built without the flag starts with no choices; set adds the label, enabled, along with
  // its check mark.
  plain.set("25 %", true);
  EXPECT_EQ(plain.attributes("25 %"), MenuEnabled | MenuChecked);
}

TEST(EventLoop, TheClockSaturatesInsteadOfOverflowing) {
  int fired = 0;
  EventLoop loop([&](std::uint32_t, std::uint32_t) { ++fired; });
  loop.setTimer(1, 1, 1000);
  loop.advance(1000);
  // The timer repeats, so it has to go before the jump: otherwise the loop would owe a tick for
  // every 1000 units up to the end of the clock.
  loop.killTimer(1, 1);
  // The clock already reads 1000, so adding max - 5 would pass the largest 64-bit value; it stops
  // at the maximum, and the further 10 leave it there.
  loop.advance(std::numeric_limits<std::int64_t>::max() - 5);
  loop.advance(10);
  EXPECT_EQ(loop.now(), std::numeric_limits<std::int64_t>::max());
  // A timer due at the end of time fires once, and no time is left for another.
  loop.setTimer(1, 1, 1000);
  // The due time is held at the maximum too, so the timer is due at once. It fires a second time
  // in all, and the call must return instead of rearming forever at the same instant.
  loop.advance(1);
  EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace host::emu
