// libFuzzer target: arbitrary bytes as profile text, with the entry to write taken from the input.
//
// Input layout: "section|key|value|section2|key2|text". Missing fields are empty, so any input is
// valid; the seeds in corpus/ follow the layout so that they start out meaningful.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/profile/profile_file.h"

namespace {

using host::profile::applyProfileWrite;
using host::profile::canWriteProfileEntry;
using host::profile::readProfileStringFrom;

// Written from the behaviour description, not from the library, so that the two can disagree.
bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0x1a; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view expectedRead(std::string_view value) {
  value = trimmed(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

std::size_t countOf(std::string_view s, char c) {
  std::size_t n = 0;
  for (char x : s) n += (x == c);
  return n;
}

std::size_t countCrLf(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] == '\r' && s[i] == '\n');
  return n;
}

std::string_view nextField(std::string_view& rest) {
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    const std::string_view field = rest;
    rest = {};
    return field;
  }
  const std::string_view field = rest.substr(0, bar);
  rest.remove_prefix(bar + 1);
  return field;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view section = nextField(rest);
  const std::string_view key = nextField(rest);
  const std::string_view value = nextField(rest);
  const std::string_view section2 = nextField(rest);
  const std::string_view key2 = nextField(rest);
  const std::string_view text = rest;

  const std::string before = readProfileStringFrom(text, section, key);
  check(before.size() <= text.size());
  const std::string otherBefore = readProfileStringFrom(text, section2, key2);

  const std::string after = applyProfileWrite(text, section, key, value);
  if (!canWriteProfileEntry(section, key, value)) {
    check(after == text);
    return 0;
  }

  // The entry reads back as written.
  check(readProfileStringFrom(after, section, key) == expectedRead(value));

  // Every other line is kept: what changed in the old text lies within one line.
  std::size_t prefix = 0;
  while (prefix < text.size() && prefix < after.size() && text[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < text.size() - prefix && suffix < after.size() - prefix &&
         text[text.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const std::string_view removed = text.substr(prefix, text.size() - prefix - suffix);
  check(removed.find_first_of("\r\n") == std::string_view::npos);
  // At most a break before, a header and the key line were added, each ending in CRLF; an old
  // CRLF pair split by an insertion would show as a missing pair.
  check(countOf(after, '\n') >= countOf(text, '\n'));
  const std::size_t addedBreaks = countOf(after, '\n') - countOf(text, '\n');
  check(addedBreaks <= 3);
  check(countCrLf(after) - countCrLf(text) == addedBreaks);
  check(countOf(after, '\r') - countCrLf(after) == countOf(text, '\r') - countCrLf(text));

  // Other entries read as before.
  if (!(sameName(section, section2) && sameName(key, key2)))
    check(readProfileStringFrom(after, section2, key2) == otherBefore);

  // Writing the same entry again changes nothing.
  check(applyProfileWrite(after, section, key, value) == after);
  return 0;
}
