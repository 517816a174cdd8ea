/*
 * Tests loading spreadsheet files into a SheetTable and reading its cells into a Workspace.
 * FormatForFileName picks a format from the extension. LoadSheet and LoadSheetFile fill the cells,
 * sheet names, sheet index and full sheet size, or fail with an error text and leave the table
 * empty. ReadGrid then turns the cells into column names, row labels and a 1-based value matrix.
 * Number cells are rewritten as the shortest text of their double, so reading that text back gives
 * the stored value. The fixtures hold one table in several formats and from several writers, and
 * each must yield the same cells.
 */
#include "data/workbook.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/read_notes.h"
#include "data/workbook/sheet_builder.h"
#include "data/text_file.h"
#include "numeric/to_number.h"
#include "zip_fixture.h"

namespace chengheng {
namespace {

// Builds the path of a file under the test data directory.
std::string Fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The extension decides regardless of case. A name without one, a directory named like a workbook,
// or a device path falls back to text.
TEST(Workbook, FormatsByName) {
  const struct {
    const char* name;
    TableFormat format;
  } cases[] = {
      {"a.csv", TableFormat::kCsv},   {"A.CSV", TableFormat::kCsv},      {"b.Xlsx", TableFormat::kXlsx},
      {"c.ods", TableFormat::kOds},   {"d.XLS", TableFormat::kXls},      {"e.tsv", TableFormat::kTsv},
      {"f.txt", TableFormat::kText},  {"g", TableFormat::kText},         {"dir.xlsx/h", TableFormat::kText},
      {"/dev/fd/63", TableFormat::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatForFileName(c.name), c.format) << c.name;
  EXPECT_EQ(FormatFromName("tsv"), TableFormat::kTsv);
  // FormatFromName takes an extension without its dot, and an unrecognised one gives no value.
  EXPECT_FALSE(FormatFromName("xlsm").has_value());
}

// ShortestNumberText must round-trip through both readers.
TEST(Workbook, NumbersReadBackExactly) {
  const double values[] = {0.1,    1.0 / 3,  0.1 * 3, 1e-7,  5e-324, std::numeric_limits<double>::max(),
                           -0.0,   1e21,     123456789012345680.0, 45306, 1234567.8901234567};
  for (const double v : values) {
    const std::string text = ShortestNumberText(v);
    EXPECT_EQ(ReadPlainDecimal(text), v) << text;
    EXPECT_EQ(ToNumber(text), v) << text;
  }
  // 0.1 * 3 needs 17 digits. A small exponent is written with E and two exponent digits.
  EXPECT_EQ(ShortestNumberText(0.1 * 3), "0.30000000000000004");
  EXPECT_EQ(ShortestNumberText(1e-7), "1E-07");

  // A number as a file writes it becomes the shortest text of the double it
  // is, whatever the writer's form: every digit kept, subnormals included,
  // the writers' plain forms as they stand.
  std::mt19937_64 random(20261217);
  char buf[64];
  for (int k = 0; k < 20000; ++k) {
    // 53 random bits are scaled by a power of two from 2^-110 to 2^9, since random() % 120 - 110
    // spans -110..9. The sign alternates with k.
    const double x = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 110) *
                     (k % 2 ? -1 : 1);
    // The rounded variants stand for values stored with few decimals.
    const double values[] = {x, std::round(x), std::round(x * 1000) / 1000, std::round(x * 1e6) / 1e6};
    for (const double v : values) {
      // Whatever form printf gives, NumberCellText must match the shortest text of the double that
      // from_chars reads from the same buffer.
      for (const char* format : {"%.17g", "%.15g", "%.16G", "%.6f", "%g"}) {
        std::snprintf(buf, sizeof buf, format, v);
        double read = 0;
        std::from_chars(buf, buf + std::strlen(buf), read);
        // ASSERT stops at the first mismatch of the 20000 * 4 * 5 = 400,000 checks.
        ASSERT_EQ(NumberCellText(buf), ShortestNumberText(read)) << buf;
      }
    }
  }
  // 100000 becomes 1E+05 while 100 stays plain, and blanks are trimmed. A subnormal text rounds to
  // its double's text. Texts that are out of range, not numbers, or carry a plus sign pass
  // unchanged, and empty stays empty.
  const struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"100000", "1E+05"}, {"100", "100"}, {"0.001", "0.001"}, {"0.0001", "1E-04"}, {"-0", "-0"},
      {"0.366184475841860539993", "0.36618447584186054"}, {" 2.5 ", "2.5"}, {"5E-324", "5E-324"},
      {"2.4703282292062328e-324", "5E-324"}, {"1e400", "1e400"}, {"inf", "inf"}, {"+1.5", "+1.5"},
      {"1.50", "1.5"}, {"00.5", "0.5"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberCellText(c.text), c.cell) << c.text;
}

// The same first sheet in the three workbook formats: a name row, a
// formula's cached result, dates as serial numbers, a label merged over two
// rows (the old format keeps no merged ranges), a row with a label alone.
TEST(Workbook, TheFixturesReadAlike) {
  const struct {
    const char* file;
    const char* merged_label;
    const char* long_number;
  } cases[] = {
      {"workbooks/book.xlsx", "S4", "1234567.890123457"},  // as that file stores it
      {"workbooks/book.ods", "S4", "1234567.8901234567"},
      {"workbooks/book.xls", "D005", "1234567.8901234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SheetTable table;
    std::string error;
    // The format comes from the file name here.
    ASSERT_TRUE(LoadSheetFile(Fixture(c.file), FormatForFileName(c.file), "", table, error)) << error;
    EXPECT_EQ(table.sheet, 0);
    EXPECT_EQ(table.sheet_names.front(), "观测");
    // rows and columns give the whole sheet's size, unlike ReadGrid's RowCount, which counts data
    // rows.
    EXPECT_EQ(table.rows, 7);
    EXPECT_EQ(table.columns, 5);
    EXPECT_EQ(table.cells.Text(3, 4), "0.30000000000000004");
    EXPECT_EQ(table.cells.Text(2, 5), "45306");  // 2024-01-15
    EXPECT_EQ(table.cells.Text(4, 5), "45351");  // 2024-02-29
    EXPECT_EQ(table.cells.Text(5, 2), "1E-07");
    EXPECT_EQ(table.cells.Text(6, 2), c.long_number);
    // An empty cell reads as empty text, not as 0.
    EXPECT_EQ(table.cells.Text(3, 5), "");
    // An empty clipping message means the whole sheet fit inside the loaded block.
    EXPECT_TRUE(SheetClippingMessage(table).empty());

    Workspace ws;
    ReadNotes notes;
    // Passing notes collects warnings, and the clean fixtures should raise none.
    ReadGrid(table.cells, true, ws, &notes);
    EXPECT_TRUE(notes.Empty());
    // Of the seven sheet rows, row 1 holds the names and row 7 ends the table, which leaves 5.
    EXPECT_EQ(ws.RowCount, 5);  // the 备注 row ends the table
    EXPECT_EQ(ws.ValidColumnCount, 3);
    EXPECT_EQ(ws.MaxColumnCount, 4);
    // Cell (1,1) reads 样品, so ReadGrid adds the asterisk to the label column's name.
    EXPECT_EQ(ws.ColumnNames[0], "*样品");
    EXPECT_EQ(ws.ColumnNames[1], "长度");
    EXPECT_EQ(ws.ColumnNames[4], "日期");
    EXPECT_EQ(ws.RowLabels[1], "S1");
    EXPECT_EQ(ws.RowLabels[4], "S4");
    EXPECT_EQ(ws.RowLabels[5], c.merged_label);
    // The matrix is offset by one from the sheet: data row 2, value column 3 is sheet cell (3,4),
    // the 0.1 * 3 value.
    EXPECT_EQ(ws.ValueMatrix(2, 3), 0.1 * 3);
    EXPECT_EQ(ws.ValueMatrix(4, 1), 1e-7);
    EXPECT_EQ(ws.ValueMatrix(1, 4), 45306);
  }
}

// The same table written by other programs: formulas' cached results,
// booleans and error values as text (read as 0 and warned about, never an
// empty cell), numbers to the last bit as each file stores them, names
// holding commas, rich text, a merged range.
TEST(Workbook, OtherWritersFilesReadAlike) {
  const struct {
    const char* file;
    const char* y;          // C2: the formula's cached result (openpyxl saves none)
    const char* seventeen;  // B3 and B6 as the file stores them (writers keep 15 or 16 digits)
    const char* smallest;
  } cases[] = {
      {"openpyxl.xlsx", "", "0.3661844758418605", "2.225073858507201E-308"},
      {"xlsxwriter.xlsx", "835.079716", "0.3661844758418605", "2.225073858507201E-308"},
      {"gnumeric.xlsx", "835.079716", "0.3661844758418605", "2.225073858507201E-308"},
      {"gnumeric.ods", "835.079716", "0.3661844758418605", "2.225073858507201E-308"},
      {"libreoffice.xlsx", "835.079716", "0.366184475841861", "2.2250738585072E-308"},
      {"libreoffice.ods", "835.079716", "0.366184475841861", "2.2250738585072E-308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(std::string("workbooks/writers/") + c.file);
    SheetTable table;
    std::string error;
    ASSERT_TRUE(LoadSheetFile(path, FormatForFileName(path), "", table, error)) << error;
    EXPECT_EQ(table.sheet_names.front(), "数据");
    EXPECT_EQ(table.rows, 6);
    EXPECT_EQ(table.columns, 5);
    const CellTable& t = table.cells;
    EXPECT_EQ(t.Text(1, 1), "名称");
    EXPECT_EQ(t.Text(2, 1), "站01");
    EXPECT_EQ(t.Text(2, 2), "417.289858");
    // Each file keeps its own digits, and the loader does not pad or round them.
    EXPECT_EQ(t.Text(3, 2), c.seventeen);
    // Subnormals come through as their shortest texts.
    EXPECT_EQ(t.Text(4, 2), "5E-324");
    EXPECT_EQ(t.Text(5, 2), "1E-310");
    EXPECT_EQ(t.Text(6, 2), c.smallest);
    EXPECT_EQ(t.Text(6, 3), "1E-308");
    EXPECT_EQ(t.Text(2, 3), c.y);
    // Booleans stay text, as TRUE and FALSE.
    EXPECT_EQ(t.Text(2, 4), "TRUE");
    EXPECT_EQ(t.Text(3, 4), "FALSE");
    EXPECT_EQ(t.Text(6, 4), "45306");
    EXPECT_EQ(t.Text(2, 5), "流量, 日均");
    EXPECT_EQ(t.Text(3, 5), "上游,北");
    EXPECT_EQ(t.Text(5, 5), "合并");  // merged with E4
    // The one file without cached results has no error values or later booleans to check.
    if (std::string(c.file) != "openpyxl.xlsx") {
      EXPECT_EQ(t.Text(4, 3), "#DIV/0!");
      EXPECT_EQ(t.Text(4, 4), "TRUE");
      EXPECT_EQ(t.Text(5, 4), "#N/A");
      // Read as the grid reads them: 0, each noted, and the table runs on.
      Workspace ws;
      ReadNotes notes;
      ReadGrid(table.cells, true, ws, &notes);
      EXPECT_EQ(ws.RowCount, 5);
      EXPECT_EQ(ws.ValueMatrix(3, 2), 0);  // #DIV/0!
      EXPECT_EQ(ws.ValueMatrix(1, 3), 0);  // TRUE
      // Notes are rendered with a limit of 20, and each one names the cell and quotes its text.
      const std::string lines = ReadNoteLines(notes, 20).front();
      for (const char* noted : {"D2 “TRUE”", "D3 “FALSE”", "C4 “#DIV/0!”", "D4 “TRUE”", "D5 “#N/A”"}) {
        EXPECT_NE(lines.find(noted), std::string::npos) << noted;
      }
    }
  }

  // A writer of 17 significant digits: every double, subnormals included,
  // reads back as itself.
  std::mt19937_64 random(17);
  std::string rows;
  std::vector<double> written;
  char buf[64];
  for (int r = 1; r <= 1000; ++r) {
    // Random bits reinterpreted as a double reach every exponent, subnormals included. A NaN or
    // infinity is replaced by 1/r.
    double x = 0;
    const std::uint64_t bits = random();
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) x = 1.0 / r;
    written.push_back(x);
    // %.17g prints enough digits to identify any double.
    std::snprintf(buf, sizeof buf, "%.17g", x);
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + buf + "</v></c></row>";
  }
  SheetTable exact;
  std::string error;
  // The rows are packed into a one-sheet xlsx built in memory.
  ASSERT_TRUE(LoadSheet(testing::MakeZip(testing::XlsxParts(rows)), TableFormat::kXlsx, "", exact, error)) << error;
  for (int r = 1; r <= 1000; ++r) {
    EXPECT_EQ(exact.cells.Text(r, 1), ShortestNumberText(written[static_cast<std::size_t>(r - 1)]));
  }
}

// A sheet can be chosen by name or by its 1-based number.
TEST(Workbook, SheetsByNameAndNumber) {
  const std::string path = Fixture("workbooks/book.xlsx");
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListSheets(path, TableFormat::kXlsx, names, error));
  EXPECT_EQ(names, (std::vector<std::string>{"观测", "宽表"}));
  for (const char* choice : {"宽表", "2"}) {
    SheetTable table;
    ASSERT_TRUE(LoadSheetFile(path, TableFormat::kXlsx, choice, table, error)) << error;
    EXPECT_EQ(table.sheet, 1);
    EXPECT_EQ(table.rows, 3);
    // The sheet is 30 columns wide, but the loaded block stops at 25, so column 26 reads empty and
    // the clipping message reports the cut.
    EXPECT_EQ(table.columns, 30);
    EXPECT_EQ(table.cells.Text(2, 25), "25");
    EXPECT_EQ(table.cells.Text(2, 26), "");  // past the loaded block
    EXPECT_EQ(SheetClippingMessage(table),
              "工作表共 3 行 30 列，只读入了前 25 列（一列标签与 24 列数值），其余没有读入");
  }
  SheetTable table;
  // "3" is past the two sheets, and the error lists the names and the valid numbers.
  EXPECT_FALSE(LoadSheetFile(path, TableFormat::kXlsx, "3", table, error));
  EXPECT_EQ(error, "工作簿中没有工作表“3”（工作表有 “观测”、“宽表”；也可以用序号 1 到 2 选择）");
  // A workbook is what its bytes are, whatever its name says.
  ASSERT_TRUE(LoadSheetFile(Fixture("workbooks/book.xls"), TableFormat::kXlsx, "观测", table, error)) << error;
  EXPECT_EQ(table.cells.Text(1, 1), "样品");

  // An empty first sheet loads nothing but still lists the sheets.
  const std::string empty_first = Fixture("workbooks/empty-first.xlsx");
  // The load fails on the empty first sheet, but ListSheets still lists both sheets and leaves the
  // error empty.
  EXPECT_FALSE(LoadSheetFile(empty_first, TableFormat::kXlsx, "", table, error));
  EXPECT_EQ(error, "工作表“观测”中没有数据");
  ASSERT_TRUE(ListSheets(empty_first, TableFormat::kXlsx, names, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"观测", "宽表"}));
  EXPECT_TRUE(error.empty());
  // On failure the names list is emptied, not left holding the previous result.
  EXPECT_FALSE(ListSheets(Fixture("workbooks/corrupt.xlsx"), TableFormat::kXlsx, names, error));
  EXPECT_EQ(error, kNotAWorkbook);
  EXPECT_TRUE(names.empty());
}

TEST(Workbook, CsvFiles) {
  SheetTable table;
  std::string error;
  // GBK, a quoted name holding a comma, "" for a quote inside quotes.
  ASSERT_TRUE(LoadSheetFile(Fixture("workbooks/gbk.csv"), TableFormat::kCsv, "", table, error)) << error;
  EXPECT_EQ(table.rows, 4);
  EXPECT_EQ(table.columns, 3);
  EXPECT_EQ(table.cells.Text(1, 2), "水位（米）");
  EXPECT_EQ(table.cells.Text(1, 3), "流量,立方米每秒");
  // A doubled quote inside quotes becomes a single quote.
  EXPECT_EQ(table.cells.Text(2, 1), "上\"游");
  Workspace ws;
  ReadGrid(table.cells, true, ws);
  // Four rows less the header row give three data rows.
  EXPECT_EQ(ws.RowCount, 3);
  EXPECT_EQ(ws.ColumnNames[2], "流量,立方米每秒");
  EXPECT_EQ(ws.ValueMatrix(1, 2), 1234.5);

  // The header row of a table without labels names its columns.
  ASSERT_TRUE(LoadSheetFile(Fixture("table.csv"), TableFormat::kCsv, "", table, error)) << error;
  ReadGrid(table.cells, true, ws);
  EXPECT_EQ(ws.RowCount, 6);
  EXPECT_EQ(ws.ValidColumnCount, 3);
  EXPECT_EQ(ws.ColumnNames[1], "月份");
  EXPECT_EQ(ws.RowLabels[1], "D001");

  // Quoted fields keep separators, line ends and blanks; TAB separates a TSV.
  const struct {
    const char* bytes;
    TableFormat format;
    std::vector<const char*> row1;
  } cases[] = {
      {"\"1,234.5\",\"a\"\"b\",\r\n2,3", TableFormat::kCsv, {"1,234.5", "a\"b", ""}},
      {"\"two\nlines\",x\r\ny", TableFormat::kCsv, {"two lines", "x"}},
      {"a b\t\"c\td\"\te,f", TableFormat::kTsv, {"a b", "c d", "e,f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(LoadSheet(c.bytes, c.format, "", table, error)) << error;
    // Raw is checked here, not Text.
    for (std::size_t k = 0; k < c.row1.size(); ++k) EXPECT_EQ(table.cells.Raw(1, static_cast<int>(k) + 1), c.row1[k]);
  }
}

TEST(Workbook, LargeSheetsAreCut) {
  std::string csv;
  for (int r = 1; r <= 1100; ++r) {
    // Each cell holds r * 100 + c, so its value shows its position: cell (1001,25) is 100125.
    for (int c = 1; c <= 30; ++c) csv += std::to_string(r * 100 + c) + (c < 30 ? "," : "\n");
  }
  SheetTable table;
  std::string error;
  ASSERT_TRUE(LoadSheet(csv, TableFormat::kCsv, "", table, error)) << error;
  // The full size is kept even though only 1001 rows and 25 columns are loaded.
  EXPECT_EQ(table.rows, 1100);
  EXPECT_EQ(table.columns, 30);
  EXPECT_EQ(table.cells.Text(1001, 25), "100125");
  EXPECT_EQ(SheetClippingMessage(table),
            "工作表共 1100 行 30 列，只读入了前 1001 行（一行名称与 1000 行数据）、前 25 列（一列标签与 24 列数值），"
            "其余没有读入");
}

TEST(Workbook, BadFilesLoadNothing) {
  const std::string xlsx = Bytes(Fixture("workbooks/book.xlsx"));
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  const std::u16string package = u"EncryptedPackage";
  // The UTF-16 name follows at offset 8 + 504 = 512.
  const std::string encrypted = compound + std::string(504, '\0') +
                                std::string(reinterpret_cast<const char*>(package.data()), package.size() * 2);
  const struct {
    std::string bytes;
    TableFormat format;
    const char* error;
  } cases[] = {
      {"", TableFormat::kXlsx, kSheetFileEmpty},
      {"", TableFormat::kCsv, kSheetFileEmpty},
      {"1,2\n3,4\n", TableFormat::kXlsx, kNotAWorkbook},
      {Bytes(Fixture("workbooks/corrupt.xlsx")), TableFormat::kXlsx, kNotAWorkbook},
      {xlsx.substr(0, 40) + std::string(xlsx.size(), 'x'), TableFormat::kXlsx, kNotAWorkbook},
      {compound + std::string(2000, '\x01'), TableFormat::kXls, kWorkbookDamaged},
      {encrypted, TableFormat::kXlsx, kWorkbookEncrypted},
      {"a,\"b\"\"c\nd", TableFormat::kCsv, kCsvQuotesUnbalanced},
      {"\n \n,,\n", TableFormat::kCsv, "文件中没有数据"},
  };
  // Each bad input fails with its own error and leaves the table with no sheets and no rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SheetTable table;
    std::string error;
    EXPECT_FALSE(LoadSheet(c.bytes, c.format, "", table, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(table.sheet_names.empty());
    EXPECT_EQ(table.rows, 0);
  }
  SheetTable table;
  std::string error;
  // A missing file gets its own message, not the empty-file one.
  EXPECT_FALSE(LoadSheetFile(Fixture("workbooks/no-such.xlsx"), TableFormat::kXlsx, "", table, error));
  EXPECT_EQ(error, "文件不存在");
}

}  // namespace
}  // namespace chengheng
