#include "host/paradox/table_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "host/paradox/code_page.h"
#include "host/paradox/px_session.h"
#include "host/paradox/table_layout.h"

namespace host::paradox {

namespace {

constexpr size_t kMaxTableBytes = size_t{64} << 20;
constexpr int kMaxRecords = 1'000'000;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// What a file that is no regular file is, as the error names it.
std::string whatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

std::string errnoText(int why) { return std::strerror(why); }

ColumnRead failed(std::string why) {
  ColumnRead r;
  r.error = std::move(why);
  return r;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// pxlib finds records through the block list it builds on opening; it must be the chain the
// check walked, or record N is not where the check saw it.
bool sameChain(const pxdoc_t* doc, const TableLayout& layout) {
  const auto* blocks = static_cast<const pxpindex_t*>(doc->px_indexdata);
  const size_t listed = doc->px_indexdatalen > 0 ? static_cast<size_t>(doc->px_indexdatalen) : 0;
  if (listed < layout.chain.size() || (!blocks && listed > 0)) return false;
  for (size_t i = 0; i < listed; ++i) {
    const bool inChain = i < layout.chain.size();
    if ((blocks[i].level == 1) != inChain) return false;  // entries past the chain stay zeroed
    if (inChain && (blocks[i].blocknumber != layout.chain[i].number || blocks[i].numrecords != layout.chain[i].records))
      return false;
  }
  return true;
}

// Takes the alpha field's bytes from each raw record and converts them here. With a target
// encoding set (PX_set_targetencoding), pxlib's own alpha decoding (PX_get_data_alpha, also
// behind PX_retrieve_record) reads a byte past a field that is full to its length and writes a
// byte past its buffer when the UTF-8 text comes out longer than the field. valgrind shows both
// on 0.6.8; ASan cannot, as pxlib is not instrumented. Raw records also spare decoding the
// other fields, whose types pxlib handles no better.
ColumnRead readChecked(std::string_view image, const TableLayout& layout, std::string_view fieldName,
                       std::size_t maxRows) {
  const FieldLayout* field = nullptr;
  if (fieldName.empty()) {
    field = &layout.fields.front();
  } else {
    for (const FieldLayout& f : layout.fields)
      if (sameName(f.name, fieldName)) {
        field = &f;
        break;
      }
    if (!field) return failed("the table has no field named \"" + std::string(fieldName) + "\"");
  }
  if (field->type != kAlphaField) return failed("field " + field->name + " is not an alpha field");
  if (layout.recordCount > kMaxRecords)
    return failed("the table has more than " + std::to_string(kMaxRecords) + " records");

  std::optional<Recoder> toUtf8 = Recoder::open(layout.codePage, Recoder::Direction::ToUtf8);

  // fmemopen only reads through the pointer in "rb" mode. pxlib reads exactly the bytes that
  // were checked, even if the file on disk changes meanwhile.
  File stream(fmemopen(const_cast<char*>(image.data()), image.size(), "rb"));
  if (!stream) return failed(std::string("the table cannot be opened (") + std::strerror(errno) + ")");
  PxSession px;
  if (!px.doc()) return failed("pxlib could not start: " + px.firstMessage());
  if (PX_open_fp(px.doc(), stream.get()) < 0) return failed("pxlib cannot open the table: " + px.firstMessage());
  // pxlib complains (even only warns) or counts differently when it sees the table otherwise
  // than the check did, and then the records it hands out need not be the ones asked for.
  if (!px.firstMessage().empty()) return failed("pxlib finds fault with the table: " + px.firstMessage());
  if (PX_get_num_fields(px.doc()) != static_cast<int>(layout.fields.size()) ||
      PX_get_recordsize(px.doc()) != layout.recordSize || PX_get_num_records(px.doc()) != layout.recordCount)
    return failed("pxlib reads the header differently");

  if (!sameChain(px.doc(), layout)) return failed("pxlib numbers the records differently");

  // pxlib finds record N by adding up the records of each block from the first, so a read of
  // every record takes time in the square of the table's size; rows nobody asked for are left.
  const int rows = static_cast<int>(std::min(static_cast<size_t>(layout.recordCount), maxRows));
  ColumnRead read;
  read.utf8 = toUtf8.has_value();
  read.values.reserve(static_cast<size_t>(rows));
  std::vector<char> record(static_cast<size_t>(layout.recordSize));
  for (int r = 0; r < rows; ++r) {
    if (!PX_get_record(px.doc(), r, record.data()) || !px.firstMessage().empty())
      return failed("record " + std::to_string(r + 1) + " cannot be read: " + px.firstMessage());
    std::string_view raw(record.data() + field->offset, static_cast<size_t>(field->length));
    raw = raw.substr(0, raw.find('\0'));  // values shorter than the field are NUL-padded
    if (!toUtf8) {
      read.values.emplace_back(raw);
      continue;
    }
    std::optional<std::string> text = toUtf8->convert(raw);
    if (!text)
      return failed("record " + std::to_string(r + 1) + " holds text that is not valid in code page " +
                    std::to_string(layout.codePage));
    read.values.push_back(std::move(*text));
  }
  return read;
}

ColumnRead readImage(std::string_view image, std::string_view fieldName, std::size_t maxRows) {
  const TableCheck check = checkTable(image);
  if (!check.ok()) return failed(check.error);
  return readChecked(image, check.layout, fieldName, maxRows);
}

}  // namespace

ColumnRead readColumnFromBytes(std::string_view bytes, std::string_view fieldName, std::size_t maxRows) {
  return readImage(bytes, fieldName, maxRows);
}

ColumnRead readColumn(const std::filesystem::path& table, std::string_view fieldName, std::size_t maxRows) {
  const std::string name = table.has_filename() ? table.filename().string() : table.string();
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; whatever
  // is not a regular file is refused before anything is read from it.
  Descriptor fd(::open(table.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int why = errno;
    if (why == ENOENT) return failed(name + ": no such file");
    return failed(name + ": cannot be opened (" + errnoText(why) + ")");
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed(name + ": cannot be read (" + errnoText(errno) + ")");
  if (!S_ISREG(st.st_mode)) return failed(name + ": cannot be read (" + whatItIs(st.st_mode) + ")");
  if (static_cast<unsigned long long>(st.st_size) > kMaxTableBytes)
    return failed(name + ": the file is larger than 64 MiB");
  // A regular file's reads do not wait anyway; without the flag a mandatory lock cannot turn
  // them into EAGAIN.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
    return failed(name + ": cannot be read (" + errnoText(errno) + ")");

  std::string image;
  image.reserve(static_cast<size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(name + ": cannot be read (" + errnoText(errno) + ")");
    }
    if (n == 0) break;
    image.append(chunk, static_cast<size_t>(n));
    // The file may have grown since fstat.
    if (image.size() > kMaxTableBytes) return failed(name + ": the file is larger than 64 MiB");
  }
  ColumnRead read = readImage(image, fieldName, maxRows);
  if (!read.ok()) read.error = name + ": " + read.error;
  return read;
}

}  // namespace host::paradox
