#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace chengheng {

// The ZIP container of an .xlsx or .ods workbook, read from memory with
// bounds on what it may unpack to: a damaged or hostile file is refused
// before any of its values is used, never read in part.
//
// An entry is inflated to its end, its size checked against the central
// directory and its CRC-32 against the stored one, while the caller
// consumes it chunk by chunk; a caller therefore takes nothing from an entry
// whose Read did not return kOk. An entry whose directory size exceeds
// kMaxUnpackedBytes is refused before it is inflated, inflating stops as
// soon as an entry exceeds its declared size, and the entries read together
// may unpack to at most kMaxUnpackedBytes (each entry counted once, however
// often it is read). Nothing is allocated by a declared size.
class ZipContainer {
 public:
  enum class Status {
    kOk,
    kNotZip,    // no ZIP central directory: not a ZIP file at all
    kDamaged,   // inconsistent headers, a bad CRC, a wrong size, bad data
    kTooLarge,  // past the bound on unpacked bytes
    kMissing,   // no such entry
  };

  static constexpr std::uint64_t kMaxUnpackedBytes = 256ULL * 1024 * 1024;

  ZipContainer();
  ~ZipContainer();
  ZipContainer(const ZipContainer&) = delete;
  ZipContainer& operator=(const ZipContainer&) = delete;

  // Opens the archive over bytes, which must outlive the container.
  Status Open(std::string_view bytes);

  // Whether the archive holds an entry of that name (exactly, or else in
  // another case, as some writers name parts).
  bool Has(std::string_view name) const;

  // Inflates an entry, handing its bytes to sink in chunks as they come; a
  // sink that returns false stops the read, which is then kDamaged (the
  // sink's data were not sound).
  Status Read(std::string_view name, const std::function<bool(std::string_view)>& sink);

  // A small entry whole (relationships, manifests): at most limit bytes,
  // kDamaged past them.
  Status ReadAll(std::string_view name, std::string& out, std::size_t limit = 16U << 20);

 private:
  std::int64_t Locate(std::string_view name) const;
  struct Archive;
  std::unique_ptr<Archive> archive_;
  std::set<std::uint64_t> counted_;  // entries already counted against the bound
  std::uint64_t unpacked_ = 0;
};

// The message of a container read that failed: kNotAWorkbook,
// kWorkbookDamaged or kWorkbookTooLarge (a missing entry is a damaged
// workbook's).
const char* ContainerError(ZipContainer::Status status);

}  // namespace chengheng
