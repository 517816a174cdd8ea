#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/cell_table.h"
#include "data/read_notes.h"
#include "data/workspace.h"

namespace chengheng {

// The main grid's extent: the block A1:Z2000 the program writes and clears.
inline constexpr int kGridRows = 2000;
inline constexpr int kGridColumns = 26;
inline constexpr int kSnapshotRows = 1200;

// A cell text counts as empty when it is empty or begins with a character
// below the blank.
bool IsEmptyCellText(std::string_view text);
// The first character lies between "+" and "9" (+ , - . / and digits), or the
// text is empty.
bool HasNumericLookingStart(std::string_view text);

// Rows 1..1200 of columns A..Z as text: one line per row, each cell followed
// by a TAB, the line ended by CR LF, up to the last row that holds any text
// (blank rows before it included). Empty text for a grid without any.
std::string GridSnapshot(const CellTable& grid);

// What the read command says when the grid holds text but no data row: it
// leaves the grid as it was.
inline constexpr const char* kNoDataRowRead = "未读到任何数据行，表格保持原样。";

// The last three snapshots of the grid, entry 1 the newest, and the entry the
// restore command uses next.
struct GridHistory {
  std::array<std::string, 4> entries{};  // 1..3 used
  int count = 0;
  int position = 0;
};

// Records a snapshot (nothing when it equals entry 1). Returns true when it
// was recorded; the restore caption then becomes "恢复前1值".
bool PushHistory(GridHistory& history, const std::string& snapshot);

// The caption of the restore button for a history position: "恢复前N值".
std::string RestoreCaption(int position);

// One restore: empties A1:Z2000, puts back the snapshot at the current
// position (nothing when it is empty) and moves the position on, wrapping
// to 1. Returns the new caption.
std::string RestoreFromHistory(GridHistory& history, CellTable& grid);

// Fills the workspace from the grid (after resetting it): an optional header
// row, an optional label column (always one when label_rule is false), then
// rows of values up to the first row whose first value cell is empty, each
// row up to its first empty cell, at most 1000 rows of 24 values. With
// notes, also lists what the read took other than as it stands (positions
// are grid cells); the workspace is the same either way.
void ReadGrid(const CellTable& grid, bool label_rule, Workspace& ws, ReadNotes* notes = nullptr);

// Rewrites the grid from the workspace in tidy form: A1:Z2000 emptied, the
// names in row 1, the labels in column A when with_labels, the values from
// row 2 on.
void WriteGrid(const Workspace& ws, bool with_labels, CellTable& grid);

// The widths of the tidy text output: the label width and the width of each
// column 1..MaxColumnCount, from the labels, names and general texts. A
// label or name counts at most kMaxAlignedWidth display columns: wider ones
// are written whole, and the rows are not padded to them.
inline constexpr int kMaxAlignedWidth = 64;
void ComputeWidths(Workspace& ws);

// The demonstration table the main grid starts with.
void FillDemonstrationTable(CellTable& grid);

}  // namespace chengheng
