#pragma once
// Host text is ANSI text in Windows-1252, as on the real platform: one byte a character. What
// this program reads and writes itself (sessions, transcripts, the drawing, the desktop page) is
// UTF-8; text crosses between the two only here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host::emu {

// UTF8 as host text; nothing when it holds a character the code page lacks or bytes that are no
// UTF-8, and then LACKS (when given) holds that character, or the stray byte, as written.
std::optional<std::string> toHostText(std::string_view utf8, std::string* lacks = nullptr);

// HOST as UTF-8. A byte the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) shows as
// U+FFFD, so the result is always valid UTF-8.
std::string fromHostText(std::string_view host);

// How many bytes the UTF-8 character at the start of TEXT takes: 0 when TEXT is empty or starts
// with no well-formed character (a stray continuation byte, a cut-off or overlong sequence, a
// surrogate, a code point past U+10FFFF).
std::size_t utf8Length(std::string_view text);

// Whether TEXT is UTF-8 throughout; else the offset of its first byte that is not.
std::optional<std::size_t> firstNonUtf8(std::string_view text);

}  // namespace host::emu
