/*
 * Reads a table column through a function looked up once in a shared library, and hands a failed
 * lookup back as the column's error.
 */
#include "host/emu/tables.h"

#include <dlfcn.h>

#include <string>

#include "host/emu/module_file.h"

namespace host::emu {

namespace {
constexpr const char* kReader = "libvtbtables.so";
using ReadColumn = void (*)(const std::filesystem::path&, std::string_view, std::size_t, paradox::ColumnRead&);

struct Reader {
  ReadColumn read = nullptr;
  std::string why;
};

const Reader& reader() {
  // Runs on the first read only; a failure is kept too, so later reads give the same reason
  // without trying again.
  static const Reader r = [] {
    Reader out;
    const std::filesystem::path file = besideHostLibrary(kReader);
    // Drops any older loader error, so that the reason read below belongs to this attempt.
    dlerror();
    void* h = file.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h) out.read = reinterpret_cast<ReadColumn>(dlsym(h, "vtbReadColumn"));
    if (!out.read) {
      const char* e = dlerror();
      out.why = "the table reader cannot be loaded (" + std::string(e ? e : kReader) + ")";
    }
    return out;
  }();
  return r;
}
}  // namespace

paradox::ColumnRead readTableColumn(const std::filesystem::path& table, std::string_view fieldName,
                                    std::size_t maxRows) {
  paradox::ColumnRead out;
  const Reader& r = reader();
  if (!r.read) {
    out.error = r.why;
    return out;
  }
  r.read(table, fieldName, maxRows, out);
  return out;
}

}  // namespace host::emu
