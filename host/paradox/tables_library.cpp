// The table reader as a library of its own, which the host loads the first time it reads a
// table: pxlib and what it brings (libgsf, glib, libxml2, ICU) cost every process that loads
// them several milliseconds, and most processes (the module checker, runs that open no table)
// read none.
#include "host/paradox/table_reader.h"

extern "C" __attribute__((visibility("default"))) void vtbReadColumn(const std::filesystem::path& table,
                                                                     std::string_view fieldName, std::size_t maxRows,
                                                                     host::paradox::ColumnRead& out) {
  out = host::paradox::readColumn(table, fieldName, maxRows);
}
