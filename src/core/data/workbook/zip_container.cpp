/*
 * Reads workbook parts out of a ZIP archive held in memory through libzip, under a shared bound on
 * unpacked bytes. Open discards any earlier archive and byte tally, then opens the buffer
 * read-only with consistency checks. Has and Read find entries through Locate, which tries the
 * exact name before a case-insensitive match. Read charges each entry index once against
 * kMaxUnpackedBytes, inflates in 64 KiB chunks and checks the byte count against the directory
 * size; ReadAll and the XML reader are sinks on top of it.
 */
#include "data/workbook/zip_container.h"

#include <zip.h>

#include <vector>

#include "data/workbook.h"

namespace chengheng {

struct ZipContainer::Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);
  }
};

namespace {

class EntryFile {
 public:
  explicit EntryFile(zip_file_t* file) : file_(file) {}
  ~EntryFile() {
    if (file_ != nullptr) zip_fclose(file_);
  }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;
  zip_file_t* get() const { return file_; }

 private:
  zip_file_t* file_;
};

}  // namespace

ZipContainer::ZipContainer() = default;
ZipContainer::~ZipContainer() = default;

ZipContainer::Status ZipContainer::Open(std::string_view bytes) {
  // State is cleared first, so after a failed Open there is no archive and every later lookup
  // reports kMissing.
  archive_.reset();
  counted_.clear();
  unpacked_ = 0;
  zip_error_t error;
  zip_error_init(&error);
  // A zero freep tells libzip not to free the buffer, so the caller keeps ownership of bytes.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return Status::kDamaged;
  }
  // Every local header is checked against the central directory: a file
  // whose two descriptions of an entry differ is damaged or lying.
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (zip == nullptr) {
    const int code = zip_error_code_zip(&error);
    // When zip_open_from_source fails it does not take over the source, so the source is freed
    // here; on success the archive owns it.
    zip_source_free(source);
    zip_error_fini(&error);
    return code == ZIP_ER_NOZIP ? Status::kNotZip : Status::kDamaged;
  }
  zip_error_fini(&error);
  archive_ = std::make_unique<Archive>();
  archive_->zip = zip;
  return Status::kOk;
}

std::int64_t ZipContainer::Locate(std::string_view name) const {
  if (archive_ == nullptr) return -1;
  const std::string n(name);
  // An embedded NUL would cut the name short at c_str() and could match another entry, so such a
  // name is refused.
  if (n.find('\0') != std::string::npos) return -1;
  const zip_int64_t exact = zip_name_locate(archive_->zip, n.c_str(), ZIP_FL_ENC_RAW);
  return exact >= 0 ? exact : zip_name_locate(archive_->zip, n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
}

bool ZipContainer::Has(std::string_view name) const { return Locate(name) >= 0; }

ZipContainer::Status ZipContainer::Read(std::string_view name, const std::function<bool(std::string_view)>& sink) {
  const std::int64_t index = Locate(name);
  if (index < 0) return Status::kMissing;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
      (st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_CRC) == 0) {
    return Status::kDamaged;
  }
  const auto entry = static_cast<std::uint64_t>(index);
  const bool counted = counted_.count(entry) != 0;
  // The bound is charged at the declared size before inflating, and the charge stays even if the
  // read then fails. Example: after a 200 MiB entry has been read, a new 100 MiB entry is refused
  // (300 > 256 MiB), while the 200 MiB one can still be read again.
  if (st.size > kMaxUnpackedBytes || (!counted && unpacked_ + st.size > kMaxUnpackedBytes)) return Status::kTooLarge;
  if (!counted) {
    counted_.insert(entry);
    unpacked_ += st.size;
  }
  EntryFile file(zip_fopen_index(archive_->zip, entry, 0));
  if (file.get() == nullptr) return Status::kDamaged;
  // libzip checks the CRC-32 when the entry's last byte has been read; the
  // size is checked here, so that an entry is never inflated past what its
  // directory declares.
  std::vector<char> buffer(64 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return Status::kDamaged;
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > st.size) return Status::kDamaged;
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return Status::kDamaged;
  }
  // An entry that ends short of its declared size is damaged too.
  return total == st.size ? Status::kOk : Status::kDamaged;
}

ZipContainer::Status ZipContainer::ReadAll(std::string_view name, std::string& out, std::size_t limit) {
  out.clear();
  return Read(name, [&](std::string_view chunk) {
    // A false return from the sink makes Read report kDamaged, so an entry over the limit ends as
    // kDamaged, not kTooLarge.
    if (out.size() + chunk.size() > limit) return false;
    out.append(chunk);
    return true;
  });
}

const char* ContainerError(ZipContainer::Status status) {
  switch (status) {
    case ZipContainer::Status::kNotZip: return kNotAWorkbook;
    case ZipContainer::Status::kTooLarge: return kWorkbookTooLarge;
    // Every other status, kMissing included, gets the damaged-workbook message.
    default: return kWorkbookDamaged;
  }
}

}  // namespace chengheng
