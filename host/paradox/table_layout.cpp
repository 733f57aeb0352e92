#include "host/paradox/table_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::paradox {

namespace {

// Where pxlib finds things in the fixed part of the header (all little-endian).
constexpr size_t kRecordSizeAt = 0x00;
constexpr size_t kHeaderSizeAt = 0x02;
constexpr size_t kFileTypeAt = 0x04;
constexpr size_t kBlockKilobytesAt = 0x05;
constexpr size_t kRecordCountAt = 0x06;
constexpr size_t kFileBlocksAt = 0x0C;
constexpr size_t kFirstBlockAt = 0x0E;
constexpr size_t kFieldCountAt = 0x21;
constexpr size_t kEncryptionAt = 0x25;
constexpr size_t kVersionAt = 0x39;
constexpr size_t kFixedHeaderSize = 0x58;
// Format 4.0 and later tables carry a second header part right after the first.
constexpr size_t kSecondEncryptionAt = 0x5C;
constexpr size_t kCodePageAt = 0x6A;
constexpr size_t kFullHeaderSize = 0x78;

constexpr uint32_t kEncryptionInSecondPart = 0xFF00FF00;
constexpr int kIndexedTable = 0;
constexpr int kPlainTable = 2;
constexpr int kFirstVersionWithSecondPart = 5;  // version byte of format 4.0
constexpr int kLongNameVersion = 12;            // format 7: 261-byte table name
constexpr int kMaxFields = 255;
constexpr size_t kMaxFieldNameLength = 255;  // pxlib splits names past 299 bytes
constexpr size_t kBlockHeadSize = 6;
constexpr int kBcdField = 0x17;
constexpr int kBcdLength = 17;  // pxlib's fixed width, whatever the header says

bool knownFieldType(int type) {
  switch (type) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x09:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
      return true;
    default:
      return false;
  }
}

class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  size_t size() const { return b_.size(); }
  bool has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  int u8(size_t at) const { return static_cast<unsigned char>(b_[at]); }
  int u16(size_t at) const { return u8(at) | (u8(at + 1) << 8); }
  int s16(size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(u16(at))); }
  uint32_t u32(size_t at) const { return static_cast<uint32_t>(u16(at)) | (static_cast<uint32_t>(u16(at + 2)) << 16); }

 private:
  std::string_view b_;
};

std::string hex(int v) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string("0x") + digits[(v >> 4) & 0xF] + digits[v & 0xF];
}

TableCheck fail(std::string why) {
  TableCheck c;
  c.error = std::move(why);
  return c;
}

}  // namespace

TableCheck checkTable(std::string_view image) {
  const Bytes b(image);
  if (!b.has(0, kFixedHeaderSize)) return fail("the file is too short to be a Paradox table");

  const int fileType = b.u8(kFileTypeAt);
  if (fileType != kIndexedTable && fileType != kPlainTable)
    return fail("not a Paradox data table (file type " + std::to_string(fileType) + ")");
  const int version = b.u8(kVersionAt);
  if (version < 3 || version > kLongNameVersion) return fail("unknown Paradox file version " + hex(version));
  const int blockKilobytes = b.u8(kBlockKilobytesAt);
  if (blockKilobytes < 1 || blockKilobytes > 32)
    return fail("bad block size (" + std::to_string(blockKilobytes) + " KB) in the header");
  const size_t blockSize = static_cast<size_t>(blockKilobytes) * 1024;

  TableCheck check;
  TableLayout& t = check.layout;
  t.recordSize = b.u16(kRecordSizeAt);
  if (t.recordSize == 0 || static_cast<size_t>(t.recordSize) > blockSize - kBlockHeadSize)
    return fail("bad record size " + std::to_string(t.recordSize) + " in the header");
  const int32_t recordCount = static_cast<int32_t>(b.u32(kRecordCountAt));
  if (recordCount < 0) return fail("negative record count in the header");
  t.recordCount = recordCount;
  const int fieldCount = b.u16(kFieldCountAt);
  if (fieldCount < 1 || fieldCount > kMaxFields)
    return fail("bad field count " + std::to_string(fieldCount) + " in the header");

  const bool secondPart = version >= kFirstVersionWithSecondPart;
  if (secondPart && !b.has(0, kFullHeaderSize)) return fail("the file is too short to be a Paradox table");
  uint32_t encryption = b.u32(kEncryptionAt);
  if (encryption == kEncryptionInSecondPart) {
    // Older tables have no second part; pxlib would read the key from stack garbage.
    if (!secondPart) return fail("damaged header (encryption marker in a format 3 table)");
    encryption = b.u32(kSecondEncryptionAt);
  }
  if (encryption != 0) return fail("the table is encrypted");
  t.codePage = secondPart ? b.u16(kCodePageAt) : 0;

  // Field descriptors, then the table name pointer and one name pointer per field, the table
  // name in a fixed-size slot, and the NUL-terminated field names.
  size_t at = secondPart ? kFullHeaderSize : kFixedHeaderSize;
  const int headerSize = b.u16(kHeaderSizeAt);
  const size_t headerEnd = std::min(static_cast<size_t>(headerSize), b.size());
  if (!b.has(at, static_cast<size_t>(fieldCount) * 2)) return fail("the file ends inside the field list");
  int offset = 0;
  for (int i = 0; i < fieldCount; ++i, at += 2) {
    FieldLayout f;
    f.type = b.u8(at);
    if (!knownFieldType(f.type)) return fail("field " + std::to_string(i + 1) + " has an unknown type " + hex(f.type));
    f.length = f.type == kBcdField ? kBcdLength : b.u8(at + 1);
    if (f.length == 0) return fail("field " + std::to_string(i + 1) + " has length 0");
    f.offset = offset;
    offset += f.length;
    if (offset > t.recordSize) return fail("the field lengths add up to more than the record size");
    t.fields.push_back(std::move(f));
  }
  at += 4 + static_cast<size_t>(fieldCount) * 4;
  const size_t tableNameSlot = version == kLongNameVersion ? 261 : 79;
  if (at + tableNameSlot > headerEnd) return fail("the header ends inside the table name");
  // pxlib copies the name with strdup from a buffer it does not terminate.
  if (image.substr(at, tableNameSlot).find('\0') == std::string_view::npos)
    return fail("damaged header (table name not terminated)");
  at += tableNameSlot;
  for (FieldLayout& f : t.fields) {
    const size_t end = image.substr(0, headerEnd).find('\0', at);
    if (end == std::string_view::npos) return fail("the header ends inside the field names");
    if (end - at > kMaxFieldNameLength) return fail("damaged header (a field name is too long)");
    f.name = std::string(image.substr(at, end - at));
    at = end + 1;
  }
  if (static_cast<size_t>(headerSize) > b.size()) return fail("the file is truncated (it ends inside the header)");

  const int fileBlocks = b.u16(kFileBlocksAt);
  const size_t whole = (b.size() - headerSize) / blockSize;
  if (whole < static_cast<size_t>(fileBlocks))
    return fail("the file is truncated (data block " + std::to_string(whole + 1) + " of " + std::to_string(fileBlocks) +
                " is missing or cut short)");

  // The data block chain: pxlib follows it to find every record, and loops on a cycle.
  const int perBlock = static_cast<int>((blockSize - kBlockHeadSize) / t.recordSize);
  std::vector<bool> seen(static_cast<size_t>(fileBlocks) + 1, false);
  int64_t recordsInBlocks = 0;
  for (int block = b.u16(kFirstBlockAt); block != 0;) {
    if (block > fileBlocks) return fail("the data block chain points past the last block");
    if (seen[block]) return fail("the data block chain loops back on itself");
    seen[block] = true;
    const size_t pos = headerSize + static_cast<size_t>(block - 1) * blockSize;
    // Bytes in use minus one record. An empty block says -recordSize, but pxlib reads the
    // value unsigned, takes thousands of records to be there and numbers every later record
    // wrongly; so an empty block in the chain is refused with the bad ones.
    const int usedPastFirst = b.s16(pos + 4);
    if (usedPastFirst < 0 || usedPastFirst % t.recordSize != 0 || usedPastFirst / t.recordSize + 1 > perBlock)
      return fail("data block " + std::to_string(block) + " has a bad fill size");
    t.chain.push_back({block, usedPastFirst / t.recordSize + 1});
    recordsInBlocks += t.chain.back().records;
    block = b.u16(pos);
  }
  if (recordsInBlocks != t.recordCount)
    return fail("the header counts " + std::to_string(t.recordCount) + " records but the data blocks hold " +
                std::to_string(recordsInBlocks));
  return check;
}

}  // namespace host::paradox
