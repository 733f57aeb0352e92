#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::paradox {

// Field types as the table header stores them (the alpha type is the only one read as text).
inline constexpr int kAlphaField = 0x01;

struct FieldLayout {
  std::string name;  // bytes as stored, without the terminating NUL
  int type = 0;
  int length = 0;  // bytes the field takes in a record
  int offset = 0;  // where it starts in a record
};

struct BlockLayout {
  int number = 0;  // from 1
  int records = 0;
};

struct TableLayout {
  int recordSize = 0;
  int recordCount = 0;
  int codePage = 0;  // 0: the table does not say (tables older than format 4.0 never do)
  std::vector<FieldLayout> fields;
  std::vector<BlockLayout> chain;  // the data blocks in the order they hold the records
};

struct TableCheck {
  TableLayout layout;
  std::string error;  // empty when pxlib may be given the table
  bool ok() const { return error.empty(); }
};

// Checks the image of a table file the way pxlib 0.6.8 will walk it: the fixed header, the
// field list and names, the file size against the blocks the header claims, and the chain of
// data blocks (each inside the file, none twice, record counts adding up). pxlib overflows or
// hangs on tables that fail these, so nothing failing them may reach it.
TableCheck checkTable(std::string_view bytes);

}  // namespace host::paradox
