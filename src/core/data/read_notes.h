#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// What a read took other than as it stands. Reading never refuses a table:
// a text that is not a number is read by the numeric-prefix rule, values past
// the limits are left out, a row ends at its first empty cell. The notes
// name each such place, so that the window can mark it and the companion can
// warn; the figures read are the same with and without them.
enum class ReadNoteKind {
  kReadAsZero,        // a value cell whose text is no clean number, read as 0
  kReadAsPrefix,      // ... read as the number it starts with (or its digits)
  kRowWithoutValues,  // a line that gives a data row with a label and no value
  kValuesAfterGap,    // a row's values after its first empty cell, not read
  kRowsAfterStop,     // the grid's rows after the first row without a value
  kRowsBeyondLimit,   // rows past the 1000th data row
  kColumnsBeyondLimit,  // values past the 24th value column
};

struct ReadNote {
  ReadNoteKind kind = ReadNoteKind::kReadAsZero;
  // Where: a grid cell (row and column from 1), or the line of a text file
  // and its field (from 1, the label's field included). For the kinds that
  // count rows, the first such row; column 0 for a whole row.
  int row = 0;
  int column = 0;
  std::string text;   // the cell's text; a row's label for kRowWithoutValues
  double value = 0;   // what the cell was read as
  // For a cell read as a number: its data row and value column (from 1),
  // where it stands in the workspace and in the tidy grid that the read
  // writes back.
  int data_row = 0;
  int data_column = 0;
  int count = 0;      // the rows left out (kRowsAfterStop, kRowsBeyondLimit,
                      // kColumnsBeyondLimit: the rows that have such values)
};

// A note of a kind at a place, with nothing else set. The text is kept up to
// kNoteTextLimit bytes (cut at a character's start, with "…" after it): a
// note quotes its text, and a cell or label can be as long as its file.
inline constexpr std::size_t kNoteTextLimit = 1000;
ReadNote NoteAt(ReadNoteKind kind, int row, int column, std::string_view text = {});

struct ReadNotes {
  // true: positions are grid cells (shown as B4), false: lines and fields
  // of a text file.
  bool grid = false;
  std::vector<ReadNote> notes;

  bool Empty() const { return notes.empty(); }
};

// True when the whole text is a plain decimal number (ReadPlainDecimal): the
// texts that reading takes exactly as written.
bool IsCleanNumberText(std::string_view text);

// Notes a value cell (at row and column, holding data row data_row's value
// data_column) that reading passed to ToNumber and that read as `value`,
// unless its text is a clean number.
void NoteValueCell(ReadNotes* notes, int row, int column, int data_row, int data_column, std::string_view text,
                   double value);

// A text from a file as a message shows it: each control character (C0,
// DEL and the C1 characters U+0080 to U+009F) written as \x1B, so that a
// file cannot send escape sequences to a terminal or break a message's
// lines.
std::string ShownText(std::string_view text);

// The short text a marked cell shows: "按 0 读取", "按 6.2 读取".
std::string ReadNoteTip(const ReadNote& note);

// The place of a note: "B4" for a grid cell (its row alone, "第 4 行", for a
// whole row), "第 4 行第 2 项" for a field of a text file ("第 4 行").
std::string ReadNotePlace(const ReadNotes& notes, const ReadNote& note);

// The notes as warning lines in Chinese, one per kind present, in the order
// of the kinds: how many cells, and the first `examples` places with their
// texts and what they were read as; rows and columns left out. Empty when
// there are no notes.
std::vector<std::string> ReadNoteLines(const ReadNotes& notes, std::size_t examples = 5);

}  // namespace chengheng
