#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace host::paradox {

// Converts text between UTF-8 and one of the DOS/Windows code pages a table names in its
// header (1252, 850, 437, ...), through the C library's iconv.
class Recoder {
 public:
  enum class Direction { ToUtf8, FromUtf8 };

  // Empty when this system does not know code page CODEPAGE.
  static std::optional<Recoder> open(int codePage, Direction direction);

  Recoder(Recoder&& other) noexcept;
  Recoder& operator=(Recoder&& other) noexcept;
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;
  ~Recoder();

  // Empty when TEXT holds a byte sequence or character the other side cannot express.
  std::optional<std::string> convert(std::string_view text) const;

 private:
  explicit Recoder(iconv_t cd) : cd_(cd) {}
  iconv_t cd_;
};

}  // namespace host::paradox
