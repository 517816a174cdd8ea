#include "data/workbook/csv_reader.h"

#include "data/text_file.h"
#include "data/workbook/sheet_builder.h"

namespace chengheng {
namespace {


// Splits CSV text into the builder's cells: fields end at the delimiter,
// records at LF, CR LF or CR; a field that starts with a double quote runs
// to the closing quote, "" inside it being one quote, and may hold
// delimiters and line ends; text after the closing quote joins the field
// ("12" cm is 12 cm). False when a quote is never closed.
bool SplitCsv(std::string_view text, char delimiter, SheetBuilder& builder) {
  long row = 0;
  long column = 0;
  std::string field;
  const std::string stops{delimiter, '\r', '\n'};
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    field.clear();
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= n) return false;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < n && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    const std::size_t end = text.find_first_of(stops, i);
    field.append(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    builder.Put(row, column, field);
    i = end == std::string_view::npos ? n : end;
    if (i < n && text[i] == delimiter) {
      ++i;
      ++column;
      if (i == n) break;
    } else if (i < n) {
      i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
      ++row;
      column = 0;
    }
  }
  return true;
}

}  // namespace

bool LoadCsv(std::string_view bytes, char delimiter, SheetTable& table, std::string& error) {
  try {
    // Decoded as the text reader decodes: GBK or UTF-8.
    SheetBuilder builder(table);
    if (!SplitCsv(DecodeTextBytes(bytes), delimiter, builder)) {
      error = kCsvQuotesUnbalanced;
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "读取文件时出错";
    return false;
  }
  table.sheet_names = {std::string()};
  table.sheet = 0;
  return true;
}

}  // namespace chengheng
