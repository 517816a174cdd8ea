#pragma once

// Builds ZIP files in memory for the workbook tests: small packages written
// by the test itself, so that hostile and damaged files need not be kept as
// large fixtures.

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace chengheng::testing {

// A ZIP holding the entries, each deflated, in order.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("zip_open_from_source");
  for (const auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  zip_source_keep(out);
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
  zip_stat_t st;
  zip_source_stat(out, &st);
  std::string bytes(st.size, '\0');
  zip_source_open(out);
  zip_source_read(out, bytes.data(), bytes.size());
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

// The parts of a one-sheet .xlsx around a worksheet's sheetData content and
// an optional shared-strings table (the <si> items).
inline std::vector<std::pair<std::string, std::string>> XlsxParts(const std::string& sheet_data,
                                                                  const std::string& shared_items = "") {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\"><Relationship Id=\"rId1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"表\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
  };
  if (!shared_items.empty()) {
    parts.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst xmlns=\"" + ns + "\">" + shared_items + "</sst>"});
  }
  return parts;
}

// The offset of the central-directory record of an entry; npos for none.
inline std::size_t CentralRecord(const std::string& zip, const std::string& name) {
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    if (at + 46 > zip.size()) break;
    const std::size_t length = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
    if (zip.compare(at + 46, length, name) == 0 && length == name.size()) return at;
  }
  return std::string::npos;
}

// The offset of an entry's local header, from its central record.
inline std::size_t LocalHeader(const std::string& zip, const std::string& name) {
  const std::size_t central = CentralRecord(zip, name);
  if (central == std::string::npos) return central;
  std::uint32_t offset = 0;
  std::memcpy(&offset, zip.data() + central + 42, 4);
  return offset;
}

inline void Put32(std::string& zip, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) zip[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

// The offset of an entry's compressed data.
inline std::size_t EntryData(const std::string& zip, const std::string& name) {
  const std::size_t local = LocalHeader(zip, name);
  const std::size_t name_length = static_cast<unsigned char>(zip[local + 26]) | static_cast<unsigned char>(zip[local + 27]) << 8;
  const std::size_t extra_length = static_cast<unsigned char>(zip[local + 28]) | static_cast<unsigned char>(zip[local + 29]) << 8;
  return local + 30 + name_length + extra_length;
}

}  // namespace chengheng::testing
