#include "tools-dev/mktablabel/tab_label_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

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

// Where the header keeps what settleHeader rewrites (all little-endian).
constexpr size_t kHeaderSizeAt = 0x02;
constexpr size_t kFieldCountAt = 0x21;
constexpr size_t kTableNamePtrPtrAt = 0x30;
constexpr size_t kFieldInfoPtrAt = 0x34;
constexpr size_t kVersionAt = 0x39;
constexpr size_t kUpdateTimeAt = 0x60;
constexpr size_t kFieldInfoAt = 0x78;  // the field list, after the second header part
constexpr int kFirstVersionWithSecondPart = 5;
constexpr int kLongNameVersion = 12;

size_t get16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<size_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

void put32(std::string& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// pxlib stamps the header with the time of writing and with pointers into the copy of the
// header it built on its stack, which lies elsewhere on every run. Nothing reads either back.
// The pointers are rewritten as if that copy lay at address 0 (each then gives the file offset
// of what it points at) and the time is UPDATETIME, so that no byte depends on the run.
std::string settleHeader(std::FILE* fp, uint32_t updateTime) {
  const std::string unexpected = "pxlib wrote a header laid out otherwise than this writer expects";
  std::string head(kFieldInfoAt, '\0');
  if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fread(head.data(), 1, head.size(), fp) != head.size())
    return "the header cannot be read back";
  const size_t headerSize = get16(head, kHeaderSizeAt);
  const int version = static_cast<unsigned char>(head[kVersionAt]);
  if (headerSize <= kFieldInfoAt || version < kFirstVersionWithSecondPart) return unexpected;
  head.resize(headerSize);
  if (std::fread(head.data() + kFieldInfoAt, 1, headerSize - kFieldInfoAt, fp) != headerSize - kFieldInfoAt)
    return "the header cannot be read back";

  const size_t fields = get16(head, kFieldCountAt);
  const size_t tableNamePtrAt = kFieldInfoAt + 2 * fields;
  const size_t fieldNamePtrsAt = tableNamePtrAt + 4;
  const size_t tableNameAt = fieldNamePtrsAt + 4 * fields;
  std::vector<std::pair<size_t, size_t>> pointers = {
      {kTableNamePtrPtrAt, tableNamePtrAt}, {kFieldInfoPtrAt, kFieldInfoAt}, {tableNamePtrAt, tableNameAt}};
  size_t nameAt = tableNameAt + (version == kLongNameVersion ? 261 : 79);
  if (nameAt >= headerSize) return unexpected;
  for (size_t i = 0; i < fields; ++i) {
    const size_t end = head.find('\0', nameAt);
    if (end == std::string::npos) return unexpected;
    pointers.emplace_back(fieldNamePtrsAt + 4 * i, nameAt);
    nameAt = end + 1;
  }
  // Every pointer lies the same distance from its target: pxlib's base address. If one does
  // not, these are not the pointers pxlib wrote, and they are left alone.
  const uint32_t base = get32(head, pointers.front().first) - static_cast<uint32_t>(pointers.front().second);
  for (const auto& [at, target] : pointers)
    if (get32(head, at) - static_cast<uint32_t>(target) != base) return unexpected;
  for (const auto& [at, target] : pointers) put32(head, at, static_cast<uint32_t>(target));
  put32(head, kUpdateTimeAt, updateTime);

  if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, head.size(), fp) != head.size())
    return std::string("the header cannot be rewritten (") + std::strerror(errno) + ")";
  return {};
}

}  // namespace

std::string writeTabLabelTable(const std::filesystem::path& out, const std::vector<std::string>& labels,
                               uint32_t updateTime) {
  std::vector<std::string> encoded;
  if (std::string why = encodeLabels(labels, encoded); !why.empty()) return why;

  std::filesystem::path temp = out;
  temp += ".part";
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  std::FILE* fp = std::fopen(temp.c_str(), "w+b");
  if (!fp) return temp.string() + ": cannot be created (" + std::strerror(errno) + ")";
  std::string why = writeTable(fp, out.filename().string().substr(0, 64), encoded);
  if (why.empty()) why = settleHeader(fp, updateTime);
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
