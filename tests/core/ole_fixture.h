#pragma once

// Builds .xls files in memory for the workbook tests: compound files written
// by libgsf around workbook streams that the test builds or edits record by
// record, so that damaged and hostile files need not be kept as fixtures.

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/workbook/biff_records.h"
#include "data/workbook/compound_file.h"

namespace chengheng::testing {

// A compound file holding the streams at its root, in order.
inline std::string MakeCompoundFile(const std::vector<std::pair<std::string, std::string>>& streams) {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(memory);
  if (root == nullptr) throw std::runtime_error("gsf_outfile_msole_new");
  for (const auto& [name, data] : streams) {
    GsfOutput* child = gsf_outfile_new_child(root, name.c_str(), FALSE);
    gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  const std::string bytes(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                          static_cast<std::size_t>(gsf_output_size(memory)));
  g_object_unref(memory);
  return bytes;
}

// The workbook stream of an .xls file ("Workbook", else "Book").
inline std::string WorkbookStream(const std::string& file) {
  CompoundFile compound;
  std::string stream;
  if (!compound.Open(file)) throw std::runtime_error("not a compound file");
  if (compound.Read("Workbook", stream, file.size()) != CompoundFile::Status::kOk &&
      compound.Read("Book", stream, file.size()) != CompoundFile::Status::kOk) {
    throw std::runtime_error("no workbook stream");
  }
  return stream;
}

inline std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}
inline std::string Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// A record: its type, its length and the data.
inline std::string Record(unsigned type, const std::string& data) {
  return Le16(type) + Le16(static_cast<unsigned>(data.size())) + data;
}

// The records of a stream from its start to the first EOF record (its
// globals), each as (offset, type, data).
struct RecordAt {
  std::size_t offset;
  unsigned type;
  std::string_view data;
};
inline std::vector<RecordAt> Records(std::string_view stream, std::size_t from = 0) {
  std::vector<RecordAt> out;
  BiffReader reader(stream, from);
  for (BiffRecord r; reader.Next(r) == BiffReader::Result::kRecord;) {
    out.push_back({r.offset, r.type, r.data});
    if (r.type == biff::kEof) break;
  }
  return out;
}

// The first record of a type in the substream that starts at from.
inline RecordAt FirstRecord(std::string_view stream, unsigned type, std::size_t from = 0) {
  for (const RecordAt& r : Records(stream, from)) {
    if (r.type == type) return r;
  }
  throw std::runtime_error("no such record");
}

// The offsets of the sheets' substreams, in the order of the sheets.
inline std::vector<std::size_t> SheetOffsets(std::string_view stream) {
  std::vector<std::size_t> out;
  for (const RecordAt& r : Records(stream)) {
    if (r.type == biff::kBoundSheet) out.push_back(BiffU32(r.data, 0));
  }
  return out;
}

// Replaces count bytes at offset of a workbook stream by insert, moving the
// sheets' offsets in the globals that lie behind the change: the stream
// stays sound but for what the change itself does.
inline void EditStream(std::string& stream, std::size_t offset, std::size_t count, const std::string& insert) {
  const long delta = static_cast<long>(insert.size()) - static_cast<long>(count);
  for (const RecordAt& r : Records(stream)) {
    if (r.type != biff::kBoundSheet) continue;
    const std::size_t at = r.offset + 4;
    const std::uint32_t sheet = BiffU32(stream, at);
    if (sheet > offset) stream.replace(at, 4, Le32(static_cast<std::uint32_t>(static_cast<long>(sheet) + delta)));
  }
  stream.replace(offset, count, insert);
}

// A BIFF8 workbook stream of one sheet named "表": the globals hold a BOF,
// extra records (an SST, a FILEPASS, ...), the sheet's BOUNDSHEET and an
// EOF; the sheet a BOF, its records and an EOF.
inline std::string OneSheetWorkbook(const std::string& globals, const std::string& sheet) {
  const std::string bof_globals = Record(biff::kBof, Le16(0x0600) + Le16(0x0005) + std::string(12, '\0'));
  const std::string name = {'\x01', '\x01', '\x68', '\x88'};  // 1 character, 16-bit: 表
  const std::string head = bof_globals + globals;
  const std::size_t boundsheet_size = 4 + 4 + 2 + name.size();
  const std::size_t sheet_offset = head.size() + boundsheet_size + 4;
  const std::string boundsheet =
      Record(biff::kBoundSheet, Le32(static_cast<std::uint32_t>(sheet_offset)) + Le16(0) + name);
  return head + boundsheet + Record(biff::kEof, "") +
         Record(biff::kBof, Le16(0x0600) + Le16(0x0010) + std::string(12, '\0')) + sheet + Record(biff::kEof, "");
}

}  // namespace chengheng::testing
