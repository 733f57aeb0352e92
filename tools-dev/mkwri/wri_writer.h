#pragma once
// Writes plain text as a Windows Write (.wri) document, so the add-on's
// readme opens in the word processor every target machine has.
#include <string>
#include <string_view>

namespace wri {

// One paragraph per line of `text` (LF, CR LF or CR ends a line; a final
// line end adds no empty paragraph). Tabs and form feeds (page breaks) are
// kept; bytes from 0x80 up are taken as Windows-1252. Any other control
// character throws std::invalid_argument, a text too large for the format's
// 16-bit page numbers throws std::length_error.
std::string writeWriDocument(std::string_view text);

}  // namespace wri
