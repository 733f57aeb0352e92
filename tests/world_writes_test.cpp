// What a session may write: files and folders inside its drive, never through a link planted there
// that leads out; a snapshot's real path. A failure of the file system stops the run with a
// reason and the temporary drive goes with it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/run/session.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed afterwards.
class TempDir : public ::vantorix::testing::TempDir {
 public:
  TempDir() : ::vantorix::testing::TempDir("vtb-writes") {}
};
using ::vantorix::testing::readAll;

// Every entry below DIR, links as links, with what each regular file holds.
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string entry = it->path().lexically_relative(dir).string();
    if (it->is_symlink())
      entry += " -> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      entry += " = " + readAll(it->path());
    out.insert(entry);
  }
  return out;
}

// A run, with the drive C: it had.
using Played = ::vantorix::testing::Run;
using ::vantorix::testing::play;

struct Stopped {
  const char* what;
  std::string text;
  std::string error;  // what stderr must hold
};

// These ended in std::terminate (exit 134) with the temporary drive left behind.
TEST(SessionWorld, AFailureOfTheFileSystemStopsTheRunWithAReasonAndTheDriveGoes) {
  const std::string longName(300, 'X');
  const Stopped cases[] = {
      {"a file where a folder must go", "file C:\\A x\nfile C:\\A\\B y\n",
       "test.session:2: cannot write C:\\A\\B: a file C:\\A is in the way"},
      {"an alias onto a file", "file C:\\A x\nalias W C:\\A\n",
       "test.session:2: cannot make the folder C:\\A: a file C:\\A is in the way"},
      {"an alias below a file", "file C:\\A x\nalias W C:\\A\\B\\C\n",
       "test.session:2: cannot make the folder C:\\A\\B\\C: a file C:\\A is in the way"},
      {"a folder name longer than the file system takes", "file C:\\" + longName + "\\F y\n",
       "test.session:1: cannot write C:\\" + longName + "\\F: file name too long"},
      {"an alias with such a name", "alias W C:\\" + longName + "\n",
       "test.session:1: cannot make the folder C:\\" + longName + ": file name too long"},
      {"a file onto a folder", "file C:\\WINDOWS\n",
       "test.session:1: cannot write C:\\WINDOWS: C:\\WINDOWS is a folder"},
      {"a snapshot below a file", "open-toolbar\nfile C:\\SHOTS x\nsnapshot C:\\SHOTS\\A.PNG\n",
       "test.session:3: cannot write C:\\SHOTS\\A.PNG: a file C:\\SHOTS is in the way"},
      {"a folder that is not empty", "file C:\\WINDOWS\\A.TXT\ndelete C:\\WINDOWS\n",
       "test.session:2: cannot delete C:\\WINDOWS: directory not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Played p = play(c.text);
    EXPECT_EQ(p.code, 2) << p.err;
    EXPECT_NE(p.err.find(c.error + "\n"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("/"), std::string::npos) << "a real path: " << p.err;
    ASSERT_FALSE(p.root.empty());
    EXPECT_FALSE(fs::exists(p.root)) << p.root;
  }
}

// A stored tool of a name at the file system's length limit: looking for its module file one
// extension longer threw out of the host.
TEST(SessionWorld, AToolNamedAtTheLengthLimitFailsItsOpenWithTheHostsReason) {
  const std::string name(255, 'X');
  Played p = play("file C:\\" + name + "\nfile C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\nToolcount=1\\nToolfile1=C:\\\\" +
                  name + "\\nToollabel1=A\\nTooltype1=FORM\\n\"\nopen-toolbar\ntab 4\npress ToolButton1\n" +
                  "expect dialog errorShow Error \"Cannot open form C:\\\\" + name + ": not a form file\"\n");
  EXPECT_EQ(p.code, 0) << p.err;
}

struct Planted {
  const char* what;
  std::vector<std::pair<const char*, const char*>> links;  // in drive C: -> in the outside folder
  std::string text;
  int code;
  std::string error;  // what stderr must hold; "" when it stays empty
};

// Links planted in --root: read through (a real forms folder linked in), never written through
// to outside the drive, whichever write it is.
TEST(SessionWorld, LinksPlantedInTheRootAreReadThroughButNotWrittenThrough) {
  const char* kLinkOut = "is a link that leads outside drive C:";
  const std::string tool =
      "file C:\\WINDOWS\\VANTORIX.INI \"[Tools]\\nToolcount=1\\nToolfile1=:WORK:A.FSL\\n"
      "Toollabel1=Orders\\nTooltype1=FORM\\n\"\n";
  const Planted cases[] = {
      {"the readme of the add-on",
       {{"VANTORIX/readme.wri", "victim"}},
       "open-toolbar\n",
       2,
       std::string("test.session:1: cannot set up the world: cannot copy the add-on's readme.wri to "
                   "C:\\VANTORIX\\readme.wri: C:\\VANTORIX\\readme.wri ") +
           kLinkOut},
      {"the add-on's folder", {{"VANTORIX", "forms"}}, "open-toolbar\n", 2, std::string("C:\\VANTORIX ") + kLinkOut},
      {"a file",
       {{"FORMS", "forms"}},
       "file C:\\FORMS\\B.FSL x\n",
       2,
       std::string("test.session:1: cannot write C:\\FORMS\\B.FSL: C:\\FORMS ") + kLinkOut},
      {"a file through a link in a folder",
       {{"WORK/OUT", "forms"}},
       "file C:\\WORK\\OUT\\NEW\\B.FSL x\n",
       2,
       std::string("test.session:1: cannot write C:\\WORK\\OUT\\NEW\\B.FSL: C:\\WORK\\OUT ") + kLinkOut},
      {"a delete",
       {{"FORMS", "forms"}},
       "delete C:\\FORMS\\A.FSL\n",
       2,
       std::string("test.session:1: cannot delete C:\\FORMS\\A.FSL: C:\\FORMS ") + kLinkOut},
      {"a new alias folder",
       {{"FORMS", "forms"}},
       "alias NEW C:\\FORMS\\NEW\n",
       2,
       std::string("test.session:1: cannot make the folder C:\\FORMS\\NEW: C:\\FORMS ") + kLinkOut},
      {"a snapshot",
       {{"FORMS", "forms"}},
       "open-toolbar\nsnapshot C:\\FORMS\\S.PNG\n",
       2,
       std::string("test.session:2: cannot write C:\\FORMS\\S.PNG: C:\\FORMS ") + kLinkOut},
      {"a link to a file that is not there yet",
       {{"NEW.TXT", "forms/new.txt"}},
       "file C:\\NEW.TXT x\n",
       2,
       std::string("test.session:1: cannot write C:\\NEW.TXT: C:\\NEW.TXT ") + kLinkOut},
      {"the forms folder, read",
       {{"FORMS", "forms"}},
       "alias WORK C:\\FORMS\n" + tool +
           "open-toolbar\ntab 4\npress ToolButton1\nexpect opened form :WORK:A.FSL\nexpect window A.FSL open\n",
       0,
       ""},
      // The profile is read through the link; the registration's write is refused.
      {"the Windows directory",
       {{"WINDOWS", "win"}, {"FORMS", "forms"}},
       R"(alias WORK C:\FORMS
open-toolbar
tab 4
expect caption ToolButton1 Orders
expect profile Toolfile1 :WORK:A.FSL
browse WORK "" A.FSL "*.fsl"
type Two
right-click ToolButton2
expect dialog fileBrowser * *
expect dialog view "Enter a label for this tool" ""
expect write-failed Toolcount 2
expect dialog msgStop "" "Cannot register new tool.  Error writing to VANTORIX.INI in the Windows directory."
expect caption ToolButton2 Undefined
)",
       0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    fs::path root = dir.path() / "root", outside = dir.path() / "outside";
    fs::create_directories(root / "WORK");
    fs::create_directories(outside / "forms");
    fs::create_directories(outside / "win");
    std::ofstream(outside / "victim") << "kept";
    std::ofstream(outside / "forms" / "A.FSL") << "form";
    std::ofstream(outside / "win" / "VANTORIX.INI")
        << "[Tools]\nToolcount=1\nToolfile1=:WORK:A.FSL\nToollabel1=Orders\nTooltype1=FORM\n";
    for (const auto& [link, target] : c.links) {
      fs::create_directories((root / link).parent_path());
      fs::create_symlink(outside / target, root / link);
    }
    auto before = listing(outside);
    app::SessionOptions options;
    options.root = root;
    Played p = play(c.text, options);
    EXPECT_EQ(p.code, c.code) << p.err << p.out;
    if (c.error.empty())
      EXPECT_EQ(p.err, "");
    else
      EXPECT_NE(p.err.find(c.error), std::string::npos) << p.err;
    EXPECT_EQ(listing(outside), before);
  }
}

// A host path lands in the run's world; any other path of a snapshot is the person's own, as
// the one who runs vantorix names it. Confined, real paths stay inside the run's folder.
TEST(SessionWorld, ASnapshotWritesWhereItsPathSays) {
  TempDir mine;
  ASSERT_FALSE(mine.path().empty());
  const std::string real = (mine.path() / "tab1.png").string();
  Played p = play("open-toolbar\nsnapshot \"" + real + "\"\nsnapshot C:\\SHOTS\\TAB1.PNG\n");
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(readAll(real).substr(1, 3), "PNG");

  struct Confined {
    std::string path;
    std::string error;  // "" when it is written inside the run's folder
  };
  const Confined cases[] = {
      {real, "cannot write " + real + ": real paths stay inside the run's folder"},
      {"../tab1.png", "cannot write ../tab1.png: real paths stay inside the run's folder"},
      {"shots/../../tab1.png", "cannot write shots/../../tab1.png: real paths stay inside the run's folder"},
      {"shots/../tab1.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove(real);
    app::SessionOptions options;
    options.confine = true;
    options.keep = true;
    Played q = play("open-toolbar\nsnapshot \"" + c.path + "\"\n", options);
    if (c.error.empty()) {
      EXPECT_EQ(q.code, 0) << q.err;
      EXPECT_EQ(readAll(q.root / "tab1.png").substr(1, 3), "PNG");
    } else {
      EXPECT_EQ(q.code, 2);
      EXPECT_NE(q.err.find("test.session:2: " + c.error), std::string::npos) << q.err;
    }
    EXPECT_FALSE(fs::exists(real));
    fs::remove_all(q.root);
  }
}

// A user's own form module is a shared library: opening it, as the host does, runs its code.
TEST(SessionWorld, OpeningAUsersOwnFormModuleRunsItsCode) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  fs::create_directories(dir.path() / "WORK");
  fs::copy_file(fs::path(VTB_ADDON_DIR) / "VANTOABT.FDL", dir.path() / "WORK" / "MINE.FDL");
  app::SessionOptions options;
  options.root = dir.path();
  Played p = play(R"(alias WORK C:\WORK
file C:\WINDOWS\VANTORIX.INI "[Tools]\nToolcount=1\nToolfile1=:WORK:MINE.FDL\nToollabel1=Mine\nTooltype1=FORM\n"
open-toolbar
tab 4
press ToolButton1
expect opened form :WORK:MINE.FDL
expect window About open
press OK
expect window About closed
)",
                  options);
  // The module's own handler closed its window.
  EXPECT_EQ(p.code, 0) << p.err << p.out;
}

// Bytes of a session that would act on a terminal are shown escaped in its messages.
TEST(SessionWorld, ControlBytesInMessagesAreEscaped) {
  const Stopped cases[] = {
      {"a parse error", "prss\x1b[2J\n", "test.session:1: unknown command \"prss\\x1b[2J\"\n"},
      {"a stop", std::string("open-toolbar\npress \"A") + '\0' + "B\x7f\"\n",
       "test.session:2: no object A\\x00B\\x7f on"},
      {"a failed expectation", "open-toolbar\nexpect status \"\x1b]0;x\x07\"\n",
       "test.session:2: expected status \"\\x1b]0;x\\x07\", got \"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Played p = play(c.text);
    EXPECT_NE(p.err.find(c.error), std::string::npos) << p.err;
    for (char ch : p.err) EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f)) << p.err;
  }
}

}  // namespace
}  // namespace vantorix
