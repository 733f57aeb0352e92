// What the transcript prints is the text as the person wrote it (UTF-8, never read as host text
// a second time), no byte of a session acts on the terminal, and every --json line is UTF-8.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/run/transcript.h"
#include "host/emu/code_page.h"
#include "session_fixture.h"

namespace vantorix {
namespace {

// Each kind's record as the two transcripts print it: the words and the order of the fields are
// the contract of `--json`, and the text line is what readers and the examples hold.
TEST(TranscriptText, EachKindPrintsItsFieldsInTheirOrder) {
  namespace effect = host::emu::effect;
  struct Case {
    // Holds one of the effect structs; the kind is later asked of the Effect built around it, so a
    // row does not name its kind separately.
    host::emu::EffectRecord record;
    // The text line without its time prefix. It may say less than the JSON: a stopped timer prints
    // no 0 for its ms, and the popup row shows neither its items nor an answer.
    const char* text;
    // Only the record's own members, without braces, time or kind, which the loop adds. Fields a
    // record leaves unset can drop out: the Sent row with a menu has no keys, and the one with
    // keys has no menu.
    const char* json;
  };
  // clang-format off
  const Case cases[] = {
      {effect::Dock{.window = "VANTORIX", .x = 60, .y = 995, .w = 11880, .h = 230},
       "dock 60 995 11880 230", R"("window":"VANTORIX","x":60,"y":995,"w":11880,"h":230)"},
      {effect::Status{.text = "Ready"}, R"(status "Ready")", R"("text":"Ready")"},
      {effect::Sent{.menu = 7205, .target = "Form : A", .window = "Form : A"},
       R"(sent menu 7205 to "Form : A")", R"("menu":7205,"target":"Form : A","window":"Form : A")"},
      {effect::Sent{.keys = "%fs", .target = "active", .window = "Form : A"},
       R"(sent keys "%fs" to active in "Form : A")", R"("keys":"%fs","target":"active","window":"Form : A")"},
      {effect::Activate{.window = "About"}, R"(activate "About")", R"("window":"About")"},
      {effect::Dialog{.dialog = host::emu::DialogKind::MsgQuestion, .title = "T", .text = "Go?", .answer = "Yes"},
       R"(dialog msgQuestion "T" "Go?" -> "Yes")", R"("dialog":"msgQuestion","title":"T","text":"Go?","answer":"Yes")"},
      {effect::Dialog{.dialog = host::emu::DialogKind::Popup, .title = "", .text = "", .items = host::emu::MenuItems{{"25 %", true}}},
       R"(dialog popup "" "")", R"("dialog":"popup","title":"","text":"","items":[{"text":"25 %","checked":true}])"},
      {effect::Wrote{.file = "V.INI", .section = "Tools", .key = "K", .value = "v", .ok = true},
       R"(wrote V.INI [Tools] K="v" ok)", R"("file":"V.INI","section":"Tools","key":"K","value":"v","ok":true)"},
      {effect::WriteFailed{{.file = "V.INI", .section = "Tools", .key = "K", .value = "v", .ok = false}},
       R"(write-failed V.INI [Tools] K="v")", R"("file":"V.INI","section":"Tools","key":"K","value":"v","ok":false)"},
      {effect::Opened{.what = "form", .path = "A.FSL", .ok = true}, R"(opened form "A.FSL" ok)",
       R"("what":"form","path":"A.FSL","ok":true)"},
      {effect::OpenFailed{{.what = "script", .path = "B", .ok = false}}, R"(open-failed script "B")",
       R"("what":"script","path":"B","ok":false)"},
      {effect::Moved{.window = "Form : A", .object = "A1", .x = 1, .y = 2, .w = 3, .h = 4},
       R"(moved "Form : A" A1 1 2 3 4)", R"("window":"Form : A","object":"A1","x":1,"y":2,"w":3,"h":4)"},
      {effect::Group{.window = "Form : A", .value = true, .ok = true}, R"(group "Form : A" true ok)",
       R"("window":"Form : A","value":true,"ok":true)"},
      {effect::Caption{.object = "ToolButton1", .text = "Go"}, R"(caption ToolButton1 "Go")",
       R"("object":"ToolButton1","text":"Go")"},
      {effect::Label{.object = "ToolButton1", .text = "Go", .color = "DarkBlue"}, R"(label ToolButton1 "Go" DarkBlue)",
       R"("object":"ToolButton1","text":"Go","color":"DarkBlue")"},
      {effect::Timer{.object = "VANTORIX", .ms = 250, .state = "started"}, "timer VANTORIX 250 started",
       R"("object":"VANTORIX","ms":250,"state":"started")"},
      {effect::Timer{.object = "VANTORIX", .ms = 0, .state = "stopped"}, "timer VANTORIX stopped",
       R"("object":"VANTORIX","ms":0,"state":"stopped")"},
      {effect::Launched{.program = "write", .args = {"a b"}}, R"(launched write "a b")",
       R"("program":"write","args":["a b"])"},
      {effect::Shown{.object = "Zoom"}, "shown Zoom", R"("object":"Zoom")"},
      {effect::Hidden{{.object = "Zoom"}}, "hidden Zoom", R"("object":"Zoom")"},
      {effect::Toolbar{.state = "open"}, "toolbar open", R"("state":"open")"},
      {effect::Window{.title = "About", .state = "closed"}, R"(window "About" closed)", R"("title":"About","state":"closed")"},
      {effect::Refused{.window = "About"}, R"(refused "About")", R"("window":"About")"},
      {effect::Answer{.dialog = host::emu::DialogKind::MsgInfo, .answer = "OK"}, R"(answer msgInfo -> "OK")",
       R"("dialog":"msgInfo","answer":"OK")"},
      {effect::Pointer{.shape = "wait"}, "pointer wait", R"("shape":"wait")"},
      {effect::Updates{.delayed = false}, "updates resumed", R"("delayed":false)"},
      {effect::Design{.window = "Form : A", .command = "Drag", .objects = {"A"}},
       R"(design window="Form : A" command="Drag" objects=["A"])", R"("window":"Form : A","command":"Drag","objects":["A"])"},
      {effect::Pushed{.object = "ToolButton2", .down = true}, "pushed ToolButton2 down", R"("object":"ToolButton2","down":true)"},
  };
  // clang-format on
  std::set<host::emu::EffectKind> seen;
  for (const Case& c : cases) {
    host::emu::Effect e{300, c.record};
    // A set, because a kind may have several rows: Sent, Dialog and Timer have two each and must
    // count once.
    seen.insert(e.kind());
    // The time is right-aligned in six columns, so 300 gets three leading spaces and the dock row
    // reads "[   300] dock 60 995 11880 230".
    EXPECT_EQ(app::formatText(e), std::string("[   300] ") + c.text);
    // The whole line is compared, so a changed field order, an extra space or an added field fails
    // here. The kind's name comes from kindName, so this checks that the line uses that name, not
    // how it is spelled.
    EXPECT_EQ(app::formatJson(e), "{\"t\":300,\"kind\":\"" + host::emu::kindName(e.kind()) + "\"," + c.json + "}");
  }
  // Ties the table to the enumeration: a kind added to kEffectKinds without a row here leaves the
  // set one short and fails the test.
  EXPECT_EQ(seen.size(), host::emu::kEffectKinds) << "a kind without a case";
}

TEST(TranscriptText, EchoedLinesAndHeadingsShowTheTextAsWritten) {
  // The escapes spell the UTF-8 bytes, so the test does not depend on the encoding the compiler
  // assumes for this source file.
  auto r = testing::play("# Caf\xc3\xa9 \xc3\x84rger\nraise \"Caf\xc3\xa9\"\n");
  EXPECT_NE(r.out.find("## Caf\xc3\xa9 \xc3\x84rger\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("> raise \"Caf\xc3\xa9\"\n"), std::string::npos) << r.out;
  // Reading é (C3 A9) as single-byte Western text and encoding it again gives C3 83 C2 A9. The
  // input has C3 followed only by A9 or 84, so a C3 83 pair can come only from such a second
  // conversion.
  EXPECT_EQ(r.out.find("\xc3\x83"), std::string::npos) << r.out;  // "Ã", the mark of UTF-8 read twice
}

TEST(TranscriptText, ControlBytesNeverReachTheTerminalRaw) {
  // A raw ESC in a heading and in a quoted word (written as an escape) of an echoed line.
  for (auto format : {app::TranscriptFormat::Text, app::TranscriptFormat::Json}) {
    // The heading holds a real ESC byte, while the quoted word holds the four characters \x1b, so
    // the two reach the output by different routes. The exit code is left unchecked: the rule
    // holds however the raise ends.
    auto r = testing::play("# a\x1b[2Jb\nraise \"x\\x1b[31my\"\n", format);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    // Messages on the error stream reach the same terminal, so they are held to the same rule.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
}

TEST(TranscriptText, JsonLinesAreUtf8EvenForPathsThatAreNot) {
  app::SessionOptions options;
  options.confine = true;  // the real path lands in the run's folder
  options.format = app::TranscriptFormat::Json;
  // The doubled backslash leaves the escape \xff for the session to read. Byte FF can occur
  // nowhere in valid UTF-8, so a path copied unchanged into the JSON would break its line.
  auto r = testing::play("open-toolbar\nsnapshot \"shot\\xff.png\"\n", options);
  EXPECT_EQ(r.code, 0) << r.err;
  // Stops the test if no snapshot was reported; otherwise the loop below could pass on output that
  // never carried the odd path.
  ASSERT_NE(r.out.find("\"snapshot\""), std::string::npos) << r.out;
  std::istringstream lines(r.out);
  // Each line is checked by itself, as a reader of line-based JSON would take it; firstNonUtf8
  // must find nothing in it.
  for (std::string line; std::getline(lines, line);) EXPECT_FALSE(host::emu::firstNonUtf8(line)) << line;
}

TEST(TranscriptText, ASnapshotInTheHostsFormsIsResolvedInTheWorldOrRefused) {
  struct Case {
    // Pasted into the session as it stands, so a row that needs quotes brings its own. The NUL
    // stays spelled as an escape, since a real one would end this C string early.
    const char* path;
    // Looked for as a part of the error output, so the wording around it may change freely.
    const char* reason;
  } cases[] = {
      {"Q:\\\\SHOTS\\\\TAB.PNG", "drive Q: does not exist"},
      {"\":NOALIAS:X.PNG\"", "alias NOALIAS is not defined"},
      {"\"a\\x00b.png\"", "a path holds no NUL"},
  };
  for (const auto& c : cases) {
    auto r = testing::play(std::string("open-toolbar\nsnapshot ") + c.path + "\n");
    // A refused path must end the run with code 2, not merely print a message; the snapshot that
    // lands below ends with 0.
    EXPECT_EQ(r.code, 2) << c.path;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.path << ": " << r.err;
  }
  // In the world, it lands in the run's drive.
  auto r = testing::play("open-toolbar\nsnapshot C:\\\\SHOTS\\\\TAB.PNG\n");
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
}  // namespace vantorix
