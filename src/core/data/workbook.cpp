/*
 * Loads one sheet of a CSV, TSV or workbook file into a SheetTable and reports each failure as a
 * message in Chinese. Every public loader goes through LoadAny, which rejects empty and oversize
 * bytes, sends CSV and TSV to LoadCsv, and otherwise lets the bytes pick the reader: a compound
 * file goes to LoadXls, and a ZIP holding an xlsx or ods package goes to its own reader. LoadSheet
 * wraps it so that an exception or a sheet without rows leaves an empty table and a message.
 * ListSheets and SheetsWithData reuse the first-sheet load for its sheet names.
 */
#include "data/workbook.h"

#include <algorithm>
#include <charconv>

#include "data/read_notes.h"
#include "data/text_file.h"
#include "data/workbook/csv_reader.h"
#include "data/workbook/ods_reader.h"
#include "data/workbook/xls_reader.h"
#include "data/workbook/xlsx_reader.h"
#include "data/workbook/zip_container.h"

namespace chengheng {
namespace {

// The size checks come first, so no reader ever sees empty or oversize bytes; the asked-for format
// only separates CSV and TSV from workbooks.
bool LoadAny(std::string_view bytes, TableFormat format, std::string_view choice, SheetTable& table,
             std::string& error) {
  if (bytes.empty()) {
    error = kSheetFileEmpty;
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(kMaxTextFileBytes)) {
    error = "文件太大";
    return false;
  }
  if (format == TableFormat::kCsv || format == TableFormat::kTsv) {
    // A CSV or TSV file has one sheet, so only an empty choice or "1" is accepted; any other
    // choice, a name included, fails.
    if (!choice.empty() && choice != "1") {
      error = "CSV 文件只有一个工作表";
      return false;
    }
    return LoadCsv(bytes, format == TableFormat::kTsv ? '\t' : ',', table, error);
  }
  // A workbook is what its bytes say it is, whatever its name.
  if (IsCompoundFile(bytes)) return LoadXls(bytes, choice, table, error);
  // Anything that is not a compound file must open as a ZIP, and ContainerError turns a failed
  // open's status into the message.
  ZipContainer zip;
  const ZipContainer::Status opened = zip.Open(bytes);
  if (opened != ZipContainer::Status::kOk) {
    error = ContainerError(opened);
    return false;
  }
  if (IsXlsxPackage(zip)) return LoadXlsx(zip, choice, table, error);
  if (IsOdsPackage(zip)) return LoadOds(zip, choice, table, error);
  error = kNotAWorkbook;
  return false;
}

}  // namespace

// std::to_chars with no format or precision writes the shortest text that reads back as x, and 64
// bytes hold any double; e.g. 1e-07 gives "1e-07", then "1E-07".
std::string ShortestNumberText(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  std::string out(buf, res.ptr);
  std::replace(out.begin(), out.end(), 'e', 'E');
  return out;
}

// Only the part after the last '/' is looked at, so a dot in a directory does not count; e.g.
// "data/Sheet.XLSX" gives ext "xlsx" and so kXlsx, while "notes" or "a.dat" gives kText.
TableFormat FormatForFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return TableFormat::kText;
  std::string ext(name.substr(dot + 1));
  // The unsigned char parameter keeps std::tolower defined for bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "text" ? TableFormat::kText : FormatFromName(ext).value_or(TableFormat::kText);
}

std::optional<TableFormat> FormatFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, TableFormat> kNames[] = {
      {"text", TableFormat::kText}, {"csv", TableFormat::kCsv}, {"tsv", TableFormat::kTsv},
      {"xlsx", TableFormat::kXlsx}, {"ods", TableFormat::kOds}, {"xls", TableFormat::kXls},
  };
  for (const auto& [n, f] : kNames) {
    if (n == name) return f;
  }
  return std::nullopt;
}

bool LoadSheet(std::string_view bytes, TableFormat format, std::string_view sheet, SheetTable& table,
               std::string& error) {
  // The table and error are reset first, so nothing from the caller's earlier values survives into
  // the result.
  table = SheetTable{};
  error.clear();
  bool ok = false;
  try {
    ok = LoadAny(bytes, format, sheet, table, error);
  } catch (const std::exception&) {  // memory exhausted, or a library's own failure
    ok = false;
    error = kWorkbookDamaged;
  }
  // A load that succeeds but finds no rows is still a failure; the message names the loaded sheet
  // (sheet_names indexed by table.sheet), or speaks of the file when that name is empty, as a CSV
  // file's is.
  if (ok && table.rows == 0) {
    const std::string& name = table.sheet_names.at(static_cast<std::size_t>(table.sheet));
    error = name.empty() ? std::string("文件中没有数据") : "工作表“" + ShownText(name) + "”中没有数据";
    ok = false;
  }
  // On any failure the table is emptied again, so a partly filled table is never handed back.
  if (!ok) table = SheetTable{};
  return ok;
}

bool LoadSheetFile(const std::string& path, TableFormat format, std::string_view sheet, SheetTable& table,
                   std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) {
    table = SheetTable{};
    return false;
  }
  return LoadSheet(bytes, format, sheet, table, error);
}

bool ListSheets(const std::string& path, TableFormat format, std::vector<std::string>& names, std::string& error) {
  // The names come with the first sheet; an empty first sheet still names
  // them all, so that a workbook whose data stand on a later sheet can be
  // chosen from.
  names.clear();
  error.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  SheetTable table;
  bool ok = false;
  try {
    // An empty choice loads the first sheet, and unlike LoadSheet its row count is not checked, so
    // an empty first sheet still yields the names.
    ok = LoadAny(bytes, format, "", table, error);
  } catch (const std::exception&) {  // memory exhausted, or a library's own failure
    error = kWorkbookDamaged;
  }
  if (ok) names = std::move(table.sheet_names);
  return ok;
}

std::vector<std::string> SheetsWithData(std::string_view bytes, TableFormat format) {
  std::vector<std::string> with_data;
  SheetTable table;
  std::string error;
  bool ok = false;
  try {
    ok = LoadAny(bytes, format, "", table, error);
  } catch (const std::exception&) {  // memory exhausted, or a library's own failure
  }
  // Any failure of the first load, an exception included, gives an empty list.
  if (!ok) return with_data;
  const std::vector<std::string> names = std::move(table.sheet_names);
  // Each sheet is loaded again in full by its number from 1, so n sheets cost n + 1 loads; a sheet
  // whose load fails for any reason is counted as without data.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (LoadSheet(bytes, format, std::to_string(i + 1), table, error)) with_data.push_back(names[i]);
  }
  return with_data;
}

// E.g. 1500 rows and 30 columns pass both 1001 and 25, so both parts appear, joined by 、; with
// 1500 rows and 10 columns only the row part is named.
std::string SheetClippingMessage(const SheetTable& table) {
  if (!table.Clipped()) return std::string();
  std::string parts;
  if (table.rows > kSheetRowsLoaded) {
    parts = "前 " + std::to_string(kSheetRowsLoaded) + " 行（一行名称与 1000 行数据）";
  }
  if (table.columns > kSheetColumnsLoaded) {
    parts += (parts.empty() ? "" : "、") + ("前 " + std::to_string(kSheetColumnsLoaded) + " 列（一列标签与 24 列数值）");
  }
  return "工作表共 " + std::to_string(table.rows) + " 行 " + std::to_string(table.columns) + " 列，只读入了" + parts +
         "，其余没有读入";
}

}  // namespace chengheng
