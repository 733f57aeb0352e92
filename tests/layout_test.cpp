// The toolbar's objects as the host holds them once the form is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/emu/access.h"
#include "host/emu/host.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using host::emu::Node;
using host::emu::Window;

// Plays TEXT and leaves whatever is open, so a test can look at the toolbar's objects.
class Opened : public testing::Kept {
 public:
  // The default script only opens the toolbar. A test passes a longer script to end on another
  // tab, or another add-on folder to try a different label table. Check code() before using the
  // objects, because toolbar() throws if the run left no toolbar open.
  explicit Opened(std::string_view text = "open-toolbar\n", fs::path addon = VTB_ADDON_DIR)
      : testing::Kept(text, withAddon(std::move(addon))) {}
  Window& toolbar() {
    for (Window* w : host().desktop().desktopList())
      if (w->def && w->title == "VANTORIX") return *w;
    throw std::runtime_error("the toolbar is not open");
  }
  // Throws on an unknown name instead of returning null, so callers can use the reference directly
  // and a wrong name fails the test with that name in the message.
  Node& object(std::string_view name) {
    Node* n = host().findObject(toolbar(), name);
    if (!n) throw std::runtime_error("no object " + std::string(name));
    return *n;
  }

 private:
  // Static because it runs while the base class is still being constructed, before Opened has any
  // usable state of its own.
  static app::SessionOptions withAddon(fs::path addon) {
    app::SessionOptions o;
    o.addonDir = std::move(addon);
    return o;
  }
};

TEST(Layout, FormAndPageAsLaidOut) {
  Opened t;
  ASSERT_EQ(t.code(), 0) << t.err();
  Window& w = t.toolbar();
  EXPECT_TRUE(w.palette) << "the toolbar carries no title";
  EXPECT_FALSE(w.mouseActivate);
  EXPECT_EQ(w.page->r.w, 15404);
  EXPECT_EQ(w.page->r.h, 726);
  EXPECT_EQ(w.page->look.fill, host::LightGray);
  std::vector<std::string> order;
  for (auto& c : w.page->children) order.push_back(c->callName());
  // Comparing the whole list makes a missing, an extra or a moved object fail alike.
  EXPECT_EQ(order, (std::vector<std::string>{"tabBox4", "tabBox2", "tabBox3", "vertical line", "StatusBar",
                                             "horizontal line", "tab1", "tabBox1"}));
}

TEST(Layout, TabBoxOneIsAttachableEmptyAndNeverShown) {
  Opened t("open-toolbar\ntab 2\ntab 3\ntab 4\ntab 1\n");
  ASSERT_EQ(t.code(), 0) << t.err();
  Node& box = t.object("tabBox1");
  EXPECT_TRUE(box.children.empty());
  EXPECT_FALSE(box.visible);
  // The form is addressed by its window id and its own node id. Attaching by name has to work even
  // though the box is hidden and has no children.
  host::UIObject form = host::emu::Access::object(t.toolbar().id, t.toolbar().form->id), attached;
  EXPECT_TRUE(attached.attach(form, "tabBox1"));
}

TEST(Layout, FirstChildrenAreTheLabels) {
  Opened t;
  ASSERT_EQ(t.code(), 0) << t.err();
  for (int n = 1; n <= 6; ++n) {
    Node& b = t.object("ToolButton" + std::to_string(n));
    ASSERT_FALSE(b.children.empty());
    EXPECT_EQ(b.children.front()->kind, host::ObjectKind::Text);
    EXPECT_EQ(b.children.front()->text, "Undefined");
    EXPECT_EQ(b.children.front()->look.color, host::DarkGray);
    // The buttons repeat every 1623 twips, so ToolButton1 starts at 97 and ToolButton6 at 97 +
    // 1623 * 5 = 8212.
    EXPECT_EQ(b.r.x, 97 + 1623 * (n - 1));
  }
  Node& zoom = t.object("ZoomButton");
  ASSERT_FALSE(zoom.children.empty());
  EXPECT_EQ(zoom.children.front()->name, "ZoomText");
  EXPECT_EQ(zoom.children.front()->text, "100 %");
}

TEST(Layout, ButtonsFitInNinePointFourThousandTwipsAndTheStatusLineRunsOn) {
  Opened t;
  ASSERT_EQ(t.code(), 0) << t.err();
  host::Twips rightmost = 0;
  int buttons = 0;
  for (const char* box : {"tabBox2", "tabBox3", "tabBox4"})
    for (auto& c : t.object(box).children)
      if (c->kind == host::ObjectKind::Button) {
        ++buttons;
        // A child's rectangle is relative to its container, so it is turned into page coordinates
        // before edges from different boxes are compared.
        rightmost = std::max(rightmost, host::emu::absoluteRect(*c, t.toolbar().page).x + c->r.w);
      }
  EXPECT_EQ(buttons, 20 + 11 + 6);
  EXPECT_EQ(rightmost, 9412) << "the right edge of ToolButton6";
  Node& bar = t.object("StatusBar");
  // The bar is a direct child of the page, so its own rectangle will do. It ends 15 twips short of
  // the page's width of 15404.
  EXPECT_EQ(bar.r.x + bar.r.w, 15389);
}

TEST(Layout, FourTabRecordsSideBySideWithTheTableLabels) {
  Opened t;
  ASSERT_EQ(t.code(), 0) << t.err();
  Node& strip = t.object("tab1");
  ASSERT_EQ(strip.children.size(), 4u);
  const char* labels[] = {"Hide", "Layout", "Design", "Tools"};
  for (int i = 0; i < 4; ++i) {
    Node& rec = *strip.children[i];
    EXPECT_EQ(rec.r.x, 915 * i);
    EXPECT_EQ(rec.r.y, 0);
    EXPECT_EQ(rec.recno, i + 1);
    EXPECT_EQ(rec.look.fill, host::White) << "white shows around the tab pictures";
    // Both pictures of a tab carry the label, so the words must be the same whichever picture is
    // showing.
    for (const char* picture : {"Tab1_Inactive", "Tab1_Active"}) {
      Node* p = rec.child(picture);
      ASSERT_TRUE(p) << picture;
      ASSERT_TRUE(p->child("TabLabel1")) << picture;
      EXPECT_EQ(p->child("TabLabel1")->text, labels[i]);
    }
  }
}

// The built add-on with a TABLABEL.DB of LABELS (UTF-8, as mktablabel takes them) in its place.
class AddonWithLabels {
 public:
  explicit AddonWithLabels(const std::string& labels) {
    for (const auto& e : fs::directory_iterator(VTB_ADDON_DIR))
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    // The path is quoted but the labels are not: the shell splits them into one argument per row,
    // so a label with a space or a special character has to bring its own quotes.
    std::string cmd = std::string(VTB_MKTABLABEL) + " '" + (dir / "TABLABEL.DB").string() + "' " + labels;
    // Only recorded here, because gtest's fatal assertions cannot be used in a constructor. Each
    // test asserts it before opening the toolbar.
    made = std::system(cmd.c_str()) == 0;
  }
  testing::TempDir tmp{"vtb-addon"};
  // Initialised from tmp, so it has to stay declared after it.
  fs::path dir = tmp.path();
  bool made = false;
};

TEST(Layout, AShortTableKeepsItsRowsAndFillsTheRestFromTheBuiltInLabels) {
  AddonWithLabels addon("One Two");
  ASSERT_TRUE(addon.made);
  Opened t("open-toolbar\nexpect dialog errorShow Error \"Table :VTB:TABLABEL.DB holds 2 rows; 4 are needed\"\n",
           addon.dir);
  EXPECT_EQ(t.code(), 0) << t.err();
  Node& strip = t.object("tab1");
  ASSERT_EQ(strip.children.size(), 4u);
  // Rows 1 and 2 come from the table; the third and fourth labels are the built-in ones.
  const char* labels[] = {"One", "Two", "Design", "Tools"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(strip.children[i]->child("Tab1_Inactive")->child("TabLabel1")->text, labels[i]);
}

// The table holds its labels in code page 1252, and the host shows them as host text.
TEST(Layout, TheTablesLabelsAreHostText) {
  AddonWithLabels addon("Größe Layout Design '€uro'");
  ASSERT_TRUE(addon.made);
  Opened t("open-toolbar\nexpect none dialog\n", addon.dir);
  EXPECT_EQ(t.code(), 0) << t.err();
  Node& strip = t.object("tab1");
  ASSERT_EQ(strip.children.size(), 4u);
  // In code page 1252 ö is F6 and ß is DF. The literal is split because a hex escape takes in
  // every hex digit that follows, so the e would otherwise become part of it.
  EXPECT_EQ(strip.children[0]->child("Tab1_Inactive")->child("TabLabel1")->text,
            "Gr\xF6\xDF"
            "e");
  // The euro sign is the single byte 80 here. No split is needed, since u is not a hex digit.
  EXPECT_EQ(strip.children[3]->child("Tab1_Active")->child("TabLabel1")->text, "\x80uro");
}

}  // namespace
}  // namespace vantorix
