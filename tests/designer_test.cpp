// The design window's own commands on its selection, driven on the emulated host directly.
#include "host/emu/designer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/run/transcript.h"
#include "host/emu/access.h"
#include "host/emu/host.h"

namespace vantorix {
namespace {

using host::emu::Effect;
using host::emu::Host;
using host::emu::Mode;
using host::emu::Node;
using host::emu::Rect;
using host::emu::Window;
using host::emu::WindowKind;

constexpr int kUndo = 150, kDuplicate = 7202, kFront = 7203, kBack = 7204;
constexpr int kAlignLeft = 7205, kAlignRight = 7206, kAlignCenter = 7207, kAlignTop = 7208, kAlignBottom = 7209,
              kAlignMiddle = 7210;
constexpr int kMinWidth = 7217, kMinHeight = 7218, kMaxWidth = 7220, kMaxHeight = 7221;
constexpr int kSpaceHorz = 7223, kSpaceVert = 7224;
constexpr int kAll[] = {kUndo,        kDuplicate, kFront,       kBack,        kAlignLeft, kAlignRight,
                        kAlignCenter, kAlignTop,  kAlignBottom, kAlignMiddle, kMinWidth,  kMinHeight,
                        kMaxWidth,    kMaxHeight, kSpaceHorz,   kSpaceVert};

// A design form holding A, B and C on its page and D inside the box Frame.
class Designer : public ::testing::Test {
 protected:
  Designer() {
    host.recorder().addSink([this](const Effect& e) {
      if (e.kind() == host::emu::EffectKind::Design) effects.push_back(e);
    });
    host.addDesignObject(w, "A", "", {100, 200, 1000, 300});
    host.addDesignObject(w, "B", "", {400, 900, 600, 500});
    host.addDesignObject(w, "C", "", {250, 50, 200, 100});
    host.addDesignObject(w, "Frame", "", {3000, 100, 3000, 3000});
    host.addDesignObject(w, "D", "Frame", {50, 60, 700, 400});
  }

  Rect at(const char* name) { return node(name).r; }
  Node& node(const char* name) {
    Node* n = host.findObject(w, name);
    if (!n) throw std::runtime_error(std::string("no object ") + name);
    return *n;
  }
  void run(int action, const std::vector<std::string>& selection) {
    host::emu::selectObjects(w, selection);
    host.menuActionIn(&w, action);
  }
  static std::vector<std::string> names(const Node& container) {
    std::vector<std::string> out;
    for (const auto& c : container.children) out.push_back(c->name);
    return out;
  }
  std::vector<std::string> selectionNames() {
    std::vector<std::string> out;
    for (auto id : w.selection) out.push_back(w.node(id)->name);
    return out;
  }
  // Everything a command may change, to compare before and after.
  std::string state() {
    std::string s;
    std::vector<const Node*> stack{w.page};
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      s += n->name + "(" + std::to_string(n->r.x) + "," + std::to_string(n->r.y) + "," + std::to_string(n->r.w) + "," +
           std::to_string(n->r.h) + "):";
      for (const auto& c : n->children) stack.push_back(c.get());
    }
    for (auto id : w.selection) s += " sel" + std::to_string(id);
    return s + " nodes" + std::to_string(w.nodes.size());
  }
  const host::emu::effect::Design& design(std::size_t i) const {
    return *effects.at(i).as<host::emu::effect::Design>();
  }
  std::vector<std::string> effectObjects(std::size_t i) const { return design(i).objects; }

  Host host;
  Window& w = host.openWindow("Form : A", WindowKind::Form, Mode::Design);
  std::vector<Effect> effects;
};

struct Geometry {
  const char* what;
  int action;
  Rect a, b, c;
};

// A {100,200,1000,300}, B {400,900,600,500}, C {250,50,200,100}: the bounding box runs from
// x 100 to 1100 and from y 50 to 1400.
const Geometry kGeometry[] = {
    {"Align Left", kAlignLeft, {100, 200, 1000, 300}, {100, 900, 600, 500}, {100, 50, 200, 100}},
    {"Align Right", kAlignRight, {100, 200, 1000, 300}, {500, 900, 600, 500}, {900, 50, 200, 100}},
    {"Align Center", kAlignCenter, {100, 200, 1000, 300}, {300, 900, 600, 500}, {500, 50, 200, 100}},
    {"Align Top", kAlignTop, {100, 50, 1000, 300}, {400, 50, 600, 500}, {250, 50, 200, 100}},
    {"Align Bottom", kAlignBottom, {100, 1100, 1000, 300}, {400, 900, 600, 500}, {250, 1300, 200, 100}},
    {"Align Middle", kAlignMiddle, {100, 575, 1000, 300}, {400, 475, 600, 500}, {250, 675, 200, 100}},
    {"Minimum Width", kMinWidth, {100, 200, 200, 300}, {400, 900, 200, 500}, {250, 50, 200, 100}},
    {"Minimum Height", kMinHeight, {100, 200, 1000, 100}, {400, 900, 600, 100}, {250, 50, 200, 100}},
    {"Maximum Width", kMaxWidth, {100, 200, 1000, 300}, {400, 900, 1000, 500}, {250, 50, 1000, 100}},
    {"Maximum Height", kMaxHeight, {100, 200, 1000, 500}, {400, 900, 600, 500}, {250, 50, 200, 500}},
};

TEST_F(Designer, AlignAndSizeWorkOnTheSelectionsBoundingBoxAndExtremes) {
  for (const Geometry& g : kGeometry) {
    SCOPED_TRACE(g.what);
    node("A").r = {100, 200, 1000, 300};
    node("B").r = {400, 900, 600, 500};
    node("C").r = {250, 50, 200, 100};
    effects.clear();
    // Selection order makes no difference: the box, not the first object, is the reference.
    run(g.action, {"C", "A", "B"});
    EXPECT_EQ(at("A"), g.a);
    EXPECT_EQ(at("B"), g.b);
    EXPECT_EQ(at("C"), g.c);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(design(0).command, g.what);
    EXPECT_EQ(design(0).window, "Form : A");
    EXPECT_EQ(effectObjects(0), (std::vector<std::string>{"C", "A", "B"}));
  }
}

TEST_F(Designer, CentringOnTheBoxPutsAHalfTwipRightOrDown) {
  node("A").r = {0, 0, 1001, 1001};
  node("B").r = {0, 0, 600, 600};
  run(kAlignCenter, {"A", "B"});
  run(kAlignMiddle, {"A", "B"});
  EXPECT_EQ(at("B"), (Rect{201, 201, 600, 600}));  // 200.5 from the box's left and top edges
}

TEST_F(Designer, SpacingKeepsTheOutermostAndEvensTheGapsInPositionOrder) {
  node("A").r = {0, 0, 100, 10};
  node("B").r = {150, 0, 100, 10};
  node("C").r = {1000, 0, 200, 10};
  host.addDesignObject(w, "E", "", {300, 0, 51, 10});
  // Room 1200 - 451 = 749 over three gaps: 249, 250, 250 to the twip, the last ending where C began.
  run(kSpaceHorz, {"C", "A", "E", "B"});
  EXPECT_EQ(at("A").x, 0);
  EXPECT_EQ(at("B").x, 349);
  EXPECT_EQ(at("E").x, 699);
  EXPECT_EQ(at("C").x, 1000);
  EXPECT_EQ(at("E").y, 0);

  // Overlapping objects have a negative room; the gaps are still even.
  node("A").r = {0, 0, 10, 500};
  node("B").r = {0, 100, 10, 500};
  node("C").r = {0, 900, 10, 100};
  run(kSpaceVert, {"A", "B", "C"});
  EXPECT_EQ(at("A").y, 0);
  EXPECT_EQ(at("B").y, 450);
  EXPECT_EQ(at("C").y, 900);
}

TEST_F(Designer, AlignSizeAndSpaceStayInTheFirstSelectedObjectsContainer) {
  Rect d = at("D");
  run(kAlignLeft, {"A", "D", "B"});
  EXPECT_EQ(at("B").x, 100);
  EXPECT_EQ(at("D"), d);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effectObjects(0), (std::vector<std::string>{"A", "B"}));

  // D first: it is alone in Frame, so nothing is aligned at all.
  Rect a = at("A");
  run(kMaxWidth, {"D", "A", "B"});
  EXPECT_EQ(at("A"), a);
  EXPECT_EQ(at("D"), d);
  EXPECT_EQ(effects.size(), 1u);
}

TEST_F(Designer, CommandsThatCannotApplyChangeAndRecordNothing) {
  std::string before = state();
  for (int action : kAll) run(action, {});
  // One object: nothing to align, size or space against.
  for (int action : {kAlignLeft, kAlignBottom, kMinWidth, kMaxHeight, kSpaceHorz, kSpaceVert}) run(action, {"A"});
  run(kSpaceHorz, {"A", "B"});
  host::emu::selectObjects(w, {});
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(effects.empty()) << (effects.empty() ? "" : design(0).command);

  Window& running = host.openWindow("Orders", WindowKind::Form, Mode::Run);
  host.addDesignObject(running, "X", "", {0, 0, 10, 10});
  host.addDesignObject(running, "Y", "", {50, 0, 10, 10});
  host::emu::selectObjects(running, {"X", "Y"});
  host.menuActionIn(&running, kAlignTop);
  host.menuActionIn(&running, kDuplicate);
  EXPECT_EQ(host.findObject(running, "Y")->r.x, 50);
  EXPECT_TRUE(effects.empty());
}

TEST_F(Designer, FrontAndBackRestackWithinEachContainerKeepingTheirOrder) {
  host.addDesignObject(w, "E", "Frame", {0, 0, 10, 10});
  run(kFront, {"B", "A"});
  EXPECT_EQ(names(*w.page), (std::vector<std::string>{"C", "Frame", "A", "B"}));
  run(kBack, {"Frame", "B"});
  EXPECT_EQ(names(*w.page), (std::vector<std::string>{"Frame", "B", "C", "A"}));
  run(kFront, {"D", "C"});
  EXPECT_EQ(names(node("Frame")), (std::vector<std::string>{"E", "D"}));
  EXPECT_EQ(names(*w.page), (std::vector<std::string>{"Frame", "B", "A", "C"}));
  EXPECT_EQ(effects.size(), 3u);
}

TEST_F(Designer, DuplicateCopiesOffsetWithFreshNamesAndSelectsTheCopies) {
  host.addDesignObject(w, "Field3", "", {10, 20, 30, 40});
  host.addDesignObject(w, "Field4", "", {0, 0, 5, 5});
  host.addDesignObject(w, "A1", "Frame", {0, 0, 5, 5});  // taken elsewhere in the window
  run(kDuplicate, {"Field3", "A", "Frame", "D"});
  // D comes along inside Frame's copy instead of being copied twice.
  EXPECT_EQ(selectionNames(), (std::vector<std::string>{"Field5", "A2", "Frame1"}));
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effectObjects(0), (std::vector<std::string>{"Field5", "A2", "Frame1"}));
  EXPECT_EQ(at("Field5"), (Rect{130, 140, 30, 40}));
  EXPECT_EQ(at("A2"), (Rect{220, 320, 1000, 300}));
  EXPECT_EQ(at("Frame1"), (Rect{3120, 220, 3000, 3000}));
  EXPECT_EQ(at("A"), (Rect{100, 200, 1000, 300}));
  Node& frameCopy = node("Frame1");
  EXPECT_EQ(names(frameCopy), (std::vector<std::string>{"D1", "A3"}));
  EXPECT_EQ(frameCopy.children[0]->r, at("D"));  // the contents keep their place in the copy
  EXPECT_EQ(names(*w.page).back(), "Frame1");    // copies go on top
  for (const auto& c : frameCopy.children) EXPECT_EQ(w.node(c->id), c.get());
}

TEST_F(Designer, UndoPutsBackEveryCommandExactly) {
  for (int action : kAll) {
    if (action == kUndo) continue;
    SCOPED_TRACE(action);
    // Chosen so that every command changes something: B stays out of the restacking.
    host::emu::selectObjects(w, {"C", "A", "Frame", "D"});
    std::string before = state();
    effects.clear();
    host.menuActionIn(&w, action);
    ASSERT_EQ(effects.size(), 1u);
    ASSERT_NE(state(), before) << "the command should change something in this fixture";
    host.menuActionIn(&w, kUndo);
    EXPECT_EQ(state(), before);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(design(1).command, "Undo");
    EXPECT_EQ(effectObjects(1), effectObjects(0));
  }
}

TEST_F(Designer, UndoIsOneLevelPerWindowAndDropsAChangeOvertakenSince) {
  run(kAlignLeft, {"A", "B"});
  run(kMaxWidth, {"A", "B"});
  host.menuActionIn(&w, kUndo);
  host.menuActionIn(&w, kUndo);
  EXPECT_EQ(at("B"), (Rect{100, 900, 600, 500}));  // widths back, the alignment stays
  EXPECT_EQ(effects.size(), 3u);

  Window& other = host.openWindow("Form : B", WindowKind::Form, Mode::Design);
  run(kAlignTop, {"A", "B"});
  host.menuActionIn(&other, kUndo);
  EXPECT_EQ(at("B").y, 200);
  host.menuActionIn(&w, kUndo);
  EXPECT_EQ(at("B").y, 900);

  // Something else moves an object after the command: undoing would throw that move away.
  run(kAlignTop, {"A", "B"});
  node("B").r.x = 5;
  std::string moved = state();
  effects.clear();
  host.menuActionIn(&w, kUndo);
  EXPECT_EQ(state(), moved);
  EXPECT_TRUE(effects.empty());
}

TEST(DesignerHosts, AChangeInOneHostIsNotUndoneInTheNextOneAtTheSameAddress) {
  std::optional<Host> host;
  auto setUp = [&] {
    Window& w = host->openWindow("Form : A", WindowKind::Form, Mode::Design);
    host->addDesignObject(w, "A", "", {100, 0, 10, 10});
    host->addDesignObject(w, "B", "", {300, 0, 10, 10});
    host::emu::selectObjects(w, {"A", "B"});
    return &w;
  };
  host.emplace();
  host->menuActionIn(setUp(), kAlignLeft);
  host.reset();
  host.emplace();
  Window* w = setUp();
  host->findObject(*w, "B")->r.x = 100;  // just as the old host left it
  host->menuActionIn(w, kUndo);
  EXPECT_EQ(host->findObject(*w, "B")->r.x, 100);
}

// Names are found through an index of the window, which must follow every change that adds,
// renames or removes an object; of several objects of one name the first in a walk of the tree
// (containers before their contents, bottom first) is found, as the stacking order stands now.
TEST_F(Designer, NamesAreFoundAfterEveryChangeToTheTree) {
  Node& d = node("D");
  host::emu::Access::object(w.id, d.id).setName("Dee");
  EXPECT_EQ(host.findObject(w, "D"), nullptr);
  EXPECT_EQ(host.findObject(w, "dee"), &d);

  run(kDuplicate, {"Dee"});
  ASSERT_NE(host.findObject(w, "Dee1"), nullptr);
  host.menuActionIn(&w, kUndo);
  EXPECT_EQ(host.findObject(w, "Dee1"), nullptr);

  host::emu::selectObjects(w, {"A", "B"});
  ASSERT_EQ(host::emu::groupSelection(host.recorder(), w), "");
  ASSERT_NE(host.findObject(w, "Group1"), nullptr);
  EXPECT_EQ(node("A").parent, &node("Group1"));
  ASSERT_EQ(host::emu::ungroupSelection(host.recorder(), w), "");
  EXPECT_EQ(host.findObject(w, "Group1"), nullptr);
  EXPECT_EQ(node("A").parent, w.page);

  host.addDesignObject(w, "X", "Frame", {0, 0, 10, 10});
  host.addDesignObject(w, "X", "", {0, 0, 10, 10});
  EXPECT_EQ(node("X").parent, &node("Frame"));  // Frame lies below the page's X
  run(kFront, {"Frame"});
  EXPECT_EQ(node("X").parent, w.page);
  EXPECT_THROW(host.addDesignObject(w, "x", "Frame", {0, 0, 1, 1}), host::HostError);

  // A node that came without telling the index (as a dialog's buttons do) is found all the same.
  auto late = std::make_unique<Node>();
  late->id = w.nextNode++;
  late->name = "Late";
  late->parent = w.page;
  w.nodes[late->id] = late.get();
  Node* lateNode = late.get();
  w.page->children.push_back(std::move(late));
  EXPECT_EQ(host.findObject(w, "LATE"), lateNode);
}

TEST_F(Designer, TheTranscriptShowsWhichObjectsTheHostActedOn) {
  run(kAlignLeft, {"A", "B"});
  ASSERT_EQ(effects.size(), 1u);
  std::string line = app::formatText(effects[0]);
  EXPECT_NE(line.find(R"(design window="Form : A" command="Align Left" objects=["A","B"])"), std::string::npos) << line;
}

}  // namespace
}  // namespace vantorix
