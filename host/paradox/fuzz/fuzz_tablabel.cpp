// libFuzzer entry: any bytes at all must give values or an error, never a crash, hang or leak,
// read from memory or from a file, whole or only their first rows.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/paradox/table_reader.h"

namespace {

// The folder the inputs are written into, one for each fuzzing process.
const std::filesystem::path* tableDir = nullptr;

void removeTableDir() {
  std::error_code ec;
  std::filesystem::remove_all(*tableDir, ec);
}

bool writeAll(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vtb-fuzz-tablabel-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  tableDir = &dir;
  std::atexit(removeTableDir);  // registered once dir is built, so it runs before dir goes
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using host::paradox::ColumnRead;
  const ColumnRead whole = host::paradox::readColumnFromBytes(bytes, "");
  (void)host::paradox::readColumnFromBytes(bytes, "TabLabel");

  const std::filesystem::path file = *tableDir / "TABLABEL.DB";
  if (!writeAll(file, bytes)) std::abort();
  const ColumnRead fromFile = host::paradox::readColumn(file, "");
  const ColumnRead firstRows = host::paradox::readColumn(file, "", 2);

  // The file gives what the bytes give, with the file's name before an error; the first rows
  // are the first of every row, and a table that reads whole reads in part.
  if (fromFile.values != whole.values || fromFile.error != (whole.ok() ? "" : "TABLABEL.DB: " + whole.error))
    std::abort();
  if (whole.ok() && (!firstRows.ok() || firstRows.values.size() != std::min<size_t>(whole.values.size(), 2) ||
                     !std::equal(firstRows.values.begin(), firstRows.values.end(), whole.values.begin())))
    std::abort();
  return 0;
}
