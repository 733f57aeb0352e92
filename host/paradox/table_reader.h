#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::paradox {

struct ColumnRead {
  std::vector<std::string> values;  // one per record read, in record order
  bool utf8 = false;                // the values were converted to UTF-8 from the table's code page
  std::string error;  // empty on success; otherwise a short reason a person can read, e.g. "TABLABEL.DB: the table is
                      // encrypted"
  bool ok() const { return error.empty(); }
};

// Reads field FIELDNAME (matched without regard to case; the first field when FIELDNAME is
// empty) of the first MAXROWS records, or of every record when the table holds fewer. Records
// past MAXROWS are not read at all, so a caller that shows a few rows of a large table does not
// wait for the rest. Only alpha fields are read: any other type gives the error
// "field X is not an alpha field". Values are converted to UTF-8 when the table names a code
// page this system knows; a table with code page 0 (or one unknown here) gives its bytes as
// stored. An empty value comes back as "".
// The file is checked before pxlib reads it; a damaged, truncated, encrypted or non-Paradox
// file gives an error, never a crash or hang. Only a regular file is read: a directory, a named
// pipe or a device gives an error at once, without waiting on it. Files over 64 MiB or with
// more than a million records are refused.
ColumnRead readColumn(const std::filesystem::path& table, std::string_view fieldName, std::size_t maxRows = SIZE_MAX);

// The same, from the image of a table file in memory; errors carry no file name.
ColumnRead readColumnFromBytes(std::string_view bytes, std::string_view fieldName, std::size_t maxRows = SIZE_MAX);

}  // namespace host::paradox
