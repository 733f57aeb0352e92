// What a person sees of the toolbar, as sessions check it: sizes, an object's own looks,
// stacking, a button held down, and the screen while updates are delayed.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/scene.h"
#include "app/draw/draw.h"
#include "app/names.h"
#include "case_name.h"
#include "host/emu/host.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

using host::emu::Effect;
using host::emu::Window;

TEST(Looks, TheLayoutsLooksAsSessionsReadThem) {
  // The order of the script matters: tabBox2 is expected hidden before "tab 2" and visible after
  // it, and the About form's parts are read between "press Info" and "press OK". The numbers also
  // fit together: the picture of Align Top starts at 60 60 and measures 360 by 315, so it ends at
  // 420 by 375, 15 short of the button's 435 by 390 on both sides.
  EXPECT_SESSION_PASSES(R"(open-toolbar
expect look StatusBar font "Arial 7 bold"
expect look StatusBar fill LightGray
expect look StatusBar frame single
expect look StatusBar color Black
expect size StatusBar 11700 180
expect look tabBox2 visible false
expect look tabBox1 fill Transparent
tab 2
expect look tabBox2 visible true
expect look tabBox2 frame inset
expect size "Align Top" 435 390
expect look "Align Top" frame raised
expect look "picture of Align Top" picture 20x17x8
expect size "picture of Align Top" 360 315
expect at "picture of Align Top" 60 60
expect look "Align Top" picture none
expect above "Align Right" "Align Left"
expect above tab1 tabBox2
expect above "horizontal line" "vertical line"
tab 3
expect look "picture of Show/Hide Horizontal Ruler" picture 19x19x24
expect look "picture of Compile Form" picture 17x19x4
expect look "label of ZoomButton" font "Arial 7"
expect look ZoomText color Black
tab 4
expect look "label of ToolButton3" font "MS Sans Serif 8 bold"
expect look "label of ToolButton3" color DarkGray
expect look "label of ToolButton3" fill Transparent
expect size ToolButton3 1185 360
tab 3
press Info
expect look "upper box" fill LightGray
expect look "lower box" frame inset
expect size "lower box" 5264 900
expect look "about text" font "Times New Roman 16, Times New Roman 8 bold, Arial 10, Arial 10, Arial 10, Arial 10"
expect look "title rule" color Black
expect above "title rule" "about text"
expect look "label of View Readme" font "MS Sans Serif 8 bold"
expect above About VANTORIX
press OK
)");
}

// A look that differs is a failed expectation that says what is there; a word that names
// nothing stops the run and says what it could have meant.
struct LookCase {
  const char* what;
  const char* lines;  // after open-toolbar and tab 2
  // 1 when the script is sound but an expectation fails, 2 when a line cannot be carried out and
  // the run stops.
  int code;
  // A part of the error output, not the whole message.
  const char* says;
};

// The rows with code 1 name real objects and ask for a wrong value. For example, Align Left
// measures 435 390, so asking for 435 400 fails and reports the real size. The rows with code 2
// ask for something that has no answer, such as an unknown look, an unknown name, a missing
// picture or label, or the stacking of two objects that do not share a container.
const LookCase kLookCases[] = {
    {"a font that differs", "expect look StatusBar font \"Arial 7\"", 1, "got \"Arial 7 bold\""},
    {"a size that differs", "expect size \"Align Left\" 435 400", 1, "got 435 390"},
    {"a picture that differs", "expect look \"picture of Undo\" picture 20x20x8", 1, "got 20x17x8"},
    {"stacking the other way", "expect above \"Align Left\" \"Align Right\"", 1,
     "got \"Align Right\" above \"Align Left\""},
    {"windows the other way", "form \"Form : A\" design\nexpect above VANTORIX \"Form : A\"", 1,
     "got \"Form : A\" above"},
    {"a key that is no look", "expect look StatusBar colour Black", 2,
     "the looks are fill, color, frame, font, picture, visible, pushed"},
    {"a name that names nothing", "expect look \"Align Lft\" fill LightGray", 2, "Align Left"},
    {"the picture of a button without one", "expect look \"picture of ToolButton1\" picture none", 2,
     "ToolButton1 has no picture"},
    {"the label of a button that has none", "expect size \"label of Undo\" 1 1", 2, "Undo has no label"},
    {"objects of different containers", "expect above \"Align Left\" StatusBar", 2, "different containers"},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LookCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }
class LookExpectation : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookExpectation, SaysWhatIsThere) {
  const LookCase& c = GetParam();
  auto run = testing::play(std::string("open-toolbar\ntab 2\n") + c.lines + "\n");
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

// The last argument turns each case into a test name, and gtest needs those names to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, LookExpectation, ::testing::ValuesIn(kLookCases), testing::ByWhat());

TEST(Looks, NamesListsTheLabelsPicturesAndTheAboutFormsParts) {
  auto rows = app::objectNames(VTB_ADDON_DIR);
  // Window and name must match in the same row, so a part listed under the wrong window does not
  // count.
  auto has = [&](const std::string& window, const std::string& name) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const app::NameRow& r) { return r.window == window && r.name == name; });
  };
  for (const char* n : {"picture of Align Top", "picture of Close", "label of ToolButton1", "label of ZoomButton",
                        "vertical line", "horizontal line", "tabBox1", "ZoomText"})
    EXPECT_TRUE(has("VANTORIX", n)) << n;
  for (const char* n : {"upper box", "lower box", "about text", "title rule", "label of OK", "label of View Readme"})
    EXPECT_TRUE(has("About", n)) << n;
}

// ---------------------------------------------------------------- a button held down

TEST(HeldButton, IsPushedInWhileHeldAndFiresOnlyWhenLetGoOverIt) {
  // Three ways to use a button, in turn. Held and released in place, Align Left sends its menu
  // command only at the release. With the pointer moved to Align Centre before the release, Align
  // Right stays pushed in until then and neither button sends anything. A plain press does both
  // halves at once and leaves the button up.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 2
hold "Align Left"
expect look "Align Left" pushed true
expect none sent
release
expect look "Align Left" pushed false
expect sent menu 7205 to "Form : A"
hold "Align Right"
hover "Align Centre"
expect look "Align Right" pushed true
release
expect look "Align Right" pushed false
expect none sent
press "Align Centre"
expect look "Align Centre" pushed false
expect sent menu 7207 to "Form : A"
)");
}

TEST(HeldButton, TheTranscriptSaysPushedDownAndUp) {
  auto run = testing::play("open-toolbar\ntab 3\nhold Close\nrelease\n", app::TranscriptFormat::Json);
  EXPECT_EQ(run.code, 0) << run.err;
  // The search is for the exact text of the JSON record, so the order of its keys and the time 0
  // are part of what is checked.
  auto down = run.out.find(R"({"t":0,"kind":"pushed","object":"Close","down":true})");
  auto up = run.out.find(R"({"t":0,"kind":"pushed","object":"Close","down":false})");
  ASSERT_NE(down, std::string::npos) << run.out;
  ASSERT_NE(up, std::string::npos) << run.out;
  EXPECT_LT(down, up);
  // The button comes up before its action closes the toolbar.
  EXPECT_LT(up, run.out.find(R"("kind":"toolbar","state":"closed")"));
}

// The form refuses the mouse-down of an undefined tool button: the host shows nothing pushed in.
TEST(HeldButton, AButtonWhoseFormRefusedTheMouseDownIsNotPushed) {
  // The same button is held twice. The first time it is undefined and must not look pushed in;
  // after the right-click has given it the form ORDERS.FSL, the second hold must show it pushed in
  // and the release must open that form.
  auto run = testing::play(R"(open-toolbar
tab 4
hold ToolButton2
expect look ToolButton2 pushed false
release
browse WORK "" ORDERS.FSL "*.fsl"
type Orders
file C:\WORK\ORDERS.FSL
alias WORK C:\WORK
right-click ToolButton2
hold ToolButton2
expect look ToolButton2 pushed true
release
expect opened form :WORK:ORDERS.FSL
)");
  EXPECT_EQ(run.code, 0) << run.err;
  // First and last match being equal means that there is at most one. It would also hold with no
  // match at all, which the next check rules out.
  EXPECT_EQ(run.out.find("pushed ToolButton2 down"), run.out.rfind("pushed ToolButton2 down")) << run.out;
  EXPECT_NE(run.out.find("pushed ToolButton2 down"), std::string::npos) << run.out;
}

// The desktop page draws what the host shows: the held button pushed in, and only that one.
TEST(HeldButton, TheDesktopPageShowsItPushedIn) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  std::string held, released;
  // The scene is captured inside the run, right after the two lines of interest, because the held
  // state no longer exists once the run has ended.
  o.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    if (line.words[0].text == "hold") held = app::sceneJson(h, {});
    if (line.words[0].text == "release") released = app::sceneJson(h, {});
  };
  app::Session s("t.session", o);
  ASSERT_EQ(s.run("open-toolbar\ntab 2\nhold \"Send to Back\"\nrelease\n"), 0) << err.str();
  // The labels of the objects drawn pushed in.
  std::function<void(const nlohmann::json&, std::vector<std::string>&)> walk = [&](const nlohmann::json& n,
                                                                                   std::vector<std::string>& into) {
    // Falls back from the label to the name, and then to an empty string, so a pushed object
    // without either still adds an entry and fails the comparison.
    if (n.value("pushed", false)) into.push_back(n.value("label", n.value("name", "")));
    // The node is const, and indexing a const JSON object with a key it lacks is not allowed, so
    // the key is checked first.
    if (n.contains("children"))
      for (const auto& c : n["children"]) walk(c, into);
  };
  auto pushed = [&](const std::string& scene) {
    std::vector<std::string> found;
    // Kept in a local because the loop below walks a reference into it, which a temporary would
    // not outlive.
    const auto parsed = nlohmann::json::parse(scene);
    for (const auto& w : parsed["windows"]) walk(w["form"], found);
    return found;
  };
  // The whole list is compared, over all windows in the scene, so a second object drawn pushed in
  // would fail too.
  EXPECT_EQ(pushed(held), std::vector<std::string>{"Send to Back"});
  EXPECT_EQ(pushed(released), std::vector<std::string>{});
}

TEST(HeldButton, AReleaseWithNothingHeldOrASessionEndingHeldStopsTheRun) {
  // The number in each message is the script line where the run stopped. A second hold is refused
  // on its own line, 4, while a button never released is reported against the last line, 3.
  const std::pair<const char*, const char*> cases[] = {
      {"open-toolbar\nrelease\n", "test.session:2: nothing is held"},
      {"open-toolbar\ntab 2\nhold Undo\n", "test.session:3: the session ends with the left button held"},
      {"open-toolbar\ntab 2\nhold Undo\nhold Undo\n", "test.session:4: the left button is held already"},
  };
  for (auto [text, says] : cases) {
    auto run = testing::play(text);
    EXPECT_EQ(run.code, 2) << text;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
  }
}

// ---------------------------------------------------------------- activation

TEST(Palette, AClickOnTheToolbarsWindowDoesNotMakeItActive) {
  // Form : B is opened last and so starts out active. Raising the toolbar puts it above that form
  // without taking the activation, and the button pressed at the end sends its command to Form :
  // A, the form made active in between.
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
form "Form : B" design
open-toolbar
raise VANTORIX
expect active "Form : B"
expect above VANTORIX "Form : B"
raise "Form : A"
expect active "Form : A"
raise VANTORIX
expect active "Form : A"
tab 2
press "Align Left"
expect sent menu 7205 to "Form : A"
)");
}

// ---------------------------------------------------------------- screen updates delayed

// The toolbar drawn at every effect the host records during a tab change.
struct TabChange {
  // The toolbar once the first tab is fully shown, and again after the whole script has run.
  app::Image before, after;
  std::vector<std::pair<std::string, app::Image>> seen;  // each effect's kind and the drawing then
};

// Returns null when no toolbar is open, so a caller that may run at such a time has to check.
const Window* toolbarIn(host::emu::Host& h) {
  for (Window* w : h.desktop().desktopList())
    if (w->def && w->palette) return w;
  return nullptr;
}

app::Image drawn(const Window& w) {
  app::Image image;
  std::string error;
  app::DrawOptions o;
  o.scale = 1;
  // EXPECT and not ASSERT, because gtest's fatal assertions only work in functions returning void.
  // After a failure the image is still returned, but the test is already marked as failed.
  EXPECT_TRUE(app::drawImage(w, o, image, error)) << error;
  return image;
}

TabChange watchTabChange(int from, int to) {
  TabChange t;
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  // The toolbar has to stay open after the last line, since the final drawing is made once run()
  // has returned.
  o.closeAtEnd = false;
  bool watching = false;
  o.afterLine = [&](const app::SessionLine& line, host::emu::Host& h) {
    // Once the sink is in place the later lines are ignored, so it is added only once and the
    // "before" drawing is not replaced.
    if (line.words[0].text == "open-toolbar" || watching) return;
    if (line.words[0].text == "tab" && line.words[1].text == std::to_string(from)) {
      watching = true;
      t.before = drawn(*toolbarIn(h));
      // Added after the first tab's line has finished, so it records only the effects of what
      // follows. The drawing is made inside the sink, because the next effect may already have
      // changed the toolbar.
      h.recorder().addSink([&t, &h](const Effect& e) {
        if (const Window* w = toolbarIn(h)) t.seen.push_back({host::emu::kindName(e.kind()), drawn(*w)});
      });
    }
  };
  app::Session s("t.session", o);
  EXPECT_EQ(s.run("open-toolbar\ntab " + std::to_string(from) + "\ntab " + std::to_string(to) + "\n"), 0) << err.str();
  t.after = drawn(*toolbarIn(s.host()));
  return t;
}

bool same(const app::Image& a, const app::Image& b) {
  // The sizes are compared as well as the pixels, because a 2 by 3 and a 3 by 2 image can hold the
  // same pixel sequence. The match is exact, with no tolerance.
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Drawn at every effect, the toolbar is the old tab or the new one, never a change half done:
// the old one until updates resume, the new one from then on.
TEST(UpdatesDelayed, EveryDrawingDuringATabChangeIsTheOldTabUntilUpdatesResume) {
  for (auto [from, to] : {std::pair{2, 4}, std::pair{3, 2}, std::pair{2, 1}}) {
    SCOPED_TRACE("tab " + std::to_string(from) + " to " + std::to_string(to));
    TabChange t = watchTabChange(from, to);
    // If the two tabs looked the same, each drawing would count as both old and new and the checks
    // below would prove nothing.
    ASSERT_FALSE(same(t.before, t.after)) << "the tabs look alike";
    ASSERT_GE(t.seen.size(), 5u) << "the change hides, shows and docks";
    bool changed = false;
    for (std::size_t i = 0; i < t.seen.size(); ++i) {
      const auto& [kind, drawing] = t.seen[i];
      bool old = same(drawing, t.before), now = same(drawing, t.after);
      EXPECT_TRUE(old || now) << "at effect " << i << " (" << kind << ") the drawing shows the change half done";
      // Once the new tab has been seen, the old one may not return: old, old, new, new passes,
      // while old, new, old fails at effect 2.
      EXPECT_FALSE(changed && old) << "at effect " << i << " (" << kind << ") the old tab is back";
      // The screen shows the new tab only once the updates resume.
      if (now && !changed) {
        EXPECT_EQ(kind, "updates") << "at effect " << i << " the new tab shows before updates resume";
      }
      // Updated last, so that the check above applies only to the first drawing that shows the new
      // tab.
      changed = changed || now;
    }
    EXPECT_TRUE(same(t.seen.back().second, t.after));
    // The resume must also be the last effect of the change, with nothing recorded after it.
    EXPECT_EQ(t.seen.back().first, "updates");
  }
}

// The drawing, a snapshot and the desktop page show the form as it was when the delay began,
// whatever changes meanwhile; resumed, they show it as it is.
TEST(UpdatesDelayed, DrawingsSnapshotsAndTheDesktopPageWaitForTheResume) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  o.closeAtEnd = false;
  app::Session s("t.session", o);
  ASSERT_EQ(s.run("open-toolbar\ntab 2\nhover Undo\n"), 0) << err.str();
  host::emu::Host& h = s.host();
  // toolbarIn() returns a pointer to const, but the test looks up objects in the window and
  // changes them.
  Window& w = const_cast<Window&>(*toolbarIn(h));
  app::Image before = drawn(w);
  // The delay has to begin before the changes below, which are made directly on the objects and
  // not through the script.
  h.setScreenUpdatesDelayed(true);
  h.findObject(w, "StatusBar")->text = "changed meanwhile";
  h.findObject(w, "tabBox2")->visible = false;
  EXPECT_TRUE(same(drawn(w), before));
  std::string scene = app::sceneJson(h, {});
  EXPECT_EQ(scene.find("changed meanwhile"), std::string::npos);
  // An old text has to be present as well as the new one absent; otherwise an empty scene would
  // pass.
  EXPECT_NE(scene.find("\"text\":\"Undo\""), std::string::npos);
  h.setScreenUpdatesDelayed(false);
  // The same two changes, invisible until now, must show as soon as updates resume, with no
  // further change to the form.
  EXPECT_FALSE(same(drawn(w), before));
  EXPECT_NE(app::sceneJson(h, {}).find("changed meanwhile"), std::string::npos);
}

}  // namespace
}  // namespace vantorix
