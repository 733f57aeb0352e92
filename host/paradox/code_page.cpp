#include "host/paradox/code_page.h"

#include <cerrno>
#include <utility>

namespace host::paradox {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

std::optional<Recoder> Recoder::open(int codePage, Direction direction) {
  if (codePage <= 0) return std::nullopt;
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = direction == Direction::ToUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
  if (cd == kNoConverter) return std::nullopt;
  return Recoder(cd);
}

Recoder::Recoder(Recoder&& other) noexcept : cd_(std::exchange(other.cd_, kNoConverter)) {}

Recoder& Recoder::operator=(Recoder&& other) noexcept {
  if (this != &other) {
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = std::exchange(other.cd_, kNoConverter);
  }
  return *this;
}

Recoder::~Recoder() {
  if (cd_ != kNoConverter) iconv_close(cd_);
}

std::optional<std::string> Recoder::convert(std::string_view text) const {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // forget any shift state left by an earlier call
  // A code page byte never grows past 4 bytes of UTF-8; the loop below still copes if it did.
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());  // iconv's interface is not const-correct; it does not write here
  size_t inLeft = text.size();
  size_t done = 0;
  for (;;) {
    char* outPtr = out.data() + done;
    size_t outLeft = out.size() - done;
    const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    done = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: not text in this code page
    out.resize(out.size() * 2);
  }
  // Flush a stateful encoding's closing sequence, if it has one.
  for (;;) {
    char* outPtr = out.data() + done;
    size_t outLeft = out.size() - done;
    const size_t rc = iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    done = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) return std::nullopt;
    out.resize(out.size() * 2);
  }
  out.resize(done);
  return out;
}

}  // namespace host::paradox
