/*
 * Turns a document file into plain text: libwps must first recognise it as a text document with
 * its highest confidence, then parses it into a plain-text generator. Each failure returns nothing
 * and leaves a reason that gives the file's name without its folder.
 */
#include "app/desktop/document.h"

#include <librevenge-generators/librevenge-generators.h>
#include <librevenge-stream/librevenge-stream.h>
#include <libwps/libwps.h>

#include <system_error>

namespace vantorix::app {

std::optional<std::string> documentText(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // With ec passed, a path that cannot be examined counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "there is no file " + file.filename().string();
    return std::nullopt;
  }
  librevenge::RVNGFileStream input(file.c_str());
  libwps::WPSKind kind = libwps::WPS_TEXT;
  libwps::WPSCreator creator = libwps::WPS_MSWORKS;
  bool needsEncoding = false;
  if (libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needsEncoding) !=
          libwps::WPS_CONFIDENCE_EXCELLENT ||
      kind != libwps::WPS_TEXT) {
    error = file.filename().string() + " is no text document that can be read";
    return std::nullopt;
  }
  librevenge::RVNGString text;
  // Writes into text as the parse goes on, so text is complete only after parse returns.
  librevenge::RVNGTextTextGenerator generator(text);
  // Write documents name no character set; the host's is the Windows one.
  if (libwps::WPSDocument::parse(&input, &generator, "", needsEncoding ? "CP1252" : "") != libwps::WPS_OK) {
    error = "cannot read " + file.filename().string();
    return std::nullopt;
  }
  return std::string(text.cstr(), text.size());
}

}  // namespace vantorix::app
