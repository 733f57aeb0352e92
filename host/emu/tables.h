#pragma once
// Tables, read through the table reader library, loaded from beside the host library the first
// time a table is read.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "host/paradox/table_reader.h"

namespace host::emu {

// As host::paradox::readColumn; an error when the reader cannot be loaded.
paradox::ColumnRead readTableColumn(const std::filesystem::path& table, std::string_view fieldName,
                                    std::size_t maxRows);

}  // namespace host::emu
