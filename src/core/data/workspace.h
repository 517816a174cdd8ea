#pragma once

#include <string>
#include <vector>

#include "numeric/matrix.h"

namespace chengheng {

// The one data set every analysis reads: at most 1000 data rows of at most 24
// values, with row labels and column names. Rows and columns are used from 1.
struct Workspace {
  static constexpr int kRowLimit = 1000;
  static constexpr int kColumnLimit = 24;

  int RowLimit = kRowLimit;
  int ColumnLimit = kColumnLimit;
  std::string DisplayPattern = "0.000000#########";
  Matrix ValueMatrix{kRowLimit + 1, kColumnLimit + 1};
  std::vector<std::string> RowLabels = std::vector<std::string>(kRowLimit + 1);
  std::vector<std::string> ColumnNames = std::vector<std::string>(kColumnLimit + 1);
  std::vector<int> RowValueCount = std::vector<int>(kRowLimit + 1, 0);
  int RowCount = 0;
  int ValidColumnCount = 0;
  int MaxColumnCount = 0;
  int LabelWidth = 4;
  std::vector<int> ColumnWidths = std::vector<int>(kColumnLimit + 1, 3);
  std::string TidyText;

  Workspace();
};

// Returns every field to its start value: all values 0, row labels D000,
// D001, ..., D1000, column names "*ID", X01 .. X24, widths 4 and 3, counts 0.
void ResetWorkspace(Workspace& ws);

// The default label of data row r: "D" and r with at least three digits.
std::string DefaultRowLabel(int r);
// The default name of value column c: "X" and c with two digits.
std::string DefaultColumnName(int c);

// What the main window hands to the one-variable and error-analysis windows.
struct AnalysisSelection {
  int YColumn = 0;
  int XColumn = 0;  // 0: frequency mode, X is the point number
  std::string YName;
  std::string XName;
  std::string AnalysisTitle;
  int PointCount = 0;
  Vector YData = Vector(Workspace::kRowLimit + 1, 0.0);
  Vector XData = Vector(Workspace::kRowLimit + 1, 0.0);
};

// Fills the selection from the workspace for Y column y and X column x
// (x = 0: frequency mode, XName "N", X = 1, 2, ..., N).
void FillAnalysisSelection(const Workspace& ws, int y, int x, const std::string& title,
                           AnalysisSelection& sel);

// The entry of column c in the windows' column lists: "X" + c in two digits
// + " -- " + the column's name, e.g. "X01 -- 第一列".
std::string ColumnListEntry(const Workspace& ws, int c);

// The selection of the function-graph view: no points, names "Y" and "X".
void FillFunctionGraphSelection(AnalysisSelection& sel);

}  // namespace chengheng
