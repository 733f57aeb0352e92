// The about box: opened by the toolbar's Info button, its two buttons, a module file that will
// not load, and the arrangement of its objects.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "host/emu/host.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using host::ObjectKind;
using host::emu::Node;
using host::emu::Rect;

// A folder of its own for one test, removed afterwards.
class TempDir : public ::vantorix::testing::TempDir {
 public:
  TempDir() : ::vantorix::testing::TempDir("vantorix-about") {}
};
using ::vantorix::testing::readAll;

// Plays TEXT like testing::play, with the add-on's files and the word processor of OPTIONS.

TEST(AboutBox, InfoShowsItViewReadmeStartsWriteEachTimeOkClosesIt) {
  EXPECT_SESSION_PASSES(R"(form "Form : A" design
open-toolbar
tab 3
press Info
expect window About open
# The toolbar opened a form module: that is an open like any other.
expect opened form :VTB:VANTOABT
expect none opened
press "View Readme"
press "View Readme"
expect launched write C:\VANTORIX\readme.wri
expect launched write C:\VANTORIX\readme.wri
expect none launched
expect window About open
press OK
expect window About closed
# The Info handler went on past its wait: its failing close of the handle shows nothing,
# and the toolbar works on the design form again.
expect none dialog
press "Save Form/Report"
expect sent keys "%fs" to "Form : A"
# Opened anew on the next press, and it works as before.
press Info
expect window About open
expect opened form :VTB:VANTOABT
press "View Readme"
expect launched write C:\VANTORIX\readme.wri
press OK
expect window About closed
expect none dialog
expect toolbar open
)");
}

TEST(AboutBox, PointerOverItsButtonsWhileInfoWaitsDoesNothing) {
  EXPECT_SESSION_PASSES(R"(open-toolbar
tab 3
press Info
hover OK
hover "View Readme"
hover OK
expect window About open
expect none launched
expect none dialog
hover Info
expect status Info
press OK
expect window About closed
expect toolbar open
)");
}

// Whatever the directory or the document, the press starts Write on the one path, shows no
// message of the form's own and leaves the form open.
struct ReadmeCase {
  const char* what;
  const char* setUp;     // session lines played while the about box is open
  const char* document;  // the one argument Write gets, as a session word
};

const ReadmeCase kReadmeCases[] = {
    {"the readme is missing", "delete C:\\VANTORIX\\readme.wri", "C:\\VANTORIX\\readme.wri"},
    {"the alias names an empty folder", "alias VTB C:\\EMPTY", "C:\\EMPTY\\readme.wri"},
    // An unknown alias has no directory: the start still goes out, with the bare document name.
    {"the alias is not defined", "unalias VTB", "\\readme.wri"},
    // A drive root has no closing backslash either: one backslash before the document.
    {"the alias names a drive root", "alias VTB C:\\", "C:\\readme.wri"},
    {"a blank and quotes in the folder stay inside the one argument", R"(alias VTB "C:\\MY \"DOCS\" & CO")",
     R"("C:\\MY \"DOCS\" & CO\\readme.wri")"},
};

void PrintTo(const ReadmeCase& c, std::ostream* os) { *os << c.what; }

class ViewReadme : public ::testing::TestWithParam<ReadmeCase> {};

TEST_P(ViewReadme, StartsWriteOnThePathAndKeepsTheFormOpen) {
  const ReadmeCase& c = GetParam();
  auto run = testing::play(std::string("open-toolbar\ntab 3\npress Info\n") + c.setUp +
                           "\npress \"View Readme\"\nexpect launched write " + c.document +
                           "\nexpect none launched\nexpect none dialog\nexpect window About open\n"
                           "press OK\nexpect window About closed\n");
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewReadme, ::testing::ValuesIn(kReadmeCases), testing::ByWhat());

TEST(AboutBox, WriteGetsTheRealDocumentEvenThroughAnAwkwardFolderName) {
  TempDir seen;
  ASSERT_FALSE(seen.path().empty());
  TempDir drive;  // the viewer may still read from it after the run
  app::SessionOptions options;
  options.root = drive.path();
  // cp -t DIR FILE: the host appends the document's real path as the last argument.
  options.writeViewer = {"cp", "-t", seen.path().string()};
  auto run = testing::play(R"(file "C:\\MY \"DOCS\"\\readme.wri" "the document"
open-toolbar
tab 3
press Info
alias VTB "C:\\MY \"DOCS\""
press "View Readme"
expect launched write "C:\\MY \"DOCS\"\\readme.wri"
press OK
)",
                           options);
  ASSERT_EQ(run.code, 0) << run.err << "\n" << run.out;
  // The viewer runs on its own; the run did not wait for it.
  for (int i = 0; i < 100 && readAll(seen.path() / "readme.wri") != "the document"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readAll(seen.path() / "readme.wri"), "the document");
}

TEST(AboutBox, AViewerThatStaysOpenDoesNotHoldUpTheRun) {
  TempDir seen;
  app::SessionOptions options;
  // Started (it leaves a mark at once), then open for half a minute.
  options.writeViewer = {"sh", "-c", "touch '" + (seen.path() / "started").string() + "'; sleep 30", "sh"};
  auto t0 = std::chrono::steady_clock::now();
  auto run = testing::play(R"(file C:\VANTORIX\readme.wri text
open-toolbar
tab 3
press Info
press "View Readme"
press OK
)",
                           options);
  EXPECT_EQ(run.code, 0) << run.err << "\n" << run.out;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  for (int i = 0; i < 100 && !std::filesystem::exists(seen.path() / "started"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(seen.path() / "started"));
  // The run's temporary drive stays for the viewer, and the run says where.
  const std::string stays = "the run's drive C: stays at ";
  auto at = run.err.find(stays);
  ASSERT_NE(at, std::string::npos) << run.err;
  std::string root = run.err.substr(at + stays.size());
  root = root.substr(0, root.find(", where"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "VANTORIX" / "readme.wri")) << root;
  std::filesystem::remove_all(root);
}

// The about module file cannot be loaded: the host's error box with its reason, no about box,
// and the toolbar goes on working.
struct BrokenModuleCase {
  const char* what;
  const char* setUp;
  const char* module;  // a real shared library put in VANTOABT.FDL's place, or none
  const char* reason;  // part of the error box's text
};

const BrokenModuleCase kBrokenModules[] = {
    {"the file is missing", "delete C:\\VANTORIX\\VANTOABT.FDL", nullptr,
     "Cannot open form :VTB:VANTOABT: the file does not exist"},
    {"the file is no shared library", "file C:\\VANTORIX\\VANTOABT.FDL garbage", nullptr,
     "Cannot open form :VTB:VANTOABT: not a form module (not a shared library"},
    {"the library has no form in it", "", VTB_NOENTRY_MODULE,
     "Cannot open form :VTB:VANTOABT: the module file has no form entry point"},
    // The loader names the file; the host names it by its host path, not the folder behind C:.
    {"the loader refuses the library", "", VTB_UNRESOLVED_MODULE,
     // The checker loads a private copy named after the file: the reason names no real folder.
     "Cannot open form :VTB:VANTOABT: not a form module (VANTOABT.FDL: undefined symbol: vtbNobodyDefinesThis)"},
};

void PrintTo(const BrokenModuleCase& c, std::ostream* os) { *os << c.what; }

class BrokenAboutModule : public ::testing::TestWithParam<BrokenModuleCase> {};

TEST_P(BrokenAboutModule, InfoShowsTheHostsReasonAndTheToolbarGoesOn) {
  const BrokenModuleCase& c = GetParam();
  TempDir addon;
  app::SessionOptions options;
  if (c.module) {
    ASSERT_FALSE(addon.path().empty());
    for (const auto& entry : fs::directory_iterator(VTB_ADDON_DIR)) fs::copy(entry.path(), addon.path());
    fs::copy_file(c.module, addon.path() / "VANTOABT.FDL", fs::copy_options::overwrite_existing);
    options.addonDir = addon.path();
  }
  auto run = testing::play(std::string(R"(form "Form : A" design
open-toolbar
tab 3
)") + c.setUp + R"(
press Info
expect dialog errorShow * *
expect none dialog
expect window About closed
expect open-failed form :VTB:VANTOABT
expect none opened
press "Save Form/Report"
expect sent keys "%fs" to "Form : A"
press Info
expect dialog errorShow * *
expect toolbar open
)",
                           options);
  EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err << "\n" << run.out;
  auto box = run.out.find("dialog errorShow");
  ASSERT_NE(box, std::string::npos) << run.out;
  std::string line = run.out.substr(box, run.out.find('\n', box) - box);
  EXPECT_NE(line.find(c.reason), std::string::npos) << c.what << ": " << line;
  EXPECT_EQ(line.find(fs::temp_directory_path().string()), std::string::npos) << c.what << ": " << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenAboutModule, ::testing::ValuesIn(kBrokenModules), testing::ByWhat());

// The about form opened on its own, its tree read back.
class AboutLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(drive.path().empty());
    fs::create_directories(drive.path() / "VANTORIX");
    fs::copy_file(fs::path(VTB_ADDON_DIR) / "VANTOABT.FDL", drive.path() / "VANTORIX" / "VANTOABT.FDL");
    h.world().mapDrive('C', drive.path());
    h.world().setAlias("VTB", "C:\\VANTORIX");
    w = h.forms().openForm(":VTB:VANTOABT");
    ASSERT_NE(w, nullptr) << h.lastError();
  }

  // An object by the labels of the containers down to it, from the page.
  const Node& at(std::initializer_list<std::string_view> path) const {
    const Node* n = w->page;
    for (auto label : path) {
      n = n->child(label);
      if (!n) throw std::runtime_error("no object " + std::string(label));
    }
    return *n;
  }

  TempDir drive;
  host::emu::Host h;
  host::emu::Window* w = nullptr;
};

TEST_F(AboutLayout, WindowAndPage) {
  EXPECT_EQ(w->title, "About");
  EXPECT_FALSE(w->palette);
  EXPECT_TRUE(w->mouseActivate);
  EXPECT_EQ(h.desktop().active(), w);
  EXPECT_EQ(w->page->r, (Rect{0, 0, 5294, 2880}));
  EXPECT_EQ(w->page->look.fill, host::LightGray);
  // The whole page shows in the window.
  EXPECT_GE(w->pos.w, w->page->r.w);
  EXPECT_GE(w->pos.h, w->page->r.h);
}

TEST_F(AboutLayout, ObjectsStandWhereTheyBelongInStackingOrder) {
  struct Row {
    std::initializer_list<std::string_view> path;
    ObjectKind kind;
    Rect r;
    int index;  // place among its container's objects, bottom first
  };
  const Row rows[] = {
      {{"upper box"}, ObjectKind::Box, {15, 15, 5264, 1950}, 0},
      {{"upper box", "about text"}, ObjectKind::Text, {413, 240, 4335, 1545}, 0},
      {{"upper box", "title rule"}, ObjectKind::Line, {405, 600, 4395, 0}, 1},
      {{"lower box"}, ObjectKind::Box, {15, 1965, 5264, 900}, 1},
      {{"lower box", "OK"}, ObjectKind::Button, {858, 315, 1605, 360}, 0},
      {{"lower box", "View Readme"}, ObjectKind::Button, {2771, 315, 1605, 360}, 1},
  };
  for (const Row& row : rows) {
    const Node& n = at(row.path);
    std::string where = std::string(*(row.path.end() - 1));
    EXPECT_EQ(n.kind, row.kind) << where;
    EXPECT_EQ(n.r, row.r) << where;
    EXPECT_EQ(n.indexInParent(), row.index) << where;
    EXPECT_TRUE(n.visible) << where;
  }
  EXPECT_EQ(w->page->children.size(), 2u);
  EXPECT_EQ(at({"upper box"}).children.size(), 2u);
  EXPECT_EQ(at({"lower box"}).children.size(), 2u);

  // None has a name of its own.
  std::vector<const Node*> todo{w->page};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    EXPECT_EQ(n->name, "") << n->label;
    for (const auto& c : n->children) todo.push_back(c.get());
  }
}

TEST_F(AboutLayout, BoxesFillThePageButAMarginAndLookAlike) {
  const Node& upper = at({"upper box"});
  const Node& lower = at({"lower box"});
  const Rect page = w->page->r;
  EXPECT_EQ(upper.r.y + upper.r.h, lower.r.y);
  for (const Node* box : {&upper, &lower}) {
    EXPECT_EQ(box->r.x, 15);
    EXPECT_EQ(page.w - (box->r.x + box->r.w), 15);
  }
  EXPECT_EQ(upper.r.y, 15);
  EXPECT_EQ(page.h - (lower.r.y + lower.r.h), 15);
  EXPECT_EQ(upper.look.fill, host::LightGray);
  EXPECT_EQ(lower.look.fill, host::LightGray);
  EXPECT_NE(upper.look.frame, host::Frame::None);
  EXPECT_EQ(upper.look.frame, lower.look.frame);

  const Node& rule = at({"upper box", "title rule"});
  EXPECT_EQ(rule.look.lineWidth, 30);
  EXPECT_NE(rule.look.color, host::Transparent);
}

TEST_F(AboutLayout, ButtonLabelsAreCentredBoldSansSerif) {
  struct Row {
    std::string_view button;
    Rect label;
  };
  const Row rows[] = {{"OK", {667, 82, 270, 195}}, {"View Readme", {217, 82, 1170, 195}}};
  for (const Row& row : rows) {
    const Node& button = at({"lower box", row.button});
    ASSERT_FALSE(button.children.empty()) << row.button;
    const Node& label = *button.children.front();
    EXPECT_EQ(label.kind, ObjectKind::Text) << row.button;
    EXPECT_EQ(label.text, row.button);
    EXPECT_EQ(label.r, row.label) << row.button;
    // Centred to the twip: the sizes leave one odd twip over.
    EXPECT_LE(std::abs(2 * label.r.x + label.r.w - button.r.w), 1) << row.button;
    EXPECT_LE(std::abs(2 * label.r.y + label.r.h - button.r.h), 1) << row.button;
    EXPECT_EQ(label.look.font.face, "MS Sans Serif") << row.button;
    EXPECT_EQ(label.look.font.points, 8) << row.button;
    EXPECT_EQ(label.look.font.weight, 700) << row.button;
    EXPECT_EQ(label.look.color, host::Black) << row.button;
    EXPECT_EQ(label.look.fill, host::Transparent) << row.button;
  }
}

TEST_F(AboutLayout, AboutTextIsSixLinesEachInItsFont) {
  const Node& text = at({"upper box", "about text"});
  std::vector<std::string> lines;
  std::string rest = text.text;
  for (std::size_t crlf; (crlf = rest.find("\r\n")) != std::string::npos; rest.erase(0, crlf + 2))
    lines.push_back(rest.substr(0, crlf));
  lines.push_back(rest);
  ASSERT_EQ(lines.size(), 6u) << text.text;
  for (const auto& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;

  auto spaced = [](std::string_view word) {
    std::string out;
    for (char c : word) out += out.empty() ? std::string(1, c) : std::string(" ") + c;
    return out;
  };
  EXPECT_EQ(lines[0], spaced("VANTORIX") + "   " + spaced("TOOLBAR"));
  EXPECT_EQ(lines[1], "v1.1");
  EXPECT_EQ(lines[2], "");
  EXPECT_FALSE(lines[3].empty());
  EXPECT_FALSE(lines[4].empty());
  EXPECT_EQ(lines[5], "Questions, comments, smart remarks welcome!");
  EXPECT_EQ(text.look.color, host::Black);
  EXPECT_EQ(text.look.fill, host::LightGray);

  struct Expected {
    std::string_view face;
    int points, weight;
  };
  const Expected fonts[] = {{"Times New Roman", 16, 400}, {"Times New Roman", 8, 700}, {"Arial", 10, 400},
                            {"Arial", 10, 400},           {"Arial", 10, 400},          {"Arial", 10, 400}};
  ASSERT_EQ(text.look.lineFonts.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(text.look.lineFonts[i].face, fonts[i].face) << "line " << i + 1;
    EXPECT_EQ(text.look.lineFonts[i].points, fonts[i].points) << "line " << i + 1;
    EXPECT_EQ(text.look.lineFonts[i].weight, fonts[i].weight) << "line " << i + 1;
  }
  // The line breaks are Arial 10.
  EXPECT_EQ(text.look.font.face, "Arial");
  EXPECT_EQ(text.look.font.points, 10);
  EXPECT_EQ(text.look.font.weight, 400);
}

TEST(AboutBox, DrawProgramPicturesTheWholeBox) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  fs::path png = dir.path() / "about.png";
  std::string command = std::string(VTB_PROGRAM) + " draw --form about --scale 1 -o '" + png.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  // 5294 x 2880 twips at 15 twips a pixel, a part pixel taking a whole one, in a frame of one
  // pixel below an 18-pixel caption.
  EXPECT_EQ(cairo_image_surface_get_width(s), 353 + 2);
  EXPECT_EQ(cairo_image_surface_get_height(s), 192 + 18 + 2);
  auto pixel = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  };
  const int left = 1, top = 19;  // where the form starts
  EXPECT_EQ(pixel(0, 100), host::Black) << "the frame";
  EXPECT_EQ(pixel(300, 9), host::DarkBlue) << "the caption";
  int white = 0;  // the title "About" in white at the caption's left
  for (int x = 1; x < 60; ++x)
    for (int y = 1; y < 19; ++y) white += pixel(x, y) == host::White;
  EXPECT_GT(white, 10);
  // The title rule runs at page y 615 from x 420 to 4815; the lower box shows grey between the buttons.
  for (int x : {29, 175, 319}) EXPECT_EQ(pixel(left + x, top + 41), host::Black) << "rule at x " << x;
  EXPECT_EQ(pixel(left + 175, top + 164), host::LightGray);
  // "v1.1" lies below the rule, a clear row between them: the rule does not run through it.
  auto inkedRow = [&](int y) {
    for (int x = left + 150; x < left + 205; ++x)
      if (pixel(x, y) != host::LightGray) return true;
    return false;
  };
  int rule = top + 41;
  while (inkedRow(rule + 1)) ++rule;  // the rule's last row
  EXPECT_LE(rule, top + 43) << "the rule is 30 twips thick";
  EXPECT_FALSE(inkedRow(rule + 1));
  int version = 0;
  for (int y = rule + 1; y < top + 60; ++y) version += inkedRow(y);
  EXPECT_GE(version, 5) << "the version's line below the rule";
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace vantorix
