#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace chengheng {

// The OLE2 compound file of an .xls workbook (or of an encrypted .xlsx
// package), opened from memory with libgsf: its streams by name, each read
// whole and never past a bound, so that a directory that lies about a
// stream's size costs nothing.
class CompoundFile {
 public:
  enum class Status {
    kOk,
    kMissing,  // no stream of that name
    kDamaged,  // larger than the bound, or its sectors cannot be read
  };

  CompoundFile();
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Opens the compound file over bytes, which must outlive it; false when
  // libgsf does not take them for one (a damaged header, directory or
  // sector table).
  bool Open(std::string_view bytes);

  // Whether the root storage holds an entry of that name (in any case of
  // ASCII letters, as writers differ: "Workbook", "WORKBOOK").
  bool Has(std::string_view name) const;

  // A stream of the root storage whole: at most limit bytes, kDamaged past
  // them or when its sectors do not read.
  Status Read(std::string_view name, std::string& out, std::size_t limit) const;

 private:
  int Find(std::string_view name) const;
  struct File;
  std::unique_ptr<File> file_;
};

}  // namespace chengheng
