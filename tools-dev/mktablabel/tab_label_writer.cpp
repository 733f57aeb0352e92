#include "tools-dev/mktablabel/tab_label_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "host/paradox/code_page.h"
#include "host/paradox/px_session.h"
#include "host/paradox/table_reader.h"

namespace tools::mktablabel {

namespace {

using host::paradox::PxSession;
using host::paradox::Recoder;

constexpr const char* kFieldName = "TabLabel";

std::string labelName(size_t i, const std::string& label) {
  return "label " + std::to_string(i + 1) + " (\"" + label + "\")";
}

// The labels as the table stores them, or why one cannot be stored.
std::string encodeLabels(const std::vector<std::string>& labels, std::vector<std::string>& encoded) {
  std::optional<Recoder> toCodePage = Recoder::open(kCodePage, Recoder::Direction::FromUtf8);
  if (!toCodePage) return "this system cannot convert text to code page " + std::to_string(kCodePage);
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::string& label = labels[i];
    if (label.empty()) return "label " + std::to_string(i + 1) + " is empty";
    if (label.find('\0') != std::string::npos) return labelName(i, label) + " holds a NUL byte";
    std::optional<std::string> bytes = toCodePage->convert(label);
    if (!bytes)
      return labelName(i, label) + " is not UTF-8 text that code page " + std::to_string(kCodePage) + " can hold";
    if (bytes->size() > static_cast<size_t>(kLabelBytes))
      return labelName(i, label) + " is longer than the field's " + std::to_string(kLabelBytes) + " bytes";
    encoded.push_back(std::move(*bytes));
  }
  return {};
}

std::string writeTable(std::FILE* fp, const std::string& tableName, std::vector<std::string>& encoded) {
  PxSession px;
  pxdoc_t* doc = px.doc();
  if (!doc) return "pxlib could not start: " + px.firstMessage();
  // pxlib takes over the field list and frees it with the document.
  auto* field = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t), "TabLabel field"));
  if (!field) return "out of memory";
  field->px_fname = PX_strdup(doc, kFieldName);
  field->px_ftype = pxfAlpha;
  field->px_flen = kLabelBytes;
  field->px_fdc = 0;
  if (PX_create_fp(doc, field, 1, fp, pxfFileTypNonIndexDB) < 0)
    return "pxlib cannot create the table: " + px.firstMessage();
  doc->px_head->px_doscodepage = kCodePage;
  if (PX_set_tablename(doc, tableName.c_str()) < 0) return "pxlib cannot name the table: " + px.firstMessage();
  // Both encodings are set, as pxlib expects before inserting, but the labels are handed over
  // already in the table's code page so that its conversion is an identity: from UTF-8, 0.6.8
  // crashes on a value whose UTF-8 form is longer than the field, even where the code page
  // form fits (eleven "Ä" in a 20-byte field).
  if (PX_set_targetencoding(doc, "UTF-8") < 0 ||
      PX_set_inputencoding(doc, ("CP" + std::to_string(kCodePage)).c_str()) < 0)
    return "pxlib cannot set the encodings: " + px.firstMessage();
  for (size_t i = 0; i < encoded.size(); ++i) {
    pxval_t value{};
    value.type = pxfAlpha;
    value.value.str.val = encoded[i].data();
    value.value.str.len = static_cast<int>(encoded[i].size());
    pxval_t* record[] = {&value};
    if (PX_insert_record(doc, record) < 0)
      return "pxlib cannot write record " + std::to_string(i + 1) + ": " + px.firstMessage();
  }
  return {};
}

}  // namespace

std::string writeTabLabelTable(const std::filesystem::path& out, const std::vector<std::string>& labels) {
  std::vector<std::string> encoded;
  if (std::string why = encodeLabels(labels, encoded); !why.empty()) return why;

  std::filesystem::path temp = out;
  temp += ".part";
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  std::FILE* fp = std::fopen(temp.c_str(), "w+b");
  if (!fp) return temp.string() + ": cannot be created (" + std::strerror(errno) + ")";
  std::string why = writeTable(fp, out.filename().string().substr(0, 64), encoded);
  if (std::fclose(fp) != 0 && why.empty()) why = temp.string() + ": cannot be written (" + std::strerror(errno) + ")";

  if (why.empty()) {
    const host::paradox::ColumnRead back = host::paradox::readColumn(temp, kFieldName);
    if (!back.ok())
      why = "the table written does not read back: " + back.error;
    else if (back.values != labels)
      why = "the table written reads back different labels";
  }
  if (why.empty()) {
    std::filesystem::rename(temp, out, ec);
    if (ec) why = out.string() + ": cannot be put in place (" + ec.message() + ")";
  }
  if (!why.empty()) std::filesystem::remove(temp, ec);
  return why;
}

}  // namespace tools::mktablabel
