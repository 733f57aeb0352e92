// Golden drawings: sessions that compare what the program draws with PNGs beside them, the
// README's pictures among them, and what a golden that cannot be compared does to a run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/draw/draw.h"
#include "app/run/session.h"
#include "case_name.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing::readAll;

struct Played {
  int code = -1;
  std::string out, err;
};

// Plays the session file FILE where it lies, as `vantorix run FILE` does.
Played playFile(const fs::path& file, bool update = false) {
  std::ostringstream out, err;
  app::SessionOptions o;
  o.addonDir = VTB_ADDON_DIR;
  o.out = &out;
  o.err = &err;
  o.updateDrawings = update;
  Played p;
  {
    app::Session s(file.string(), o);
    p.code = s.run(readAll(file));
  }
  p.out = out.str();
  p.err = err.str();
  return p;
}

// A copy of the files of FROM that END with EXT, in a folder of the test's own: a run that fails
// writes its .actual and .diff pictures there, never into the source tree.
class Copied {
 public:
  Copied(const fs::path& from, std::initializer_list<const char*> names) {
    for (const char* n : names) fs::copy_file(from / n, dir.path() / n);
  }
  fs::path operator/(const char* name) const { return dir.path() / name; }
  testing::TempDir dir{"vantorix-drawings"};
};

TEST(Drawings, TheProjectsGoldensHold) {
  Copied c(fs::path(VTB_SOURCE_DIR) / "tests/drawings",
           {"looks.session", "tab1.png", "tab2.png", "tab2-held.png", "tab2-released.png", "tab3.png", "tab4.png",
            "tab4-held.png", "about.png", "design-window.png"});
  auto p = playFile(c / "looks.session");
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.out.find("12 expectations held"), std::string::npos) << p.out;
}

const std::initializer_list<const char*> kDocs = {"pictures.session", "toolbar-tab1.png", "toolbar-tab2.png",
                                                  "toolbar-tab3.png", "toolbar-tab4.png", "about.png",
                                                  "design-window.png"};

TEST(Drawings, TheReadmesPicturesAreWhatTheProgramDraws) {
  Copied c(fs::path(VTB_SOURCE_DIR) / "docs", kDocs);
  auto p = playFile(c / "pictures.session");
  EXPECT_EQ(p.code, 0) << p.err << "\nrefresh them with: cmake --build build --target docs-pictures";
  EXPECT_NE(p.out.find("6 expectations held"), std::string::npos) << p.out;
}

// A picture of one tab in the place of another's: the count of pixels that differ, and the
// drawing and the differences written beside the golden.
TEST(Drawings, AMismatchWritesTheDrawingAndItsDifferences) {
  Copied c(fs::path(VTB_SOURCE_DIR) / "docs", kDocs);
  fs::copy_file(c / "toolbar-tab2.png", c / "toolbar-tab3.png", fs::copy_options::overwrite_existing);
  auto p = playFile(c / "pictures.session");
  EXPECT_EQ(p.code, 1);
  std::string golden = (c / "toolbar-tab3.png").string();
  EXPECT_NE(p.err.find("pictures.session:8: expected a drawing of VANTORIX equal to toolbar-tab3.png, got "),
            std::string::npos)
      << p.err;
  EXPECT_NE(p.err.find(" pixels differ (written: " + (c / "toolbar-tab3.actual.png").string() + ", " +
                       (c / "toolbar-tab3.diff.png").string() + ")"),
            std::string::npos)
      << p.err;
  EXPECT_NE(p.out.find("1 of 6 expectations failed"), std::string::npos) << p.out;
  // The drawing written is what the golden of tab 3 was; the differences are marked in red.
  app::Image actual, diff, original, swapped;
  std::string error;
  ASSERT_TRUE(app::readPng(c / "toolbar-tab3.actual.png", actual, error)) << error;
  ASSERT_TRUE(app::readPng(c / "toolbar-tab3.diff.png", diff, error)) << error;
  ASSERT_TRUE(app::readPng(fs::path(VTB_SOURCE_DIR) / "docs/toolbar-tab3.png", original, error)) << error;
  ASSERT_TRUE(app::readPng(c / "toolbar-tab3.png", swapped, error)) << error;
  EXPECT_EQ(actual.pixels, original.pixels);
  long red = 0, differ = 0;
  for (std::size_t i = 0; i < diff.pixels.size(); ++i) {
    red += diff.pixels[i] == 0xFF0000;
    differ += original.pixels[i] != swapped.pixels[i];
  }
  EXPECT_EQ(red, differ);
  EXPECT_NE(p.err.find("got " + std::to_string(differ) + " pixels differ"), std::string::npos) << p.err;
  EXPECT_FALSE(fs::exists(c / "toolbar-tab2.actual.png")) << "only a mismatch writes";
}

struct GoldenCase {
  const char* what;
  const char* line;    // the session's last line
  const char* golden;  // what lies at tab.png: "" none, "png" a drawing of tab 1 at scale 1, else text
  int code;
  const char* says;  // in standard error; "@" stands for the test's folder
};

const GoldenCase kGoldenCases[] = {
    {"a golden that is missing", "expect drawing tab.png", "", 2,
     "cannot compare with the golden: there is no file @/tab.png"},
    {"a golden that is no PNG", "expect drawing tab.png", "not a picture", 2, "@/tab.png is not a PNG image"},
    {"a path that climbs out", "expect drawing ../tab.png", "png", 2,
     "must be a file in the session's folder or below it"},
    {"a path that climbs out on the way", "expect drawing sub/../../tab.png", "png", 2, "in the session's folder"},
    {"an absolute path", "expect drawing /tmp/tab.png", "png", 2, "in the session's folder"},
    {"a golden of no whole-number scale", "tab 2\nexpect drawing tab.png", "png", 1,
     "expected a drawing of VANTORIX at a whole-number scale of 792 x 41 pixels, got a golden of 792 x 16"},
    {"the golden at its own scale", "expect drawing tab.png", "png", 0, ""},
    {"a window that is not open", "expect drawing tab.png of About", "png", 2, "no window \"About\" is open"},
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.what; }
class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, IsComparedOrStopsTheRunSayingWhy) {
  const GoldenCase& c = GetParam();
  testing::TempDir dir("vantorix-golden");
  fs::path session = dir.path() / "s" / "t.session";
  fs::create_directories(session.parent_path());
  std::ofstream(session) << "open-toolbar\n" << c.line << "\n";
  fs::path golden = session.parent_path() / "tab.png";
  std::string kind = c.golden;
  if (kind == "png") {
    std::ofstream(session.parent_path() / "make.session")
        << "open-toolbar\nsnapshot " << golden.string() << " VANTORIX 1\n";
    ASSERT_EQ(playFile(session.parent_path() / "make.session").code, 0);
    fs::copy_file(golden, dir.path() / "tab.png");  // for the paths that climb out
  } else if (!kind.empty()) {
    std::ofstream(golden) << kind;
  }
  auto p = playFile(session);
  EXPECT_EQ(p.code, c.code) << p.err;
  std::string says = c.says;
  if (auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, session.parent_path().string());
  EXPECT_NE(p.err.find(says), std::string::npos) << p.err;
  if (c.code == 0) {
    EXPECT_EQ(p.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(kGoldenCases), testing::ByWhat());

// A folder in the session's that is a link to another place leads out of it all the same.
TEST(Drawings, AGoldenThroughALinkOutOfTheFolderIsRefused) {
  testing::TempDir dir("vantorix-link");
  fs::create_directories(dir.path() / "s");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "s" / "out");
  std::ofstream(dir.path() / "s" / "t.session") << "open-toolbar\nexpect drawing out/tab.png\n";
  auto p = playFile(dir.path() / "s" / "t.session", true);
  EXPECT_EQ(p.code, 2);
  EXPECT_NE(p.err.find("t.session:2: the golden out/tab.png leads out of the session's folder"), std::string::npos)
      << p.err;
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere" / "tab.png"));
}

// --update-drawings writes every golden, a missing one at the default scale and one that is
// there at its own; the run then holds.
TEST(Drawings, UpdateDrawingsWritesTheGoldensMissingOnesToo) {
  testing::TempDir dir("vantorix-update");
  fs::path session = dir.path() / "u.session";
  std::ofstream(session) << "open-toolbar\nexpect drawing one.png\ntab 2\nexpect drawing sub/two.png\n"
                            "tab 3\npress Info\nexpect drawing about.png of About\npress OK\n";
  fs::create_directories(dir.path() / "sub");
  std::ofstream(dir.path() / "sub/two.png") << "stale";
  EXPECT_EQ(playFile(session).code, 2);
  std::string cmd = "'" + std::string(VTB_PROGRAM) + "' run --update-drawings '" + session.string() + "' > '" +
                    (dir.path() / "out").string() + "' 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(dir.path() / "out");
  EXPECT_NE(readAll(dir.path() / "out").find("drawing written: " + (dir.path() / "sub/two.png").string()),
            std::string::npos);
  app::Image one;
  std::string error;
  ASSERT_TRUE(app::readPng(dir.path() / "one.png", one, error)) << error;
  EXPECT_EQ(one.height, 31) << "230 twips at the default scale of 2";
  auto p = playFile(session);
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.out.find("3 expectations held"), std::string::npos) << p.out;
}

}  // namespace
}  // namespace vantorix
