#include "data/workspace.h"

#include "numeric/number_text.h"

namespace chengheng {

Workspace::Workspace() { ResetWorkspace(*this); }

std::string DefaultRowLabel(int r) { return "D" + FormatByPattern(r, "000"); }

std::string DefaultColumnName(int c) { return "X" + FormatByPattern(c, "00"); }

void ResetWorkspace(Workspace& ws) {
  ws.RowLimit = Workspace::kRowLimit;
  ws.ColumnLimit = Workspace::kColumnLimit;
  ws.DisplayPattern = "0.000000#########";
  ws.TidyText.clear();
  ws.RowCount = 0;
  ws.ValidColumnCount = 0;
  ws.MaxColumnCount = 0;
  ws.ValueMatrix.Fill(0.0);
  for (int r = 0; r <= Workspace::kRowLimit; ++r) {
    ws.RowLabels[static_cast<std::size_t>(r)] = DefaultRowLabel(r);
    ws.RowValueCount[static_cast<std::size_t>(r)] = 0;
  }
  ws.ColumnNames[0] = "*ID";
  ws.ColumnWidths[0] = 4;
  ws.LabelWidth = 4;
  for (int c = 1; c <= Workspace::kColumnLimit; ++c) {
    ws.ColumnNames[static_cast<std::size_t>(c)] = DefaultColumnName(c);
    ws.ColumnWidths[static_cast<std::size_t>(c)] = 3;
  }
}

void FillAnalysisSelection(const Workspace& ws, int y, int x, const std::string& title,
                           AnalysisSelection& sel) {
  sel.YColumn = y;
  sel.XColumn = x;
  sel.YName = ws.ColumnNames[static_cast<std::size_t>(y)];
  sel.XName = x == 0 ? "N" : ws.ColumnNames[static_cast<std::size_t>(x)];
  sel.AnalysisTitle = title;
  sel.PointCount = ws.RowCount;
  sel.YData.assign(Workspace::kRowLimit + 1, 0.0);
  sel.XData.assign(Workspace::kRowLimit + 1, 0.0);
  for (int i = 1; i <= ws.RowCount; ++i) {
    sel.YData[static_cast<std::size_t>(i)] = ws.ValueMatrix(i, y);
    sel.XData[static_cast<std::size_t>(i)] = x == 0 ? i : ws.ValueMatrix(i, x);
  }
}

void FillFunctionGraphSelection(AnalysisSelection& sel) {
  sel.YColumn = 0;
  sel.XColumn = 0;
  sel.YName = "Y";
  sel.XName = "X";
  sel.AnalysisTitle = "查看函数图形";
  sel.PointCount = 0;
}

std::string ColumnListEntry(const Workspace& ws, int c) {
  return "X" + FormatByPattern(c, "00") + " -- " + ws.ColumnNames[static_cast<std::size_t>(c)];
}

}  // namespace chengheng
