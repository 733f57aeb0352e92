// Host paths on virtual drives: aliases, case, and never a step above a drive root.
#include "host/emu/world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace host::emu {
namespace {

namespace fs = std::filesystem;

// The real names are spelt Work and Orders.fsl while the alias and many of the paths are in
// capitals, so a lookup that minded case would miss them. The folders of C: and D: are siblings in
// one temporary directory, so a climb out of D: could land in C:.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "c" / "Work" / "Sub");
    fs::create_directories(root / "d");
    std::ofstream(root / "c" / "Work" / "Orders.fsl") << "form";
    world.mapDrive('C', root / "c");
    world.mapDrive('D', root / "d");
    world.setAlias("WORK", "C:\\WORK");
  }
  // Has to stay above root: members are initialised in the order of their declaration, and root
  // reads tmp.path().
  vantorix::testing::TempDir tmp{"vtb-world"};
  fs::path root = tmp.path();
  World world;
};

struct Canon {
  const char* path;
  const char* canonical;  // nullptr: refused
};

TEST_F(WorldTest, CanonicalFormsFoldDotsAndAliases) {
  // The drive letter becomes a capital and an alias gives way to its directory, but other
  // components keep their spelling: c:/work/./sub/ gives C:\work\sub. A step up at the root is
  // dropped, not refused: of the four in :WORK:..\..\..\..\x the first leaves WORK and the other
  // three stay at C:\, which gives C:\x.
  const Canon cases[] = {
      {"C:\\WORK\\ORDERS.FSL", "C:\\WORK\\ORDERS.FSL"},
      {":WORK:ORDERS.FSL", "C:\\WORK\\ORDERS.FSL"},
      {":work:Sub\\..\\ORDERS.FSL", "C:\\WORK\\ORDERS.FSL"},
      {"c:/work/./sub/", "C:\\work\\sub"},
      {"C:\\..\\..\\etc\\passwd", "C:\\etc\\passwd"},
      {":WORK:..\\..\\..\\..\\x", "C:\\x"},
      {"\\WORK\\A", "C:\\WORK\\A"},
      {"WORK\\A", "C:\\WORK\\A"},
      {"D:", "D:\\"},
      {"E:\\X", nullptr},
      {":NOSUCH:X", nullptr},
      {":WORK", nullptr},
      {"", nullptr},
      {"C:\\A\x01"
       "B",
       nullptr},
  };
  for (const auto& c : cases) {
    auto got = world.canonical(c.path);
    if (!c.canonical) {
      EXPECT_FALSE(got) << c.path << " gave " << got.value_or("");
      EXPECT_FALSE(world.whyNot(c.path).empty());
    } else {
      EXPECT_EQ(got.value_or("(refused)"), c.canonical) << c.path;
    }
  }
  // Built as a std::string because a plain literal would end at the NUL, and the check would see
  // no more than C:\A.
  EXPECT_FALSE(world.canonical(std::string("C:\\A") + '\0' + "B"));
  EXPECT_EQ(world.whyNot("E:\\X"), "drive E: does not exist");
  EXPECT_EQ(world.whyNot(":NOSUCH:X"), "alias NOSUCH is not defined");
}

TEST_F(WorldTest, ResolvesEachComponentWithoutRegardToCase) {
  auto p = world.resolve(":work:ORDERS.FSL");
  ASSERT_TRUE(p);
  // Expects the spelling on the disk, not the capitals asked for, which shows that names are
  // looked up in the real folders and not merely joined.
  EXPECT_EQ(*p, root / "c" / "Work" / "Orders.fsl");
  EXPECT_TRUE(fs::exists(*p));
  // A file that does not exist yet keeps the spelling it was given, below the real folders.
  EXPECT_EQ(*world.resolve("C:\\work\\sub\\NEW.TXT"), root / "c" / "Work" / "Sub" / "NEW.TXT");
}

TEST_F(WorldTest, NoPathReachesOutsideItsDrive) {
  for (const char* climb : {"C:\\..\\..\\..\\etc\\passwd", ":WORK:..\\..\\..\\etc\\passwd", "C:..\\..\\etc",
                            "\\..\\..\\etc\\passwd", "D:\\..\\c\\Work\\Orders.fsl"}) {
    auto p = world.resolve(climb);
    ASSERT_TRUE(p) << climb;
    // A match at position 0 means the path starts with D:; the other climbs belong to C:, also
    // those with an alias or no drive letter.
    auto drive = root / (std::string(climb).rfind("D:", 0) == 0 ? "d" : "c");
    // Compares by name alone, without touching the disk. For the last climb p must be
    // d/c/Work/Orders.fsl, below d; the sibling c would give a result starting with "..".
    auto rel = p->lexically_relative(drive);
    EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << climb << " -> " << *p;
  }
}

// An alias's directory never ends in a backslash, a drive root's neither, so that a file name
// appended with one makes a single path.
TEST_F(WorldTest, AnAliasDirectoryHasNoClosingBackslash) {
  const char* cases[][2] = {
      {"C:\\", "C:"}, {"C:", "C:"}, {"C:\\WORK\\", "C:\\WORK"}, {"C:\\WORK\\SUB", "C:\\WORK\\SUB"}};
  for (const auto& c : cases) {
    world.setAlias("ROOT", c[0]);
    EXPECT_EQ(world.aliasDir("ROOT").value_or("(none)"), c[1]) << c[0];
    EXPECT_EQ(world.canonical(world.aliasDir("ROOT").value_or("") + "\\readme.wri").value_or(""),
              world.canonical(":ROOT:readme.wri").value_or("(refused)"))
        << c[0];
  }
}

TEST_F(WorldTest, AnAliasCanBeRedefined) {
  world.setAlias("WORK", "C:\\WORK\\SUB");
  EXPECT_EQ(world.aliasDir("work").value_or(""), "C:\\WORK\\SUB");
  EXPECT_EQ(world.canonical(":WORK:A").value_or(""), "C:\\WORK\\SUB\\A");
}

// Writes stay inside a drive's folder however links planted in it lead; reads may follow them.
TEST_F(WorldTest, AWriteGoesThroughNoLinkThatLeadsOutOfTheDrive) {
  // Beside c and d, so it is in the temporary directory but on neither drive.
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside" / "victim") << "kept";
  const char* links[][2] = {
      {"c/Out", "../outside"},
      {"c/AbsOut", nullptr},  // the absolute path of outside
      {"c/In", "Work"},
      {"c/Work/Up", "../../outside"},
      {"c/Dangling", "../outside/missing"},
      {"c/DanglingIn", "Work/missing"},
      {"c/Chain", "Hop"},
      {"c/Hop", "../outside"},
      {"c/Loop", "Loop2"},
      {"c/Loop2", "Loop"},
      {"c/Back", "../outside/back"},
      {"outside/back", "../c/Work"},
      {"c/Work/Orders.lnk", "../../outside/victim"},
      {"c/Self", "."},
      {"c/ToD", "../d"},
  };
  // A relative target counts from the folder that holds the link, so c/Out needs one step up to
  // reach outside and c/Work/Up needs two.
  for (const auto& l : links) fs::create_symlink(l[1] ? fs::path(l[1]) : root / "outside", root / l[0]);
  struct Case {
    const char* path;
    const char* outside;  // part of the reason; nullptr when the write stays inside
  };
  // What counts is where a chain ends: Back leaves the drive and returns to Work, so it passes.
  // The reason names the link met on the path asked for, Chain, and not Hop behind it. Dangling
  // links are judged by their target too, since a write through one could create it.
  const Case cases[] = {
      {"C:\\Work\\A.TXT", nullptr},
      {"C:\\", nullptr},
      {"C:\\Out", "C:\\Out is a link that leads outside drive C:"},
      {"C:\\Out\\NEW\\A.TXT", "C:\\Out is a link that leads outside drive C:"},
      {"C:\\AbsOut\\victim", "C:\\AbsOut is a link that leads outside drive C:"},
      {"C:\\In\\A.TXT", nullptr},
      {"C:\\Work\\Up\\A.TXT", "C:\\Work\\Up is a link that leads outside drive C:"},
      {"C:\\Dangling", "C:\\Dangling is a link that leads outside drive C:"},
      {"C:\\DanglingIn", nullptr},
      {"C:\\Chain\\A.TXT", "C:\\Chain is a link that leads outside drive C:"},
      {"C:\\Loop\\A.TXT", "C:\\Loop is a link that goes round in a loop"},
      {"C:\\Back\\A.TXT", nullptr},
      {"C:\\Work\\Orders.lnk", "C:\\Work\\Orders.lnk is a link that leads outside drive C:"},
      {"C:\\Self\\Self\\Work\\A.TXT", nullptr},
      {"C:\\ToD\\A.TXT", "C:\\ToD is a link that leads outside drive C:"},
  };
  for (const auto& c : cases) {
    auto real = world.resolve(c.path);
    ASSERT_TRUE(real) << c.path;
    std::string why = world.outsideDrive(*real);
    if (c.outside)
      EXPECT_EQ(why, c.outside) << c.path;
    else
      EXPECT_EQ(why, "") << c.path;
    EXPECT_EQ(world.staysInside(*real), !c.outside) << c.path;
  }
  // Reading through a link out of the drive is allowed: a real forms folder linked in.
  auto victim = world.resolve("C:\\AbsOut\\victim");
  std::ifstream in(*victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace host::emu
