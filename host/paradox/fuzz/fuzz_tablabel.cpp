// libFuzzer entry: any bytes at all must give values or an error, never a crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/paradox/table_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)host::paradox::readColumnFromBytes(bytes, "");
  (void)host::paradox::readColumnFromBytes(bytes, "TabLabel");
  return 0;
}
