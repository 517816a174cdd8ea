#include "data/workbook/csv_reader.h"

#include <algorithm>

#include "data/text_file.h"
#include "data/workbook/sheet_builder.h"

namespace chengheng {
namespace {


// Splits CSV text into the builder's cells: fields end at the delimiter,
// records at LF, CR LF or CR; a field that starts with a double quote runs
// to the closing quote, "" inside it being one quote, and may hold
// delimiters and line ends; text after the closing quote joins the field
// ("12" cm is 12 cm). False when a quote is never closed.
// The first delimiter or line end at or after i; npos for none. (A plain
// loop: find_first_of would look each character of a long field up in the
// set with a call of its own.)
std::size_t FindStop(std::string_view text, std::size_t i, char delimiter) {
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == delimiter || c == '\r' || c == '\n') return i;
  }
  return std::string_view::npos;
}

bool SplitCsv(std::string_view text, char delimiter, SheetBuilder& builder) {
  long row = 0;
  long column = 0;
  std::string field;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    field.clear();
    bool quoted = false;
    if (text[i] == '"') {
      // A quoted field is gathered up to the length a cell keeps (a little
      // more, so the cut falls where the builder puts it); the rest of it is
      // only passed over.
      quoted = true;
      for (++i;; ++i) {
        if (i >= n) return false;
        const std::size_t run = text.find('"', i);
        if (run == std::string_view::npos) return false;
        if (field.size() <= kMaxCellText) field.append(text.substr(i, std::min(run - i, kMaxCellText + 4)));
        i = run;
        if (i + 1 < n && text[i + 1] == '"') {
          if (field.size() <= kMaxCellText) field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    const std::size_t end = FindStop(text, i, delimiter);
    const std::string_view rest = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (quoted) {
      if (field.size() <= kMaxCellText) field.append(rest.substr(0, kMaxCellText + 4));
      builder.Put(row, column, field);
    } else {
      builder.Put(row, column, rest);  // no copy of an unquoted field
    }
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
