// Reading and rewriting profile text, without files.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "host/profile/profile_file.h"

namespace host::profile {
namespace {

using namespace std::string_literals;

// Pins the rules for reading and rewriting profile text held in a string. Two tables drive
// readProfileStringFrom and applyProfileWrite row by row, and both calls take the text and return
// a string, so no row depends on another. Later tests chain several writes over one text, feed in
// hostile and random input, and put a time limit on very large texts. Their shared checks are that
// a written value reads back and that bytes outside the changed entry survive. The last test asks
// canWriteProfileEntry directly which entries are accepted.
struct ReadCase {
  const char* what;
  // A std::string rather than a char pointer, so rows written with the s suffix keep their NULs; a
  // plain literal would be cut at the first one.
  std::string contents;
  std::string section;
  std::string key;
  // An empty string covers a missing section, a missing key and an empty value alike, since the
  // read gives the same result for all three.
  std::string expected;
};

void checkRead(const ReadCase& row) {
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
  // tells which one broke.
  EXPECT_EQ(readProfileStringFrom(row.contents, row.section, row.key), row.expected) << "row: " << row.what;
}

TEST(ProfileRead, Behaviours) {
  const std::vector<ReadCase> rows = {
      // names ignore case and surrounding blanks, also inside the brackets
      {"case of section and key", "[Colors]\r\nBackGround=blue\r\n", "cOLORS", "background", "blue"},
      {"blanks around names", "  [  Colors  ]  \r\n   Back = blue \r\n", "  Colors ", " Back  ", "blue"},
      {"blanks inside brackets only at ends", "[ my colors ]\r\nk=v\r\n", "my colors", "k", "v"},
      {"inner blanks still count", "[my colors]\r\nk=v\r\n", "my  colors", "k", ""},
      {"case folding is ASCII only", "[\xC4]\r\nk=v\r\n", "\xE4", "k", ""},
      // every white space character is trimmed from line, key and value
      {"all white space trimmed", "\t\v\f\x1a [s] \x1a\r\n\x1a\tk\v=\f v \x1a\t\r\n", "s", "k", "v"},
      {"inner white space of value kept", "[s]\r\nk= a \t b \r\n", "s", "k", "a \t b"},
      // quotes
      {"double quotes stripped", "[s]\r\nk=\"a b\"\r\n", "s", "k", "a b"},
      {"single quotes stripped", "[s]\r\nk='a b'\r\n", "s", "k", "a b"},
      {"quotes after trimming", "[s]\r\nk=   \" a \"  \r\n", "s", "k", " a "},
      {"mismatched quotes kept", "[s]\r\nk=\"a'\r\n", "s", "k", "\"a'"},
      {"lone quote kept", "[s]\r\nk=\"\r\n", "s", "k", "\""},
      {"empty quotes give empty", "[s]\r\nk=''\r\n", "s", "k", ""},
      // missing things
      {"empty text", "", "s", "k", ""},
      {"missing section", "[t]\r\nk=v\r\n", "s", "k", ""},
      {"missing key", "[s]\r\nj=v\r\n", "s", "k", ""},
      {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
      {"empty key never matches", "[s]\r\n=v\r\n", "s", "", ""},
      // duplicates: the first section only, the first key in it
      {"first of duplicate sections", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "1"},
      {"later duplicate section not consulted", "[s]\r\na=1\r\n[s]\r\nk=2\r\n", "s", "k", ""},
      {"first of duplicate keys", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
      // lines that are not keys
      {"line without '='", "[s]\r\nflag\r\n", "s", "flag", ""},
      {"comment is no key", "[s]\r\n;k=v\r\n", "s", ";k", ""},
      {"commented key is no key", "[s]\r\n ; k=v\r\n", "s", "k", ""},
      {"keys before any section", "k=v\r\n[s]\r\n", "s", "k", ""},
      {"section ends at next header", "[a]\r\n[b]\r\nk=v\r\n", "a", "k", ""},
      {"'[' line without ']' is no header", "[s\r\nk=v\r\n", "s", "k", ""},
      {"'[' line without ']' can be a key", "[s]\r\n[x=1\r\n", "s", "[x", "1"},
      {"text after ']' ignored", "[s] ; note\r\nk=v\r\n", "s", "k", "v"},
      {"last ']' closes the name", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
      {"empty section name", "[]\r\nk=v\r\n", "", "k", "v"},
      {"value keeps later '='", "[s]\r\nk=x=y\r\n", "s", "k", "x=y"},
      // line endings
      {"LF only", "[s]\nk=v\n", "s", "k", "v"},
      {"CR only", "[s]\rk=v\r", "s", "k", "v"},
      {"mixed endings", "[s]\r\na=1\nb=2\rc=3", "s", "b", "2"},
      {"last line without break", "[s]\r\na=1\nb=2\rc=3", "s", "c", "3"},
      {"LF CR is two breaks", "[s]\n\rk=v", "s", "k", "v"},
      // NULs are ordinary bytes
      {"NUL inside value", "[s]\r\nk=a\0b\r\n"s, "s", "k", "a\0b"s},
      {"NUL in key name", "[s]\r\na\0b=v\r\n"s, "s", "a\0b"s, "v"},
      {"NUL name is not a prefix match", "[s]\r\na\0b=v\r\n"s, "s", "a", ""},
      {"NULs before first section", "x\0y\0[z\r\n[s]\r\nk=v\r\n"s, "s", "k", "v"},
  };
  for (const auto& row : rows) checkRead(row);
}

// One rewrite: the text before, the entry to write and the complete text after. Rows for refused
// entries have the same text in before and after, because a refusal shows only as unchanged text.
struct WriteCase {
  const char* what;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  // The whole resulting text, compared byte for byte, so a changed line ending or a lost blank
  // elsewhere fails the row too.
  std::string after;
};

void checkWrite(const WriteCase& row) {
  EXPECT_EQ(applyProfileWrite(row.before, row.section, row.key, row.value), row.after) << "row: " << row.what;
}

TEST(ProfileWrite, Behaviours) {
  // Replacing a value swaps everything between the '=' and the line break: "  Key = old  " becomes
  // "  Key =new", with the key's own spelling and indent kept. New lines end in CRLF whatever the
  // rest of the text uses, and a last line lacking a break is given one before anything is added
  // after it.
  const std::vector<WriteCase> rows = {
      {"empty text", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"new section goes last, no blank line", "[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"new key at end of its section", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
      {"new key before trailing comment", "[a]\r\nx=1\r\n; about b\r\n[b]\r\n", "a", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n; about b\r\n[b]\r\n"},
      {"line without '=' is section content", "[s]\r\nflag\r\n\r\n", "s", "k", "v", "[s]\r\nflag\r\nk=v\r\n\r\n"},
      {"section holding only blank lines", "[s]\r\n\r\n\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n\r\n\r\n[t]\r\n"},
      {"header last without break", "[s]", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"key last without break", "[a]\r\nx=1", "a", "y", "2", "[a]\r\nx=1\r\ny=2\r\n"},
      {"section after text without break", "[a]\r\nx=1", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"existing key: only the value changes", "[s]\r\n  Key = old  \r\nz=1\r\n", "s", "key", "new",
       "[s]\r\n  Key =new\r\nz=1\r\n"},
      {"LF file keeps its own lines", "[s]\nk=1\nz=2\n", "s", "k", "9", "[s]\nk=9\nz=2\n"},
      {"LF file gets a CRLF new line", "[s]\nk=1\n", "s", "n", "2", "[s]\nk=1\nn=2\r\n"},
      {"CR file gets a CRLF new line", "[s]\rk=1\r", "s", "n", "2", "[s]\rk=1\rn=2\r\n"},
      {"empty value over an old one", "[s]\r\nk=old\r\n", "s", "k", "", "[s]\r\nk=\r\n"},
      {"empty value as new key", "[s]\r\n", "s", "k", "", "[s]\r\nk=\r\n"},
      {"first section, first key replaced", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nk=3\r\n", "s", "k", "9",
       "[s]\r\nk=9\r\n[S]\r\nk=2\r\nk=3\r\n"},
      {"first key of duplicates replaced", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "9", "[s]\r\nk=9\r\nk=2\r\n"},
      {"key in later duplicate only: added to first", "[s]\r\na=1\r\n[s]\r\nk=2\r\n", "s", "k", "9",
       "[s]\r\na=1\r\nk=9\r\n[s]\r\nk=2\r\n"},
      {"names written trimmed", "", "  New  ", " k ", "v", "[New]\r\nk=v\r\n"},
      {"value written as given", "", "s", "k", " \"q\" ", "[s]\r\nk= \"q\" \r\n"},
      {"same value: text unchanged", "[s]\nk=v", "s", "K", "v", "[s]\nk=v"},
      {"NULs before first section survive", "Data \0 before \0 first \0 section"s, "section1", "key1", "string1",
       "Data \0 before \0 first \0 section\r\n[section1]\r\nkey1=string1\r\n"s},
      {"NULs in names and value", "[a\0]\r\n"s, "a\0"s, "k\0"s, "\0v"s, "[a\0]\r\nk\0=\0v\r\n"s},
      // entries that could not be read back leave the text alone
      {"line break in value", "[s]\r\n", "s", "k", "a\r\nb=c", "[s]\r\n"},
      {"line break in section", "[s]\r\n", "s\nt", "k", "v", "[s]\r\n"},
      {"empty key", "[s]\r\n", "s", "  ", "v", "[s]\r\n"},
      {"'=' in key", "[s]\r\n", "s", "a=b", "v", "[s]\r\n"},
      {"key starting a comment", "[s]\r\n", "s", ";k", "v", "[s]\r\n"},
      {"key starting a header", "[s]\r\n", "s", "[k]", "v", "[s]\r\n"},
  };
  for (const auto& row : rows) checkWrite(row);
}

TEST(ProfileWrite, EveryOtherLineKeepsItsBytes) {
  const std::string head = "\xEF\xBB\xBFpre\0amble\0\r\n"s;  // before any section, NULs included
  // The last line has no break of its own; the first CR of the next piece ends it.
  const std::string colors = "[Colors]\n  ; tuned by hand \n\tBack = blue \x1a\nFore=\"white\"";
  // The first CR closes the Fore line and the CRLF after it is a blank line. The backslash before
  // the CR after DB is plain value text and does not continue the line.
  const std::string middle = "\r\r\n[Paths]\rData=C:\\DB\\\r\xFF\xFE garbage line\r\n";
  const std::string tail = "; trailer\r\n\r\n";

  std::string text = head + colors + middle + tail;
  // Each write works on the result of the one before, so damage done by an early write would still
  // show in the final comparison. This one also drops the blank and the \x1a after the old value,
  // as they lie between '=' and the break.
  text = applyProfileWrite(text, "colors", "back", "red");
  // Work goes after the garbage line, which counts as section content, but before the trailing
  // comment and blank line.
  text = applyProfileWrite(text, "PATHS", "Work", "C:\\TMP");
  text = applyProfileWrite(text, "colors", "Grid", "1");
  text = applyProfileWrite(text, "New", "k", "");

  // Grid lands after Fore's lone CR, before the blank CRLF line that follows it.
  const std::string expected = head + "[Colors]\n  ; tuned by hand \n\tBack =red\nFore=\"white\"\r" + "Grid=1\r\n" +
                               "\r\n[Paths]\rData=C:\\DB\\\r\xFF\xFE garbage line\r\n" + "Work=C:\\TMP\r\n" + tail +
                               "[New]\r\nk=\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(readProfileStringFrom(text, "colors", "fore"), "white");
  EXPECT_EQ(readProfileStringFrom(text, "paths", "data"), "C:\\DB\\");
}

// Inputs meant to break a parser: each must finish, and writes must still read back.
class HostileText : public ::testing::Test {
 protected:
  // Writes an entry, reads it back, then writes it again. The second write must return identical
  // text, which catches a write that adds a duplicate because it cannot find its own entry. The
  // value has no quotes or outer blanks, which a read would strip.
  static void expectWriteReadsBack(const std::string& text, const std::string& section, const std::string& key) {
    const std::string after = applyProfileWrite(text, section, key, "value");
    EXPECT_EQ(readProfileStringFrom(after, section, key), "value");
    EXPECT_EQ(applyProfileWrite(after, section, key, "value"), after) << "second identical write changed the text";
  }
};

TEST_F(HostileText, EmptyAndBlankTexts) {
  // The s suffix matters for "\0", which would otherwise be an empty string instead of one NUL
  // byte.
  for (const std::string& text : {""s, "\r\n"s, "\n\n\r\r"s, " \t\x1a\v\f"s, "\0"s, "["s, "]"s, "="s, "[]"s, ";"s}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(readProfileStringFrom(text, "s", "k"), "");
    expectWriteReadsBack(text, "s", "k");
  }
}

TEST_F(HostileText, RandomBinaryKeepsOtherBytes) {
  // The fixed seed gives the same texts on each run, so a failing round number can be reproduced.
  std::mt19937 rng(12345);
  // Weighted towards the bytes the parser cares about, so that structure actually appears.
  const std::string alphabet = "[]=;\r\n\0 \t\x1a\"'sSkK\xFF"s;
  for (int round = 0; round < 300; ++round) {
    std::string text(rng() % 2048, '\0');
    // About one byte in four is arbitrary; the others come from the alphabet.
    for (char& c : text) c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    SCOPED_TRACE("round " + std::to_string(round));
    // The result is ignored because random text may or may not hold such a key; the call only has
    // to return.
    readProfileStringFrom(text, "s", "k");
    const std::string after = applyProfileWrite(text, "s", "k", "value");
    // Read with capitals though written in lower case, so the match must ignore case here as well.
    EXPECT_EQ(readProfileStringFrom(after, "S", "K"), "value");

    // The changed stretch of the old text must lie within one line (the old value at most).
    std::size_t prefix = 0;
    while (prefix < text.size() && prefix < after.size() && text[prefix] == after[prefix]) ++prefix;
    // The suffix may not reach into the matched prefix, or repeated bytes would be counted twice.
    // For "aa" turned into "aaa" the prefix is 2, which leaves no room for a suffix.
    std::size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < after.size() - prefix &&
           text[text.size() - 1 - suffix] == after[after.size() - 1 - suffix])
      ++suffix;
    // What the write took out of the old text. "k=1\n" turned into "k=value\n" has prefix 2 and
    // suffix 1, leaving "1"; a pure insertion leaves nothing.
    const std::string removed = text.substr(prefix, text.size() - prefix - suffix);
    EXPECT_EQ(removed.find_first_of("\r\n"), std::string::npos) << "a line break of the old text was lost";
  }
}

TEST_F(HostileText, VeryLongLines) {
  const std::string longText(200'000, 'x');
  expectWriteReadsBack("[s]\r\n" + longText + "\r\n", "s", "k");
  // Without a ']' the long line is no header, so k=1 belongs to no section and the write has to
  // add [s] at the end.
  expectWriteReadsBack("[" + longText + "\r\nk=1\r\n", "s", "k");
  expectWriteReadsBack(std::string(200'000, '[') + "\r\n[s]", "s", "k");
  expectWriteReadsBack(std::string(200'000, '=') + "\r\n[s]", "s", "k");
  expectWriteReadsBack("[s]" + std::string(200'000, ']'), "s" + std::string(199'999, ']'), "k");

  const std::string withLongValue = applyProfileWrite("[s]\r\n", "s", "k", longText);
  EXPECT_EQ(readProfileStringFrom(withLongValue, "s", "k"), longText);
  EXPECT_EQ(readProfileStringFrom("[" + longText + "]\nk=v", longText, "k"), "v");
}

TEST_F(HostileText, ThousandsOfDuplicateSectionsStayLinear) {
  // 100,000 copies: anything quadratic in sections or lines would take minutes here.
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "[dup]\r\nk=" + std::to_string(i) + "\r\n";
  std::string headersOnly;
  // Sections without keys, so the insertion must stop at the second header and place the key
  // directly under the first.
  for (int i = 0; i < 100'000; ++i) headersOnly += "[dup]\r\n";

  // Only the five calls are timed; building the texts and comparing the results stay outside the
  // measurement.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readProfileStringFrom(text, "DUP", "k"), "0");
  // A section that is not there forces a scan through the whole text.
  EXPECT_EQ(readProfileStringFrom(text, "missing", "k"), "");
  const std::string replaced = applyProfileWrite(text, "dup", "k", "first");
  const std::string added = applyProfileWrite(text, "other", "k", "v");
  const std::string inserted = applyProfileWrite(headersOnly, "dup", "k", "v");
  const auto elapsed = std::chrono::steady_clock::now() - start;

  // 19 bytes cover the first header (7), the new key line (9) and the start of the next header
  // (3).
  EXPECT_EQ(replaced.substr(0, 19), "[dup]\r\nk=first\r\n[du");
  // Only the first copy changes: "0" becomes "first", four bytes more.
  EXPECT_EQ(replaced.size(), text.size() + 4);
  EXPECT_EQ(added, text + "[other]\r\nk=v\r\n");
  // substr(7) skips the first "[dup]\r\n", which is already spelled out before the new key.
  EXPECT_EQ(inserted, "[dup]\r\nk=v\r\n" + headersOnly.substr(7));
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(ProfileEntry, WhatCanBeWritten) {
  EXPECT_TRUE(canWriteProfileEntry("s", "k", "v"));
  // An empty section name and an empty value are allowed; only the key must not be empty.
  EXPECT_TRUE(canWriteProfileEntry("", "k", ""));
  // These read back because the last ']' closes a section name and the first '=' ends a key.
  EXPECT_TRUE(canWriteProfileEntry("a]b", "k]", "x=y"));
  EXPECT_FALSE(canWriteProfileEntry("s", "k", "a\rb"));
  // A break is refused even at the very end of a name, where other white space would merely be
  // trimmed.
  EXPECT_FALSE(canWriteProfileEntry("s", "k\n", "v"));
  EXPECT_FALSE(canWriteProfileEntry("s\r", "k", "v"));
  // A key made only of white space is empty once trimmed.
  EXPECT_FALSE(canWriteProfileEntry("s", " \t\x1a", "v"));
  EXPECT_FALSE(canWriteProfileEntry("s", "a=b", "v"));
  EXPECT_FALSE(canWriteProfileEntry("s", " ;k", "v"));
  // The leading blank does not hide the '['. Such a line would turn into a header as soon as its
  // value held a ']', as in "[k=a]".
  EXPECT_FALSE(canWriteProfileEntry("s", " [k", "v"));
}

}  // namespace
}  // namespace host::profile
