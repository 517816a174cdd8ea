/*
 * Holds a grid of cell texts whose storage, cells_, grows a whole row at a time, and only when
 * non-empty text is written past the rows already held. used_rows_ records the highest row that
 * has ever received non-empty text. Raw, Set and Clear check each address against rows_, cols_ and
 * Held before touching cells_. PutText splits text into lines and TAB fields and sends each field
 * through Set, and CopyText builds the same layout back from Raw. ClearRange parses A1 notation
 * with ParseCellReference and ParseCellRange, then calls Clear. Equality compares the stored texts
 * and treats rows that are not held as empty.
 */
#include "data/cell_table.h"

#include <algorithm>

#include "numeric/display_width.h"
#include "numeric/number_text.h"

namespace chengheng {

CellTable::CellTable(int rows, int cols) : rows_(rows), cols_(cols) {}

const std::string& CellTable::Raw(int row, int col) const {
  static const std::string empty;
  // A static empty string gives callers a reference that stays valid for any address outside the
  // table or in a row not yet held.
  if (row < 1 || row > rows_ || col < 1 || col > cols_ || !Held(row)) return empty;
  return cells_[Index(row, col)];
}

std::string CellTable::Text(int row, int col) const { return TrimBlanks(Raw(row, col)); }

void CellTable::Set(int row, int col, std::string text) {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return;
  // Empty text in a row that is not held changes nothing Raw would return, so no room is made for
  // it.
  if (text.empty() && !Held(row)) return;  // empty already
  if (!Held(row)) {
    // This branch runs only when row is past held_rows_, so held_rows_ only rises here. With cols_
    // 26, a first write at row 3 makes cells_ hold 78 texts.
    held_rows_ = row;
    cells_.resize(static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_));
  }
  // Emptying a cell never lowers used_rows_, so it is an upper bound on the filled rows, not an
  // exact count.
  if (!text.empty()) used_rows_ = std::max(used_rows_, row);
  cells_[Index(row, col)] = std::move(text);
}

void CellTable::SetNumber(int row, int col, double value) { Set(row, col, StorableText(value)); }

void CellTable::Clear(int r1, int c1, int r2, int c2) {
  // Rows below used_rows_ are empty already.
  for (int r = std::max(r1, 1); r <= std::min(r2, used_rows_); ++r) {
    for (int c = std::max(c1, 1); c <= std::min(c2, cols_); ++c) cells_[Index(r, c)].clear();
  }
}

void CellTable::ClearAll() {
  // Releases every row, so the next non-empty Set makes room from scratch.
  cells_.clear();
  held_rows_ = 0;
  used_rows_ = 0;
}

bool CellTable::operator==(const CellTable& other) const {
  if (rows_ != other.rows_ || cols_ != other.cols_) return false;
  // The rows one table holds and the other does not must be empty.
  const std::vector<std::string>& longer = cells_.size() >= other.cells_.size() ? cells_ : other.cells_;
  const std::vector<std::string>& shorter = cells_.size() >= other.cells_.size() ? other.cells_ : cells_;
  return std::equal(shorter.begin(), shorter.end(), longer.begin()) &&
         std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(shorter.size()), longer.end(),
                     [](const std::string& text) { return text.empty(); });
}

bool ParseCellReference(std::string_view ref, int& row, int& col) {
  std::size_t i = 0;
  col = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // Clearing bit 0x20 turns a lowercase letter into uppercase. Columns count in base 26 with no
    // zero digit: "AB" gives 1 * 26 + 2 = 28.
    const char c = static_cast<char>(ref[i] & ~0x20);
    col = col * 26 + (c - 'A' + 1);
    if (col > 100000) return false;
    ++i;
  }
  // At least one letter and at least one more character are required, so "A" and "12" both fail.
  if (i == 0 || i == ref.size()) return false;
  row = 0;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    row = row * 10 + (ref[i] - '0');
    if (row > 10000000) return false;
  }
  // "A0" passes the digit loop but fails here.
  return row >= 1;
}

bool ParseCellRange(std::string_view range, int& row1, int& col1, int& row2, int& col2) {
  const auto colon = range.find(':');
  // When there is no colon, substr(0, npos) is the whole text.
  if (!ParseCellReference(range.substr(0, colon), row1, col1)) return false;
  if (colon == std::string_view::npos) {
    row2 = row1;
    col2 = col1;
    return true;
  }
  // Text after the colon must be a full reference, so "A1:" fails.
  return ParseCellReference(range.substr(colon + 1), row2, col2);
}

void CellTable::ClearRange(std::string_view a1_range) {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ParseCellRange(a1_range, r1, c1, r2, c2)) return;
  // The corners may be written in any order; min and max turn them into top-left and bottom-right.
  Clear(std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2));
}

CellTable::Extent CellTable::PutText(int row, int col, std::string_view text) {
  Extent e;
  std::size_t pos = 0;
  int r = row;
  while (pos < text.size()) {
    // A line ends at CR or at LF. Once pos reaches the end the loop stops, so a final line break
    // does not start another row.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    int c = col;
    std::size_t fpos = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', fpos);
      // Two TABs in a row give an empty field, and Set with empty text empties that cell.
      const std::string_view field = line.substr(fpos, tab == std::string_view::npos ? std::string_view::npos : tab - fpos);
      Set(r, c, std::string(field));
      e.cols = std::max(e.cols, c - col + 1);
      if (tab == std::string_view::npos) break;
      fpos = tab + 1;
      ++c;
    }
    // Rows and columns are counted even past the table's edge, where Set drops the text.
    // "1\t2\r\n3" gives 2 rows and 2 columns.
    e.rows = r - row + 1;
    ++r;
    // A CR directly followed by LF is stepped over as one break. A lone CR or LF counts as one, so
    // "a\n\nb" fills an empty middle row.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return e;
}

std::string CellTable::CopyText(int r1, int c1, int r2, int c2) const {
  std::string out;
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) {
      if (c > c1) out.push_back('\t');
      // Raw returns empty outside the table, so those cells become empty fields. Every row, the
      // last one included, ends with CR LF.
      out += Raw(r, c);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace chengheng
