#include "wri_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace wri {
namespace {

constexpr std::size_t kPage = 128;  // the format counts everything in 128-byte pages

// FODs run up from byte 4 of a formatting page, its one FPROP sits just
// before the count byte at 127.
constexpr std::size_t kFodStart = 4;
constexpr std::size_t kFodSize = 6;
constexpr std::size_t kCountAt = kPage - 1;

// Property prefixes. Only bytes that differ from the defaults need storing;
// these are spelled out so no reader's own defaults come into play.
// CHP: reserved 1, font 0 (the one face below) plain, 12 pt (24 half points).
constexpr std::uint8_t kChp[] = {0x01, 0x00, 24};
// PAP: reserved 61, left-aligned, no indents, single spacing (240 twips).
constexpr std::uint8_t kPap[] = {61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 240, 0};

constexpr char kFontName[] = "Arial";
constexpr std::uint8_t kFontFamilySwiss = 0x20;

void putU16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putU32(std::string& out, std::size_t at, std::uint32_t v) {
  putU16(out, at, v & 0xFFFF);
  putU16(out, at + 2, v >> 16);
}

void padToPage(std::string& out) { out.resize((out.size() + kPage - 1) / kPage * kPage, '\0'); }

// Text with CR LF after every paragraph; returns where each paragraph ends
// (as file offsets, text starting at byte 128).
std::vector<std::uint32_t> appendText(std::string& out, std::string_view text) {
  std::vector<std::uint32_t> ends;
  auto endParagraph = [&] {
    out += "\r\n";
    ends.push_back(static_cast<std::uint32_t>(out.size()));
  };
  bool open = false;  // characters seen since the last paragraph end
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endParagraph();
      open = false;
      continue;
    }
    if (c < 0x20 && c != '\t' && c != '\f')
      throw std::invalid_argument("wri: control character " + std::to_string(c) + " at byte " + std::to_string(i) +
                                  " has no meaning in a Write document");
    out += static_cast<char>(c);
    open = true;
  }
  // A document always ends in a paragraph mark, also an empty one: readers
  // reject a file with no paragraph at all.
  if (open || ends.empty()) endParagraph();
  return ends;
}

// Formatting pages covering [kPage, fcMac): one FOD per run, all runs
// sharing the page's single FPROP.
template <std::size_t N>
void appendFormatPages(std::string& out, const std::vector<std::uint32_t>& runEnds, const std::uint8_t (&prop)[N]) {
  constexpr std::size_t propAt = kCountAt - 1 - N;  // FPROP = count byte + prefix
  constexpr std::size_t perPage = (propAt - kFodStart) / kFodSize;
  std::uint32_t fcFirst = kPage;
  for (std::size_t first = 0; first < runEnds.size(); first += perPage) {
    const std::size_t page = out.size();
    out.resize(page + kPage, '\0');
    const std::size_t count = std::min(perPage, runEnds.size() - first);
    putU32(out, page, fcFirst);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t fod = page + kFodStart + k * kFodSize;
      putU32(out, fod, runEnds[first + k]);
      putU16(out, fod + 4, static_cast<std::uint32_t>(propAt - kFodStart));  // bfprop counts from the FODs
    }
    out[page + propAt] = static_cast<char>(N);
    for (std::size_t b = 0; b < N; ++b) out[page + propAt + 1 + b] = static_cast<char>(prop[b]);
    out[page + kCountAt] = static_cast<char>(count);
    fcFirst = runEnds[first + count - 1];
  }
}

void appendFontTable(std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + kPage, '\0');
  putU16(out, at, 1);                         // number of faces
  putU16(out, at + 2, 1 + sizeof kFontName);  // cbFfn: family byte + name + NUL
  out[at + 4] = static_cast<char>(kFontFamilySwiss);
  out.replace(at + 5, sizeof kFontName, kFontName, sizeof kFontName);
  // the zero cbFfn after it ends the table; already zero
}

}  // namespace

std::string writeWriDocument(std::string_view text) {
  std::string out(kPage, '\0');
  const std::vector<std::uint32_t> paragraphEnds = appendText(out, text);
  const std::uint32_t fcMac = static_cast<std::uint32_t>(out.size());
  padToPage(out);

  // Character runs: the whole text is one run. The reader finds this page
  // from fcMac alone, so it has to follow the text directly.
  appendFormatPages(out, std::vector<std::uint32_t>{fcMac}, kChp);
  const std::size_t pnPara = out.size() / kPage;
  appendFormatPages(out, paragraphEnds, kPap);  // exactly one FOD per paragraph
  const std::size_t pnFfntb = out.size() / kPage;
  appendFontTable(out);
  const std::size_t pnMac = out.size() / kPage;
  if (pnMac > 0xFFFF) throw std::length_error("wri: text too long for a Write document");

  putU16(out, 0, 0xBE31);  // wIdent: Write, no OLE objects
  putU16(out, 2, 0);       // dty
  putU16(out, 4, 0xAB00);  // wTool
  putU32(out, 14, fcMac);
  putU16(out, 18, static_cast<std::uint32_t>(pnPara));
  // No footnotes, section properties, section table or page table: each
  // absent part points at the next one, ending at the font table.
  for (std::size_t field : {20, 22, 24, 26, 28}) putU16(out, field, static_cast<std::uint32_t>(pnFfntb));
  putU16(out, 96, static_cast<std::uint32_t>(pnMac));  // tells Write files from Word ones
  return out;
}

}  // namespace wri
