#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/workbook.h"

namespace chengheng {

// The rules every sheet reader follows for the cells it hands over, and the
// builder that keeps the loaded block of one sheet.

// The serial day number of a date and time: days since 1899-12-30, the time
// as the fraction of a day (what a spreadsheet stores for 1900-03-01 and
// after).
double SerialDay(int year, int month, int day, int hour, int minute, double second);

// The serial day number of an ISO 8601 date or date-time text
// ("2024-01-15", "2024-01-15T08:30:00", "2024-01-15 08:30:00.5"); false
// when the text is not one.
bool SerialDayOfIsoText(std::string_view text, double& serial);

// A cell's text is kept up to this many bytes (cut at a character's start):
// a table's names, labels and values are short, and the cap keeps the memory
// of a file with one enormous cell bounded.
inline constexpr std::size_t kMaxCellText = 1 << 20;

// A boolean cell, typed or a formula's cached result: "TRUE" or "FALSE", a
// text the grid's read takes as 0, tints and warns about.
inline const char* BooleanCellText(bool value) { return value ? "TRUE" : "FALSE"; }

// An error value's text ("#DIV/0!", "#N/A", ...) from its code in the old
// binary workbooks (0x07 is #DIV/0!); an unknown code gives "#ERR!". Like a
// boolean, the text is read as 0, tinted and warned about, never as an empty
// cell that would end the table.
const char* ErrorCellText(int code);

// A number as a file wrote it, as the grid keeps it: converted correctly
// rounded and written as the shortest text that reads back as the same
// double (subnormals included); a text that is not a number in the file's
// plain form, or lies beyond the range of doubles, is kept as it stands
// (blanks around it removed) for the grid's read to judge.
std::string NumberCellText(std::string_view text);

// Which sheet a choice names: by name first, by number (from 1) otherwise.
struct SheetChoice {
  std::string_view text;
  int number = 0;  // 0 when the choice is not a number

  explicit SheetChoice(std::string_view choice);
  bool ByName(std::string_view name) const { return !text.empty() && name == text; }
  bool ByNumber(std::size_t index) const {
    return text.empty() ? index == 0 : number > 0 && index + 1 == static_cast<std::size_t>(number);
  }
  // The chosen sheet of a list of names: the first named by the choice, else
  // the one numbered; -1 for none.
  int Pick(const std::vector<std::string>& names) const;
};

// "工作簿中没有工作表“3”（工作表有 “观测”、“宽表”；也可以用序号 1 到 2 选择）"
std::string NoSuchSheet(std::string_view choice, const std::vector<std::string>& names);

// Collects one sheet: the cells inside the loaded block, the extent of all,
// and the merged ranges, whose cells take their top-left value at the end.
// Rows and columns count from 0 here, as the file formats do.
class SheetBuilder {
 public:
  explicit SheetBuilder(SheetTable& table) : table_(table) {}

  // A cell's text; blank text is no value. TAB and line ends become blanks,
  // so that the grid's lines and fields stay what they are; a text longer
  // than kMaxCellText is cut.
  void Put(long row, long col, std::string_view text);
  // A number as the shortest text that reads back as the same double.
  void PutNumber(long row, long col, double value);
  // A number as a file wrote it, by NumberCellText.
  void PutNumberText(long row, long col, std::string_view text);

  // A value on rows row..row+rows-1 and columns col..col+cols-1: each cell
  // inside the loaded block, and the far corner for the extent.
  void PutBlock(long row, long col, long rows, long cols, std::string_view text);

  // Whether a cell lies in the loaded block (a reader may skip the work of
  // a value that only counts for the extent).
  static bool InBlock(long row, long col) { return row >= 0 && col >= 0 && row < kSheetRowsLoaded && col < kSheetColumnsLoaded; }
  // Counts a cell with a value outside the block for the extent only.
  void Extend(long row, long col);

  void Merge(long row1, long col1, long row2, long col2);

  // True once the block's texts have come to more than kMaxBlockText bytes:
  // a text stored once in a file (a shared string, a repeated cell) may
  // stand in every cell of the block, and a reader then refuses the file as
  // too large (kWorkbookTooLarge) instead of holding gigabytes. Nothing more
  // is stored after that.
  bool TooLarge() const { return stored_ > kMaxBlockText; }
  static constexpr std::size_t kMaxBlockText = 256U << 20;

  // Starts again on an empty table.
  void Reset();

  // Spreads the merged ranges' values.
  void Finish();

 private:
  struct Range {
    long row1, col1, row2, col2;
  };
  std::string Get(long row, long col) const;
  SheetTable& table_;
  std::vector<Range> merges_;
  std::size_t stored_ = 0;  // bytes of text put into the block
};

}  // namespace chengheng
