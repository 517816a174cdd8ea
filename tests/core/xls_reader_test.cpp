// The .xls reader: BIFF8 and BIFF5/7 workbooks as gnumeric, LibreOffice and
// xlwt write them, the records no writer here makes built by hand, and
// damaged or encrypted files refused whole.
#include "data/workbook/xls_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/workbook.h"
#include "data/workbook/biff_records.h"
#include "ole_fixture.h"

namespace chengheng {
namespace {

using testing::EditStream;
using testing::FirstRecord;
using testing::Le16;
using testing::Le32;
using testing::MakeCompoundFile;
using testing::OneSheetWorkbook;
using testing::Record;
using testing::SheetOffsets;
using testing::WorkbookStream;

std::string Bytes(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/workbooks/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each character beyond ASCII as "?", as a writer puts texts that its code
// page cannot hold.
std::string Unencodable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte >= 0xC0) {
      out += '?';
    }
  }
  return out;
}

// Sheet 数据 of the writers' files (make_writer_fixtures.sh): texts, numbers
// as the file stores them, formulas' cached results, booleans and error
// values as text, a merged range's value in its top-left cell only.
TEST(XlsReader, WritersFilesReadAsStored) {
  const struct {
    const char* file;
    bool question_marks;     // code page 1252: the Chinese texts stored as "?"
    const char* y_station2;  // a formula's result, computed by the writer
  } cases[] = {
      {"writers/gnumeric.xls", false, "1.232368951683721"},  // a unit in the last place above B3*2+0.5
      {"writers/libreoffice.xls", false, "1.2323689516837208"},
      {"writers/gnumeric-biff7-cp936.xls", false, "1.232368951683721"},
      {"writers/gnumeric-biff7.xls", true, "1.232368951683721"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto text = [&c](const std::string& t) { return c.question_marks ? Unencodable(t) : t; };
    SheetTable table;
    std::string error;
    ASSERT_TRUE(LoadSheet(Bytes(c.file), TableFormat::kXls, "", table, error)) << error;
    EXPECT_EQ(table.sheet_names, (std::vector<std::string>{text("数据"), text("空")}));
    EXPECT_EQ(table.sheet, 0);
    EXPECT_EQ(table.rows, 6);
    EXPECT_EQ(table.columns, 5);
    const std::vector<std::vector<std::string>> rows = {
        {"名称", "x", "y", "标志", "备注"},
        {"站01", "417.289858", "835.079716", "TRUE", "流量, 日均"},
        {"站02", "0.3661844758418605", c.y_station2, "FALSE", "上游,北"},
        {"站03", "5E-324", "#DIV/0!", "TRUE", "合并"},
        {"站04", "1E-310", "1E-310", "#N/A", ""},
        {"站05", "2.225073858507201E-308", "1E-308", "45306", "末行"},
    };
    for (int r = 1; r <= 6; ++r) {
      for (int col = 1; col <= 5; ++col) {
        EXPECT_EQ(table.cells.Raw(r, col), text(rows[r - 1][col - 1])) << "row " << r << " column " << col;
      }
    }
    // The grid reads booleans and error values as 0, and says so.
    Workspace ws;
    ReadNotes notes;
    ReadGrid(table.cells, true, ws, &notes);
    std::vector<std::string> zeros;
    for (const ReadNote& n : notes.notes) {
      if (n.kind == ReadNoteKind::kReadAsZero && n.value == 0) zeros.push_back(ReadNotePlace(notes, n) + " " + n.text);
    }
    for (const char* cell : {"D2 TRUE", "D3 FALSE", "C4 #DIV/0!", "D4 TRUE", "D5 #N/A"}) {
      EXPECT_NE(std::find(zeros.begin(), zeros.end(), cell), zeros.end()) << cell;
    }

  }
}

// Strings of hundreds to thousands of characters: the shared strings go on
// in CONTINUE records (a string split between two of them, its characters
// going on after an option byte), and so do formulas' string results after
// their STRING record, LibreOffice's with an option byte, gnumeric's cut
// anywhere, a character included.
TEST(XlsReader, LongStringsGoOnInContinueRecords) {
  for (const char* file : {"writers/libreoffice-strings.xls", "writers/gnumeric-strings.xls"}) {
    SCOPED_TRACE(file);
    SheetTable table;
    std::string error;
    ASSERT_TRUE(LoadSheet(Bytes(file), TableFormat::kXls, "", table, error)) << error;
    EXPECT_EQ(table.sheet_names, std::vector<std::string>{"文本"});
    EXPECT_EQ(table.rows, 25);
    for (int i = 1; i <= 24; ++i) {
      std::string text;
      char number[4];
      std::snprintf(number, sizeof number, "%02d", i);
      for (int k = 0; k < (i % 3 == 1 ? 20 : 0); ++k) text += "站点说明";
      for (int k = 0; k < (i % 3 == 1 ? 8 : 0); ++k) text += std::string("station-") + number + " ";
      for (int k = 0; k < (i % 3 == 2 ? 30 : 0); ++k) text += std::string("remark ") + number + "; ";
      if (i % 3 == 2) text += "中文尾";
      for (int k = 0; k < (i % 3 == 0 ? 40 : 0); ++k) text += std::string("plain ascii ") + number + ", ";
      EXPECT_EQ(table.cells.Raw(i + 1, 1), text) << i;
      EXPECT_EQ(table.cells.Raw(i + 1, 2), ShortestNumberText(i + 0.25));
      const std::size_t head = i % 3 == 1 ? 12 : 4;  // four characters
      EXPECT_EQ(table.cells.Raw(i + 1, 3), text.substr(0, head) + "尾");
    }
    std::string shu;
    for (int k = 0; k < 4200; ++k) shu += "数";
    EXPECT_EQ(table.cells.Raw(2, 4), shu);
    EXPECT_EQ(table.cells.Raw(3, 4), std::string(8300, 'a'));
  }
}

// Records no writer at hand makes: shared strings split at every kind of
// place (inside rich-text runs and phonetic data, between strings, inside
// the characters with a change of width), a blank shared string, BIFF8
// LABEL and RSTRING records, a formula's string result whose STRING record
// goes on in 16-bit characters, and an empty string result.
TEST(XlsReader, RecordsSplitAnywhere) {
  const std::string shang_you = "\x0A\x4E\x38\x6E";  // 上游 in UTF-16LE
  const std::string sst =
      Record(biff::kSst, Le32(7) + Le32(6) +
                             // 上游, 16-bit, two rich-text runs, cut inside the runs
                             Le16(2) + "\x09" + Le16(2) + shang_you + "123") +
      Record(biff::kContinue, "45678" +
                                  // abcdef in 8-bit characters ...
                                  Le16(6) + std::string(1, '\0') + "abc") +
      // ... going on in 16-bit ones; x with phonetic data cut in two
      Record(biff::kContinue, "\x01" + std::string("d\0e\0f\0", 6) + Le16(1) + "\x04" + Le32(10) + "x" + "ph01") +
      Record(biff::kContinue, "ph0203") +
      // y whole; 数a cut after 数, going on in 8-bit characters
      Record(biff::kContinue, Le16(1) + std::string(1, '\0') + "y" + Le16(2) + "\x01" + "\x70\x65") +
      Record(biff::kContinue, std::string(1, '\0') + "a" +
                                  // a blank string
                                  Le16(2) + std::string(1, '\0') + "  ");
  const auto cell = [](unsigned row, unsigned col) { return Le16(row) + Le16(col) + Le16(0); };
  const std::string result_string = std::string(6, '\0') + "\xFF\xFF";
  const std::string result_empty = "\x03" + std::string(5, '\0') + "\xFF\xFF";
  const std::string formula_tail = Le16(0) + Le32(0) + Le16(0);
  std::string records;
  for (unsigned i = 0; i < 5; ++i) records += Record(biff::kLabelSst, cell(i, 0) + Le32(i));
  records += Record(biff::kLabelSst, cell(0, 10) + Le32(5));    // blank: no value, no extent
  records += Record(biff::kLabelSst, cell(5000, 0) + Le32(5));  // blank, far below
  records += Record(biff::kLabelSst, cell(3000, 0) + Le32(3));  // far below: the extent only
  records += Record(biff::kLabel, cell(6, 0) + Le16(3) + std::string(1, '\0') + "lab");
  records += Record(biff::kRString, cell(6, 1) + Le16(2) + "\x01" + shang_you + Le16(1) + Le32(0));
  records += Record(biff::kFormula, cell(6, 2) + result_string + formula_tail) +
             Record(biff::kString, Le16(4) + std::string(1, '\0') + "ab") +
             Record(biff::kContinue, "\x01" + std::string("c\0d\0", 4));
  records += Record(biff::kFormula, cell(6, 3) + result_empty + formula_tail);
  const std::string file = MakeCompoundFile({{"Workbook", OneSheetWorkbook(sst, records)}});

  SheetTable table;
  std::string error;
  ASSERT_TRUE(LoadSheet(file, TableFormat::kXls, "", table, error)) << error;
  EXPECT_EQ(table.sheet_names, std::vector<std::string>{"表"});
  EXPECT_EQ(table.rows, 3001);
  EXPECT_EQ(table.columns, 3);
  const struct {
    int row, col;
    const char* text;
  } cells[] = {
      {1, 1, "上游"}, {2, 1, "abcdef"}, {3, 1, "x"},    {4, 1, "y"},    {5, 1, "数a"},
      {1, 11, ""},    {7, 1, "lab"},    {7, 2, "上游"}, {7, 3, "abcd"}, {7, 4, ""},
  };
  for (const auto& c : cells) EXPECT_EQ(table.cells.Raw(c.row, c.col), c.text) << c.row << "," << c.col;
}

TEST(XlsReader, RkNumbers) {
  const struct {
    std::uint32_t rk;
    double value;
  } cases[] = {
      {0x3FF00000U, 1.0},   // the top of a double
      {0x3FF00001U, 0.01},  // ... divided by 100
      {0xC0240000U, -10.0},
      {150U << 2 | 2, 150.0},  // an integer
      {150U << 2 | 3, 1.5},    // ... divided by 100
      {static_cast<std::uint32_t>(-12345) << 2 | 3, -123.45},
      {0xFFFFFFFEU, -1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RkNumber(c.rk), c.value) << std::hex << c.rk;
}

// A fixture's workbook stream with one fault: the whole file is refused as
// damaged, never read in part. The first case changes nothing a reader
// uses, to show that the edits keep the rest of the stream sound.
TEST(XlsReader, DamagedRecordsRefuseTheWorkbook) {
  using Edit = std::function<void(std::string&)>;
  const auto sheet = [](const std::string& s) { return SheetOffsets(s).front(); };
  const auto cut = [&sheet](unsigned type, std::size_t keep) {
    return Edit([&sheet, type, keep](std::string& s) {
      const auto r = FirstRecord(s, type, sheet(s));
      EditStream(s, r.offset, 4 + r.data.size(), Record(type, std::string(r.data.substr(0, keep))));
    });
  };
  const struct {
    const char* name;
    const char* file;
    Edit edit;
    const char* error;
  } cases[] = {
      {"an unknown record", "book.xls",
       [&sheet](std::string& s) { EditStream(s, sheet(s) + 20, 0, Record(0x0099, "xyz")); }, nullptr},
      {"NUMBER of 10 bytes", "book.xls", cut(biff::kNumber, 10), kWorkbookDamaged},
      {"RK of 8 bytes", "book.xls", cut(biff::kRk, 8), kWorkbookDamaged},
      {"MULRK whose last column is not its cells'", "book.xls", cut(biff::kMulRk, 12), kWorkbookDamaged},
      {"FORMULA of 20 bytes", "writers/gnumeric.xls", cut(biff::kFormula, 20), kWorkbookDamaged},
      {"BOOLERR of 7 bytes", "writers/gnumeric.xls", cut(biff::kBoolErr, 7), kWorkbookDamaged},
      {"LABEL past its record", "writers/gnumeric-biff7-cp936.xls", cut(biff::kLabel, 10), kWorkbookDamaged},
      {"shared string index past the table", "book.xls",
       [&sheet](std::string& s) { EditStream(s, FirstRecord(s, biff::kLabelSst, sheet(s)).offset + 10, 4, Le32(10)); },
       kWorkbookDamaged},
      {"shared string past the table's records", "book.xls",
       [](std::string& s) { EditStream(s, FirstRecord(s, biff::kSst).offset + 12, 2, Le16(0x7FFF)); },
       kWorkbookDamaged},
      {"stream cut inside a sheet", "book.xls",
       [&sheet](std::string& s) { s.resize(FirstRecord(s, biff::kNumber, sheet(s)).offset + 9); }, kWorkbookDamaged},
      {"sheet without EOF", "book.xls",
       [&sheet](std::string& s) { s.resize(FirstRecord(s, biff::kEof, sheet(s)).offset); }, kWorkbookDamaged},
      {"sheet offset past the end", "book.xls",
       [](std::string& s) {
         EditStream(s, FirstRecord(s, biff::kBoundSheet).offset + 4, 4,
                    Le32(static_cast<std::uint32_t>(s.size() + 100)));
       },
       kWorkbookDamaged},
      {"sheet offset not at a BOF", "writers/gnumeric.xls",
       [](std::string& s) {
         const auto r = FirstRecord(s, biff::kBoundSheet);
         EditStream(s, r.offset + 4, 4, Le32(BiffU32(r.data, 0) + 2));
       },
       kWorkbookDamaged},
      {"globals not starting with a BOF", "book.xls", [](std::string& s) { s[0] = 0x08; }, kWorkbookDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = Bytes(c.file);
    std::string stream = WorkbookStream(original);
    c.edit(stream);
    SheetTable table;
    std::string error;
    const bool loaded = LoadSheet(MakeCompoundFile({{"Workbook", stream}}), TableFormat::kXls, "", table, error);
    if (c.error == nullptr) {
      ASSERT_TRUE(loaded) << error;
      SheetTable expected;
      ASSERT_TRUE(LoadSheet(original, TableFormat::kXls, "", expected, error));
      EXPECT_TRUE(table.cells == expected.cells);
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(table.rows, 0);
    EXPECT_TRUE(table.sheet_names.empty());
  }
}

TEST(XlsReader, PasswordsAreNamed) {
  // A workbook encrypted with a password: a FILEPASS record after the BOF.
  std::string stream = WorkbookStream(Bytes("book.xls"));
  EditStream(stream, 20, 0, Record(biff::kFilePass, Le16(0) + Le16(0x1234) + Le16(0x5678)));
  // An encrypted xlsx: the package in a compound file of its own.
  const struct {
    const char* name;
    std::string file;
    const char* error;
  } cases[] = {
      {"FILEPASS", MakeCompoundFile({{"Workbook", stream}}), kWorkbookEncrypted},
      {"encrypted package", MakeCompoundFile({{"EncryptionInfo", "info"}, {"EncryptedPackage", "package"}}),
       kWorkbookEncrypted},
      {"no workbook", MakeCompoundFile({{"Contents", "text"}}), kWorkbookDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetTable table;
    std::string error;
    EXPECT_FALSE(LoadSheet(c.file, TableFormat::kXls, "", table, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace chengheng
