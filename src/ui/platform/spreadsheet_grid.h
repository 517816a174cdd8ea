#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "data/cell_table.h"

class QTableView;

namespace chengheng {

class GridModel;
class GridView;

// The widest column FitColumnsToText makes, in digits: room for any number
// the program writes (a double's general text has at most 22 characters,
// "-1.79769313486231E+308").
inline constexpr int kFittedColumnDigits = 24;

// A rectangle of cells, rows and columns counted from 1, corners included.
struct CellRange {
  int top = 1;
  int left = 1;
  int bottom = 1;
  int right = 1;
  bool operator==(const CellRange&) const = default;
};

// "B3" or "A1:Z2000" (corners in either order); nothing when the text is not
// a cell or a range.
std::optional<CellRange> ParseCellRange(const QString& a1);

// What a cell shows beyond its text. Unset fields fall back to the cell's
// row, then to its column, then to the grid's default font and colours.
// Without an alignment, numbers are right-aligned and other texts left.
struct CellStyle {
  std::optional<QString> fontFamily{};
  std::optional<double> fontPointSize{};
  std::optional<bool> bold{};
  std::optional<QColor> textColor{};
  std::optional<QColor> background{};
  std::optional<Qt::Alignment> alignment{};
};

// A mark the program puts on a cell beside its text and style: a background
// tint and a tooltip (a read marks the cells it took other than as they
// stood). The tint wins over the cell's style; a tooltip set with
// SetCellToolTip wins over the mark's.
struct CellMark {
  int row = 1;
  int column = 1;
  QColor background;
  QString toolTip;
};

// A spreadsheet grid holding one worksheet, "Sheet1", of rows x columns cell
// texts (the program's grids are at most 2000 x 74). Cells are addressed
// (row, column) from 1, column 1 being A; a number is stored as its general
// text, as the core stores it.
//
// The user selects, types, copies (Ctrl+C, TAB-separated lines), cuts,
// pastes (Ctrl+V, from the current cell, clipped at the edge) and clears the
// selection (Delete, Backspace); Enter commits and moves down, Tab right;
// Ctrl+Tab (Ctrl+Shift+Tab) moves the focus on to the next (previous)
// control.
// Each such action raises CellsChanged once with the range it wrote. Changes
// made through the functions below raise nothing.
//
// No text is ever shown cut without a mark: a text wider than its cell shows
// its start and an ellipsis at the end (so a number keeps its sign and
// leading digits), and the cell's tooltip holds the whole text. With
// FitColumnsToText, columns also widen to show their texts whole.
class SpreadsheetGrid : public QWidget {
  Q_OBJECT

 public:
  SpreadsheetGrid(int rows, int columns, QWidget* parent = nullptr);
  ~SpreadsheetGrid() override;

  QString SheetName() const;
  // This grid for the name "Sheet1" in any letter case, null for any other.
  SpreadsheetGrid* Worksheet(const QString& name);

  int RowCount() const;
  int ColumnCount() const;

  // The stored text; empty outside the sheet.
  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  void SetCellNumber(int row, int column, double value);

  // All cells at once, for the readers and writers of the core.
  const CellTable& Table() const;
  // Runs change on the cells and then redraws once: the way to rewrite many
  // cells quickly.
  void Edit(const std::function<void(CellTable&)>& change);

  // Empties a range in A1 notation ("A1:Z2000"); an invalid range is ignored.
  void ClearRange(const QString& a1Range);
  // Puts text from a cell ("A1") on: each line (CR LF, CR or LF) fills one
  // row downwards, its TAB-separated fields fill columns rightwards.
  void PutText(const QString& text, const QString& a1Cell = QStringLiteral("A1"));

  void SetDefaultFont(const QFont& font);
  // Applies the set fields of style over what the cells of range have.
  // A range spanning every row (column) styles whole columns (rows).
  void SetStyle(const CellRange& range, const CellStyle& style);
  // Shows the range as one cell holding the text of its top-left cell.
  void Merge(const CellRange& range);
  void SetDefaultColumnWidth(int pixels);
  void SetColumnWidth(int column, int pixels);
  void SetDefaultRowHeight(int pixels);
  void SetRowHeight(int row, int pixels);
  void SetHeadersVisible(bool visible);
  // From now on every column is as wide as its widest text (merged cells
  // aside), as a spreadsheet widens a column for a number: never narrower
  // than the width set for it, never wider than maxDigits digits of the
  // default font. Wider texts show cut with the mark above.
  void FitColumnsToText(int maxDigits);
  // Drops the selection and makes A1 the current cell, as after opening a
  // sheet; for when the program replaces what the grid shows.
  void ClearSelection();
  // A read-only grid shows and copies (Ctrl+C) but takes no typing, pasting,
  // cutting or clearing; a double-click raises CellDoubleClicked instead of
  // opening the cell for editing.
  void SetReadOnly(bool readOnly);
  // Selected cells keep their colours and the selection shows as a frame
  // (for grids whose colours carry meaning).
  void SetSelectionAsFrame(bool frame);
  // A paste (Ctrl+V) first offers the clipboard's text and the top-left
  // cell of the selection to handler; when it returns true it has taken
  // the paste, otherwise the text is put in as usual.
  void SetPasteHandler(std::function<bool(const QString& text, int row, int column)> handler);
  // A tooltip of a cell's own, shown in place of the whole text of a cut
  // cell; an empty text removes it.
  void SetCellToolTip(int row, int column, const QString& text);
  QString CellToolTip(int row, int column) const;
  // Replaces every mark with `marks` (a later mark of the same cell wins).
  // Marks stay where they are whatever the cells come to hold, until they
  // are replaced or cleared; texts, copying and CellsChanged ignore them.
  void SetMarks(std::vector<CellMark> marks);
  void ClearMarks();
  const std::vector<CellMark>& Marks() const;

 signals:
  void CellsChanged(chengheng::CellRange range);
  void CellDoubleClicked(int row, int column);

 private:
  void FitColumns(int left, int right);
  int SetWidth(int column) const;
  // What a column needs beside its widest text: margins and grid line.
  int CellPadding() const;

  GridModel* model_;
  GridView* view_;
  std::vector<int> set_widths_;  // by column from 1; 0 = the default width
  int fit_limit_ = 0;            // pixels; 0 = columns keep their set widths
};

}  // namespace chengheng

Q_DECLARE_METATYPE(chengheng::CellRange)
