/*
 * Moves data between a CellTable and a Workspace. ReadGrid decides whether there is a header row
 * and a label column, fills names, labels and ValueMatrix row by row, lists skipped cells when
 * asked, then derives the column counts and calls ComputeWidths. WriteGrid writes the workspace
 * back in tidy form. GridSnapshot, PushHistory and RestoreFromHistory keep up to three text copies
 * of the grid, and a restore reads a copy back through PutText, which understands the TAB and CR
 * LF layout GridSnapshot writes. FillDemonstrationTable loads the starting table.
 */
#include "data/grid_reading.h"

#include <algorithm>

#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {

bool IsEmptyCellText(std::string_view text) {
  // A first byte below 0x20 makes the whole cell count as empty, even when text follows.
  return text.empty() || static_cast<unsigned char>(text[0]) < 0x20;
}

bool HasNumericLookingStart(std::string_view text) {
  // The range '+'..'9' covers + , - . / and the digits. Empty text also counts, so any label test
  // must check for empty first.
  return text.empty() || (text[0] >= '+' && text[0] <= '9');
}

std::string GridSnapshot(const CellTable& grid) {
  // The last row that holds anything: blank rows before it are kept, so
  // that a table typed below an empty first row comes back where it was.
  int last = 0;
  // Rows are searched from the bottom up, and both loops stop at the first row holding text.
  for (int r = std::min(kSnapshotRows, grid.Rows()); r >= 1 && last == 0; --r) {
    for (int c = 1; c <= kGridColumns && last == 0; ++c) {
      if (!grid.Text(r, c).empty()) last = r;
    }
  }
  std::string out;
  for (int r = 1; r <= last; ++r) {
    for (int c = 1; c <= kGridColumns; ++c) {
      // Every cell, the last included, is followed by a TAB, so reading the text back gives one
      // extra empty field past column Z.
      out += grid.Text(r, c);
      out.push_back('\t');
    }
    out += "\r\n";
  }
  return out;
}

bool PushHistory(GridHistory& h, const std::string& snapshot) {
  // Only the newest entry is compared, so the same snapshot can still be stored twice when not
  // adjacent.
  if (snapshot == h.entries[1]) return false;
  // Each new snapshot sends the next restore back to the newest entry.
  h.position = 1;
  h.count = std::min(h.count + 1, 3);
  // Older entries move down one place and entry 3 is dropped. Empty entries are not moved, and
  // count stops at 3.
  if (!h.entries[2].empty()) h.entries[3] = h.entries[2];
  if (!h.entries[1].empty()) h.entries[2] = h.entries[1];
  h.entries[1] = snapshot;
  return true;
}

std::string RestoreCaption(int position) { return "恢复前" + std::to_string(position) + "值"; }

std::string RestoreFromHistory(GridHistory& h, CellTable& grid) {
  grid.Clear(1, 1, kGridRows, kGridColumns);
  // The grid has already been emptied, so a position out of range or an empty entry leaves it
  // empty and keeps the caption.
  if (h.position < 1 || h.position > 3 || h.entries[static_cast<std::size_t>(h.position)].empty()) {
    return RestoreCaption(h.position);
  }
  grid.PutText(1, 1, h.entries[static_cast<std::size_t>(h.position)]);
  // The position cycles through 1..count. With count 3, position 3 moves to 1.
  h.position = h.position < h.count ? h.position + 1 : 1;
  return RestoreCaption(h.position);
}

void ComputeWidths(Workspace& ws) {
  // A label or name wider than kMaxAlignedWidth is written whole but sets no
  // width: one long label must not pad every row.
  auto width = [](const std::string& text) { return std::min(DisplayWidthPast(text, kMaxAlignedWidth), kMaxAlignedWidth); };
  // Every label column is at least 4 columns wide and every value column at least 3.
  int label_width = 4;
  for (int r = 1; r <= ws.RowCount; ++r) {
    label_width = std::max(label_width, width(ws.RowLabels[static_cast<std::size_t>(r)]));
  }
  label_width = std::max(label_width, width(ws.ColumnNames[0]));
  ws.LabelWidth = label_width;
  ws.ColumnWidths[0] = label_width;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    int w = 3;
    // A value column is as wide as the widest general text of its values, matching what SetNumber
    // writes.
    for (int i = 1; i <= ws.RowCount; ++i) w = std::max(w, DisplayWidth(StorableText(ws.ValueMatrix(i, c))));
    w = std::max(w, width(ws.ColumnNames[static_cast<std::size_t>(c)]));
    ws.ColumnWidths[static_cast<std::size_t>(c)] = w;
  }
}

namespace {

// The grid's value cells that the read left out, given the header row h and
// the label column g it used: values after a row's first empty cell or past
// its 24th value, and rows with values after the read stopped (at a row
// whose first value cell is empty, or after the 1000th row).
void NoteGridLeftOut(const CellTable& grid, int h, int g, const Workspace& ws, ReadNotes& notes) {
  // An "empty" cell here is one that IsEmptyCellText accepts, which is the same test the read
  // used.
  const auto filled = [&](int r, int c) { return !IsEmptyCellText(grid.Text(r, c)); };
  ReadNote beyond = NoteAt(ReadNoteKind::kColumnsBeyondLimit, 0, 0);
  for (int f = 1; f <= ws.RowCount; ++f) {
    const int r = h + f;
    const int count = ws.RowValueCount[static_cast<std::size_t>(f)];
    // A row that filled all ColumnLimit values is checked only at the next cell. All such rows go
    // into one note that counts them and keeps the first position.
    if (count == ws.ColumnLimit) {
      if (filled(r, g + count + 1)) {
        if (beyond.count++ == 0) {
          beyond.row = r;
          beyond.column = g + count + 1;
        }
      }
      continue;
    }
    // Any other row stopped at the empty cell g + count + 1, so the scan starts one past it. With
    // g 1 and count 3 it covers columns 6 to g + ColumnLimit. Each row gets at most one note.
    for (int c = g + count + 2; c <= g + ws.ColumnLimit; ++c) {
      if (filled(r, c)) {
        notes.notes.push_back(NoteAt(ReadNoteKind::kValuesAfterGap, r, c));
        break;
      }
    }
  }
  // Rows from where the read stopped on that hold a value.
  ReadNote rows = NoteAt(ws.RowCount == ws.RowLimit ? ReadNoteKind::kRowsBeyondLimit : ReadNoteKind::kRowsAfterStop,
                         h + ws.RowCount + 1, 0);
  for (int r = rows.row; r <= grid.Rows(); ++r) {
    for (int c = g + 1; c <= g + ws.ColumnLimit; ++c) {
      if (filled(r, c)) {
        // A rows-beyond-limit note moves to the first row found holding a value; a rows-after-stop
        // note keeps the row where the read stopped.
        if (rows.kind == ReadNoteKind::kRowsBeyondLimit && rows.count == 0) rows.row = r;
        ++rows.count;
        break;
      }
    }
  }
  if (rows.count > 0) notes.notes.push_back(rows);
  if (beyond.count > 0) notes.notes.push_back(beyond);
}

}  // namespace

void ReadGrid(const CellTable& grid, bool label_rule, Workspace& ws, ReadNotes* notes) {
  // The notes are reset first so that notes from an earlier read never mix with this one.
  if (notes != nullptr) *notes = ReadNotes{true, {}};
  ResetWorkspace(ws);
  auto text = [&](int r, int c) { return grid.Text(r, c); };
  auto is_label_like = [](const std::string& t) { return !IsEmptyCellText(t) && !HasNumericLookingStart(t); };

  int h = 0;
  // There is a header row when any cell from B1 to column ColumnLimit + 1 looks like a label: B1
  // "Name" counts, B1 "12" does not.
  for (int c = 2; c <= ws.ColumnLimit + 1; ++c) {
    if (is_label_like(text(1, c))) {
      h = 1;
      break;
    }
  }
  int g = 0;
  if (label_rule) {
    // With label_rule, column A is a label column only when one of its cells in the next RowLimit
    // rows looks like a label.
    for (int r = h + 1; r <= h + ws.RowLimit; ++r) {
      if (is_label_like(text(r, 1))) {
        g = 1;
        break;
      }
    }
  } else {
    g = 1;
  }
  if (h == 1 && g == 1) {
    // A1 becomes the corner name only when there is both a header row and a label column.
    const std::string a1 = text(1, 1);
    if (!IsEmptyCellText(a1)) ws.ColumnNames[0] = a1;
  }
  // The corner name always starts with "*", added at most once.
  if (!ws.ColumnNames[0].starts_with("*")) ws.ColumnNames[0].insert(0, "*");
  if (h == 1) {
    for (int d = 1; d <= Workspace::kColumnLimit; ++d) {
      const std::string t = text(1, g + d);
      // An empty header cell keeps the name ResetWorkspace left.
      if (!IsEmptyCellText(t)) ws.ColumnNames[static_cast<std::size_t>(d)] = t;
    }
  }
  if (g == 1) {
    for (int d = 1; d <= Workspace::kRowLimit; ++d) {
      const std::string t = text(h + d, 1);
      if (!IsEmptyCellText(t)) ws.RowLabels[static_cast<std::size_t>(d)] = t;
    }
  }
  for (int f = 1; f <= ws.RowLimit; ++f) {
    const int r = h + f;
    // The first row whose first value cell is empty ends the read; RowCount is the last row read.
    if (IsEmptyCellText(text(r, g + 1))) break;
    for (int l = 1; l <= ws.ColumnLimit; ++l) {
      const std::string t = text(r, g + l);
      // In a row, the first empty cell ends that row, so RowValueCount[f] is the number of values
      // before it.
      if (IsEmptyCellText(t)) break;
      ws.ValueMatrix(f, l) = ToNumber(t);
      NoteValueCell(notes, r, g + l, f, l, t, ws.ValueMatrix(f, l));
      ws.RowValueCount[static_cast<std::size_t>(f)] = l;
    }
    ws.RowCount = f;
  }
  // The notes depend on RowCount and RowValueCount, so they must come after the read loop.
  if (notes != nullptr) NoteGridLeftOut(grid, h, g, ws, *notes);
  if (ws.RowCount > 0) {
    // ValidColumnCount becomes the shortest row's count and MaxColumnCount the longest. With no
    // rows both keep their reset values.
    ws.ValidColumnCount = ws.RowValueCount[1];
    ws.MaxColumnCount = ws.RowValueCount[1];
    for (int f = 2; f <= ws.RowCount; ++f) {
      ws.ValidColumnCount = std::min(ws.ValidColumnCount, ws.RowValueCount[static_cast<std::size_t>(f)]);
      ws.MaxColumnCount = std::max(ws.MaxColumnCount, ws.RowValueCount[static_cast<std::size_t>(f)]);
    }
  }
  // Widths are computed even when no row was read.
  ComputeWidths(ws);
}

void WriteGrid(const Workspace& ws, bool with_labels, CellTable& grid) {
  grid.Clear(1, 1, kGridRows, kGridColumns);
  int g = 0;
  if (with_labels) {
    // A1 gets the corner name only when labels are written. Otherwise the names start in A1 and
    // the values start in column A.
    grid.Set(1, 1, ws.ColumnNames[0]);
    for (int i = 1; i <= ws.RowCount; ++i) grid.Set(i + 1, 1, ws.RowLabels[static_cast<std::size_t>(i)]);
    g = 1;
  }
  for (int c = 1; c <= ws.MaxColumnCount; ++c) grid.Set(1, g + c, ws.ColumnNames[static_cast<std::size_t>(c)]);
  for (int i = 1; i <= ws.RowCount; ++i) {
    for (int j = 1; j <= ws.RowValueCount[static_cast<std::size_t>(i)]; ++j) {
      // Each row writes only its own count of values, so rows of different lengths stay that way.
      grid.SetNumber(i + 1, g + j, ws.ValueMatrix(i, j));
    }
  }
}

void FillDemonstrationTable(CellTable& grid) {
  static const char* const kDemo[] = {
      "序号\t第一列\t第二列\t第三列\t第四列\t第五列\t第六列\t第七列\t第八列\t第九列\t第十列",
      "D01\t0.2\t41.988\t0.56\t0.05\t4.32\t8.2\t12\t56\t-5",
      "D02\t1.4\t52.993\t-2.98\t9.85\t0.74\t10.4\t24\t34.12\t-2",
      "D03\t2.4\t65.787\t4.12\t20.12\t0.35\t13.6\t35\t11.35\t12",
      "D04\t3.3\t78.729\t-5.97\t30.17\t0.23\t14.8\t12\t91\t24",
      "D05\t4.4\t81.983\t6.73\t39.56\t0.19\t17.6\t15\t27\t57\t55",
      "D06\t4.9\t96.971\t-7.14\t49.69\t0.165\t18.8\t35\t23\t79.1",
      "D07\t6.6\t105.783\t7.61\t60.57\t0.134\t21.2\t24\t16\t12",
      "D08\t7.7\t138.724\t-8.46\t70.93\t0.123\t24.6\t12.4\t17\t15\t76",
      "D09\t8.8\t146.359\t8.94\t79.88\t0.117\t30.2\t15.6\t12\t27",
      "D10\t9.9\t164.329\t-9.42\t91.27\t0.098\t35.8\t8.9\t9.34\t36",
      "D12",
      "D13",
      "D14",
      "D15",
  };
  // ClearAll drops every held row. Each string then fills one row, split at its TABs.
  grid.ClearAll();
  int row = 1;
  for (const char* line : kDemo) grid.PutText(row++, 1, line);
}

}  // namespace chengheng
