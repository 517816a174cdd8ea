// Damaged, lying and hostile workbooks: each is refused with its message,
// within a bound on memory, and never read in part.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/workbook.h"
#include "ole_fixture.h"
#include "peak_memory.h"
#include "zip_fixture.h"

namespace chengheng {
namespace {

using testing::CentralRecord;
using testing::EntryData;
using testing::LocalHeader;
using testing::MakeZip;
using testing::Put32;
using testing::Le16;
using testing::Le32;
using testing::MakeCompoundFile;
using testing::OneSheetWorkbook;
using testing::Record;
using testing::XlsxParts;

std::string Bytes(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The load's outcome in a child process, with the growth of its peak
// resident memory in bytes: a read that runs away is stopped by the child's
// limit instead of the test's.
struct ChildLoad {
  bool loaded = false;
  std::string error;
  long peak_growth = 0;
};

ChildLoad LoadInChild(const std::string& bytes) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reserves far more address space
    const rlimit limit{2UL << 30, 2UL << 30};  // 2 GB of address space at most
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    SheetTable table;
    std::string error;
    const bool ok = LoadSheet(bytes, TableFormat::kXlsx, "", table, error);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const std::string out = std::string(ok ? "1" : "0") + std::to_string((after.ru_maxrss - before.ru_maxrss) * 1024) +
                            "\n" + error;
    if (::write(fds[1], out.data(), out.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildLoad result;
  if (out.empty()) {
    result.error = "child died";
    return result;
  }
  result.loaded = out[0] == '1';
  const std::size_t newline = out.find('\n');
  result.peak_growth = std::stol(out.substr(1, newline - 1));
  result.error = out.substr(newline + 1);
  return result;
}

constexpr long kMegabyte = 1L << 20;

// The peak memory of a load in a child stays below a bound (not measured
// under the address sanitizer, which keeps freed memory and adds its own).
void ExpectPeakBelow(long growth, long bound) {
#if defined(__SANITIZE_ADDRESS__)
  (void)growth;
  (void)bound;
#else
  EXPECT_LT(growth, bound);
#endif
}

TEST(WorkbookHostile, BombsAndLyingSizesAreRefusedWithinTheMemoryBound) {
  // A sheet of 300 MB of blanks inside a small file.
  const std::string row = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  std::string huge = row + std::string(300 * kMegabyte, ' ');
  std::vector<std::pair<std::string, std::string>> parts = XlsxParts("");
  parts.back().second.replace(parts.back().second.find("</sheetData>"), 0, huge);
  huge.clear();
  huge.shrink_to_fit();
  const std::string bomb = MakeZip(parts);
  parts.clear();
  ASSERT_LT(bomb.size(), static_cast<std::size_t>(2 * kMegabyte));

  // The same bomb with its sheet's sizes in both headers shrunk to 1 MB: the
  // inflating stops there.
  std::string shrunk = bomb;
  Put32(shrunk, CentralRecord(shrunk, "xl/worksheets/sheet1.xml") + 24, static_cast<std::uint32_t>(kMegabyte));
  Put32(shrunk, LocalHeader(shrunk, "xl/worksheets/sheet1.xml") + 22, static_cast<std::uint32_t>(kMegabyte));

  // A real workbook whose directory says its sheet unpacks to 4 GB.
  std::string lying = Bytes("workbooks/book.xlsx");
  Put32(lying, CentralRecord(lying, "xl/worksheets/sheet1.xml") + 24, 0xFFFFFFF0U);

  // Several parts of 200 MB each: 256 MB in all is the bound.
  const std::string blank_strings = "<si><t>a</t></si>" + std::string(200 * kMegabyte, ' ');
  const std::string two_parts = MakeZip(XlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" +
                                                      std::string(200 * kMegabyte, ' '),
                                                  blank_strings));

  const struct {
    const char* name;
    const std::string& bytes;
    const char* error;
  } cases[] = {
      {"bomb", bomb, kWorkbookTooLarge},
      {"shrunk sizes", shrunk, kWorkbookDamaged},
      {"lying directory", lying, kWorkbookDamaged},
      {"two large parts", two_parts, kWorkbookTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildLoad load = LoadInChild(c.bytes);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.error, c.error);
    ExpectPeakBelow(load.peak_growth, 4 * static_cast<long>(c.bytes.size()) + 16 * kMegabyte);
  }
}

TEST(WorkbookHostile, DamageIsRefusedNeverReadAsData) {
  const std::string book = Bytes("workbooks/book.xlsx");
  const std::string sheet = "xl/worksheets/sheet1.xml";
  std::string crc = book;  // the stored CRC-32 of the sheet, in both headers
  Put32(crc, CentralRecord(crc, sheet) + 16, 0x12345678U);
  Put32(crc, LocalHeader(crc, sheet) + 14, 0x12345678U);
  std::string flipped = book;  // one byte inside the deflated sheet
  flipped[EntryData(flipped, sheet) + 40] ^= 0x10;
  std::string zeroed = book;  // forty bytes of the deflated sheet zeroed
  const auto data = static_cast<long>(EntryData(zeroed, sheet));
  std::fill(zeroed.begin() + data + 20, zeroed.begin() + data + 60, '\0');
  const std::string doctype = MakeZip(XlsxParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  std::string with_doctype;
  {
    auto parts = XlsxParts("<row r=\"1\"><c r=\"A1\"><v>&x;</v></c></row>");
    std::string& xml = parts.back().second;
    xml.insert(xml.find("<worksheet"), "<!DOCTYPE worksheet [<!ENTITY x \"1\">]>");
    with_doctype = MakeZip(parts);
  }
  const std::string bad_string_index = MakeZip(XlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>",
                                                         "<si><t>甲</t></si>"));
  const struct {
    const char* name;
    const std::string& bytes;
  } cases[] = {
      {"CRC", crc},
      {"flipped byte", flipped},
      {"zeroed data", zeroed},
      {"DOCTYPE", with_doctype},
      {"shared string out of range", bad_string_index},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetTable table;
    std::string error;
    EXPECT_FALSE(LoadSheet(c.bytes, TableFormat::kXlsx, "", table, error));
    EXPECT_EQ(error, kWorkbookDamaged);
    EXPECT_EQ(table.rows, 0);
  }
  SheetTable table;
  std::string error;
  ASSERT_TRUE(LoadSheet(doctype, TableFormat::kXlsx, "", table, error)) << error;
  EXPECT_EQ(table.cells.Text(1, 1), "1");
}

// A CSV file with one enormous cell, quoted or not, in GBK or UTF-8, takes
// memory linear in its size: the cell's text is cut to what a cell keeps, and
// nothing copies the whole of it.
TEST(WorkbookHostile, OneHugeCsvCellTakesMemoryLinearInItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
  if (!testing::PeakCanBeMeasured()) GTEST_SKIP() << "the peak-memory counter cannot be reset here";
  constexpr std::size_t kSize = 4 << 20;
  std::string chinese;  // kSize bytes in GBK
  while (chinese.size() < kSize / 2 * 3) chinese += "水位";
  const std::string gbk_cell = EncodeGb18030(chinese);
  chinese.clear();
  chinese.shrink_to_fit();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"GBK cell", "名,值\r\n" + gbk_cell + ",1\r\n"},
      {"quoted GBK cell", "名,值\r\n\"" + gbk_cell + "\",1\r\n"},
      {"quoted UTF-8 cell with quotes", "名,值\r\n\"" + std::string(kSize / 2, 'q') + "\"\"" + std::string(kSize / 2, 'q') +
                                            "\",1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ResetPeak();
    const long before = testing::PeakKb();
    {
      SheetTable table;
      std::string error;
      ASSERT_TRUE(LoadSheet(c.bytes, TableFormat::kCsv, "", table, error)) << error;
      EXPECT_LE(table.cells.Raw(2, 1).size(), std::size_t{1} << 20);
      EXPECT_EQ(table.cells.Text(2, 2), "1");
      Workspace ws;
      ReadGrid(table.cells, true, ws);
      EXPECT_EQ(ws.RowCount, 1);
    }
    EXPECT_LE((testing::PeakKb() - before) * 1024, 4 * static_cast<long>(c.bytes.size()));
  }
}

// The shared strings of an .xls file, packed into an SST record and as many
// CONTINUE records as they need, none split between two records.
template <class NextString>
std::string SharedStringRecords(std::uint32_t count, NextString&& next) {
  std::string records;
  std::string data = Le32(count) + Le32(count);
  unsigned type = biff::kSst;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string s = next(i);
    if (data.size() + s.size() > 8224) {
      records += Record(type, data);
      type = biff::kContinue;
      data.clear();
    }
    data += s;
  }
  return records + Record(type, data);
}

// An .xls file whose table of shared strings holds millions of strings
// costs a bit a string beyond its stream, not their texts; one long string
// in every cell of the loaded block is refused once the block's texts pass
// 256 MB, as a ZIP workbook's parts are.
TEST(WorkbookHostile, XlsSharedStringsAreBoundedInMemory) {
  const auto cell = [](unsigned row, unsigned col) { return Le16(row) + Le16(col) + Le16(0); };
  // "x", eight million empty strings, "y"; a cell for each of the two.
  constexpr std::uint32_t kMany = 8'000'002;
  const auto string_at = [](std::uint32_t i) {
    const std::string one = Le16(1) + std::string(1, '\0');
    return i == 0 ? one + "x" : i == kMany - 1 ? one + "y" : std::string(3, '\0');
  };
  const std::string many = MakeCompoundFile(
      {{"Workbook", OneSheetWorkbook(SharedStringRecords(kMany, string_at),
                                     Record(biff::kLabelSst, cell(0, 0) + Le32(0)) +
                                         Record(biff::kLabelSst, cell(1, 0) + Le32(kMany - 1)))}});
  const ChildLoad strings = LoadInChild(many);
  EXPECT_TRUE(strings.loaded) << strings.error;
  ExpectPeakBelow(strings.peak_growth, 2 * static_cast<long>(many.size()) + 16 * kMegabyte);

  // 65535 characters (196,605 bytes as UTF-8) in each of the block's
  // 25,025 cells would be 4.9 GB.
  std::string chars;
  for (int k = 0; k < 65535; ++k) chars += "\x70\x65";  // 数
  std::string sst = Record(biff::kSst, Le32(1) + Le32(1) + Le16(65535) + "\x01" + chars.substr(0, 8212));
  for (std::size_t at = 8212; at < chars.size(); at += 8222) {
    sst += Record(biff::kContinue, "\x01" + chars.substr(at, 8222));
  }
  std::string cells;
  for (unsigned r = 0; r < kSheetRowsLoaded; ++r) {
    for (unsigned c = 0; c < kSheetColumnsLoaded; ++c) cells += Record(biff::kLabelSst, cell(r, c) + Le32(0));
  }
  const std::string repeated = MakeCompoundFile({{"Workbook", OneSheetWorkbook(sst, cells)}});
  const ChildLoad block = LoadInChild(repeated);
  EXPECT_FALSE(block.loaded);
  EXPECT_EQ(block.error, kWorkbookTooLarge);
  ExpectPeakBelow(block.peak_growth, 256 * kMegabyte + 4 * static_cast<long>(repeated.size()) + 64 * kMegabyte);
}

// One long text that a file stores once but puts in every cell of the block
// (a shared string, a repeated cell) is refused as too large rather than held
// 25,025 times.
TEST(WorkbookHostile, OneTextInEveryCellIsRefusedAsTooLarge) {
  std::string rows;
  for (int r = 1; r <= kSheetRowsLoaded; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < kSheetColumnsLoaded; ++c) rows += "<c t=\"s\"><v>0</v></c>";
    rows += "</row>";
  }
  const std::string shared = MakeZip(XlsxParts(rows, "<si><t>" + std::string(1 << 20, 'x') + "</t></si>"));
  const std::string ods_content =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"表\"><table:table-row table:number-rows-repeated=\"1001\">"
      "<table:table-cell table:number-columns-repeated=\"25\" office:value-type=\"string\"><text:p>" +
      std::string(1 << 20, 'x') + "</text:p></table:table-cell></table:table-row></table:table>"
      "</office:spreadsheet></office:body></office:document-content>";
  const std::string repeated = MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                        {"content.xml", ods_content}});
  for (const std::string* bytes : {&shared, &repeated}) {
    const ChildLoad load = LoadInChild(*bytes);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.error, kWorkbookTooLarge);
    ExpectPeakBelow(load.peak_growth, 256 * kMegabyte + 64 * kMegabyte);
  }
}

// A few hundred mutations of small real files: a workbook whose bytes were
// changed either reads exactly as before or is refused; none crashes or
// hangs.
TEST(WorkbookHostile, MutationsChangeNoValueWithoutARefusal) {
  std::mt19937 random(20261217);
  for (const char* name : {"workbooks/book.xlsx", "workbooks/book.ods", "workbooks/book.xls"}) {
    SCOPED_TRACE(name);
    const std::string original = Bytes(name);
    SheetTable expected;
    std::string error;
    ASSERT_TRUE(LoadSheet(original, TableFormat::kXlsx, "", expected, error)) << error;
    // The old binary format has no checksum: there, only no crash and no hang.
    const bool checked = std::string(name).find(".xls") == std::string::npos || std::string(name).find(".xlsx") != std::string::npos;
    int changed = 0;
    for (int k = 0; k < 300; ++k) {
      std::string bytes = original;
      const std::size_t at = random() % bytes.size();
      switch (k % 3) {
        case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        case 1: bytes[at] = static_cast<char>(random()); break;
        default: bytes.erase(at, 1 + random() % 16); break;
      }
      SheetTable table;
      if (!LoadSheet(bytes, TableFormat::kXlsx, "", table, error)) continue;
      if (checked && !(table.cells == expected.cells)) ++changed;
    }
    EXPECT_EQ(changed, 0);
  }
}

}  // namespace
}  // namespace chengheng
