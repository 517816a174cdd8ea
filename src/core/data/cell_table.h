#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// A rectangular table of cell texts addressed (row, column), both from 1,
// column 1 being A: the contents of a spreadsheet grid as plain data. A cell
// holding a number holds its general-conversion text.
class CellTable {
 public:
  CellTable(int rows, int cols);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // The stored text; empty outside the table.
  const std::string& Raw(int row, int col) const;
  // The stored text with blanks removed at both ends (what the readers see).
  std::string Text(int row, int col) const;
  // Writes a cell; ignored outside the table.
  void Set(int row, int col, std::string text);
  void SetNumber(int row, int col, double value);

  // Empties the rectangle rows r1..r2, columns c1..c2 (clipped to the table).
  void Clear(int r1, int c1, int r2, int c2);
  // Empties a range in A1 notation, such as "A1:Z2000".
  void ClearRange(std::string_view a1_range);
  void ClearAll();

  // Puts text into the table from (row, col): each line (ended by CR LF, CR
  // or LF) fills one row downwards, its TAB-separated fields fill columns
  // rightwards. Cells beyond the table are dropped. Returns the rows and
  // columns the text covered.
  struct Extent {
    int rows = 0;
    int cols = 0;
  };
  Extent PutText(int row, int col, std::string_view text);

  // The cells rows r1..r2, columns c1..c2 as TAB-separated lines ended by
  // CR LF (for copying a selection).
  std::string CopyText(int r1, int c1, int r2, int c2) const;

  bool operator==(const CellTable& other) const;

 private:
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col - 1);
  }
  // True when row `row` has room in cells_ (rows past it are empty).
  bool Held(int row) const { return row <= held_rows_; }
  int rows_;
  int cols_;
  // Rows 1..held_rows_, row by row: room is made as texts are written, so a
  // large, mostly empty grid costs what its filled rows do.
  std::vector<std::string> cells_;
  int held_rows_ = 0;
  int used_rows_ = 0;  // every row below it is empty (a high-water mark)
};

// Parses a cell reference such as "Z2000" into (row, column); false when it
// is not one.
bool ParseCellReference(std::string_view ref, int& row, int& col);

// Parses a range such as "A5:B6", or a single cell "C2" as a range of one,
// into its corners as written; false when it is not one.
bool ParseCellRange(std::string_view range, int& row1, int& col1, int& row2, int& col2);

}  // namespace chengheng
