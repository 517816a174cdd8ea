#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/cell_table.h"
#include "data/workspace.h"

namespace chengheng {

// The kinds of file a table comes from: the program's own text format, and
// the sheets of CSV and TSV files and of workbooks.
enum class TableFormat { kText, kCsv, kTsv, kXlsx, kOds, kXls };

// The format a file's name asks for: .csv, .tsv, .xlsx, .ods and .xls (in any
// case) their own, every other name the program's text format.
TableFormat FormatForFileName(std::string_view path);

// The names the companion's --format takes: text, csv, tsv, xlsx, ods, xls.
std::optional<TableFormat> FormatFromName(std::string_view name);

// The block of a sheet that is loaded: what the grid's read can use, a row of
// names and 1000 rows of data, a column of labels and 24 of values.
inline constexpr int kSheetRowsLoaded = Workspace::kRowLimit + 1;
inline constexpr int kSheetColumnsLoaded = Workspace::kColumnLimit + 1;

// One sheet as the grid holds it: every cell as text (a number in the
// shortest form that reads back as the same double, a formula as its cached
// result, a date or time as its serial day number, TRUE and FALSE as text;
// TAB and line ends inside a text become blanks; each cell of a merged
// range holds the value of its top-left cell), rows 1..kSheetRowsLoaded and
// columns 1..kSheetColumnsLoaded of the sheet.
struct SheetTable {
  CellTable cells{kSheetRowsLoaded, kSheetColumnsLoaded};
  // The workbook's sheets in order (a CSV file has one, without a name) and
  // the one loaded, from 0.
  std::vector<std::string> sheet_names;
  int sheet = 0;
  // The whole sheet's extent: its last row and column that hold a value.
  int rows = 0;
  int columns = 0;

  bool Clipped() const { return rows > kSheetRowsLoaded || columns > kSheetColumnsLoaded; }
};

// The messages of a file that loads nothing.
inline constexpr const char* kSheetFileEmpty = "文件是空的";
inline constexpr const char* kNotAWorkbook = "不是 xlsx、ods 或 xls 工作簿，或者文件已经损坏";
inline constexpr const char* kWorkbookDamaged = "工作簿已经损坏，无法读取";
inline constexpr const char* kWorkbookTooLarge = "工作簿解压后超过 256 MB，无法读取";
inline constexpr const char* kWorkbookEncrypted = "工作簿设有打开密码（已加密），无法读取；请去掉密码另存后再读";
inline constexpr const char* kCsvQuotesUnbalanced = "CSV 文件的引号没有配对，无法读取";

// Loads one sheet from a file's bytes ("文件太大" past kMaxTextFileBytes) in the
// given format (not kText). A CSV or TSV file is decoded as the text reader
// decodes (GBK or UTF-8) and split at commas (TABs) outside double quotes,
// "" inside quotes being one quote; a quote never closed is an error. A workbook is recognised by its
// content, whatever format was asked for: a ZIP holds xlsx or ods, an old
// compound file xls. `sheet` chooses the sheet: empty for the first, a
// sheet's name, or its number from 1. False with a message in Chinese when
// the file is not of its format, damaged, encrypted, without the sheet, or
// the sheet holds nothing; the table is then empty.
bool LoadSheet(std::string_view bytes, TableFormat format, std::string_view sheet, SheetTable& table,
               std::string& error);

// The same for a regular file (read as ReadFileBytes reads, "文件太大" past
// 64 MB).
bool LoadSheetFile(const std::string& path, TableFormat format, std::string_view sheet, SheetTable& table,
                   std::string& error);

// The names of a workbook's sheets in order (one empty name for a CSV file),
// also when its first sheet holds nothing.
bool ListSheets(const std::string& path, TableFormat format, std::vector<std::string>& names, std::string& error);

// The names of the sheets of a workbook's bytes that hold data, in order
// (for the message of an empty first sheet); empty when there are none or the
// file does not load.
std::vector<std::string> SheetsWithData(std::string_view bytes, TableFormat format);

// What was not loaded: "工作表共 1500 行 30 列，只读入了前 1001 行（一行名称与
// 1000 行数据）、前 25 列（一列标签与 24 列数值），其余没有读入", naming only the
// rows or the columns when only they were cut. Empty when the whole sheet was
// loaded.
std::string SheetClippingMessage(const SheetTable& table);

// The shortest text that reads back as exactly x ("0.1", "1E-07",
// "0.30000000000000004").
std::string ShortestNumberText(double x);

}  // namespace chengheng
