/*
 * Sets up the default state of the Workspace and fills AnalysisSelection records from it. The
 * default row labels and column names are formatted once into static vectors. ResetWorkspace
 * copies these into the workspace on each reset, so the constructor and every later reset produce
 * the same labels.
 */
#include "data/workspace.h"

#include "numeric/number_text.h"

namespace chengheng {

Workspace::Workspace() { ResetWorkspace(*this); }

std::string DefaultRowLabel(int r) { return "D" + FormatByPattern(r, "000"); }

std::string DefaultColumnName(int c) { return "X" + FormatByPattern(c, "00"); }

namespace {

// The default labels D000..D1000 and names X01..X24, formatted once.
const std::vector<std::string>& DefaultRowLabels() {
  // Built on first use. Index 0 holds D000, so that vector indices match row numbers.
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> v(Workspace::kRowLimit + 1);
    for (int r = 0; r <= Workspace::kRowLimit; ++r) v[static_cast<std::size_t>(r)] = DefaultRowLabel(r);
    return v;
  }();
  return labels;
}

const std::vector<std::string>& DefaultColumnNames() {
  static const std::vector<std::string> names = [] {
    // Index 0 keeps "*ID"; only columns 1 to 24 get X names.
    std::vector<std::string> v(Workspace::kColumnLimit + 1, "*ID");
    for (int c = 1; c <= Workspace::kColumnLimit; ++c) v[static_cast<std::size_t>(c)] = DefaultColumnName(c);
    return v;
  }();
  return names;
}

}  // namespace

void ResetWorkspace(Workspace& ws) {
  ws.RowLimit = Workspace::kRowLimit;
  ws.ColumnLimit = Workspace::kColumnLimit;
  ws.DisplayPattern = "0.000000#########";
  ws.TidyText.clear();
  ws.RowCount = 0;
  ws.ValidColumnCount = 0;
  ws.MaxColumnCount = 0;
  ws.ValueMatrix.Fill(0.0);
  ws.RowLabels = DefaultRowLabels();
  ws.RowValueCount.assign(Workspace::kRowLimit + 1, 0);
  ws.ColumnNames = DefaultColumnNames();
  ws.ColumnWidths.assign(Workspace::kColumnLimit + 1, 3);
  // Column 0 is four wide, like the labels; the value columns are three wide.
  ws.ColumnWidths[0] = 4;
  ws.LabelWidth = 4;
}

void FillAnalysisSelection(const Workspace& ws, int y, int x, const std::string& title,
                           AnalysisSelection& sel) {
  sel.YColumn = y;
  sel.XColumn = x;
  sel.YName = ws.ColumnNames[static_cast<std::size_t>(y)];
  sel.XName = x == 0 ? "N" : ws.ColumnNames[static_cast<std::size_t>(x)];
  sel.AnalysisTitle = title;
  sel.PointCount = ws.RowCount;
  // Both vectors are reset to their full length, so entries past RowCount are zero and nothing is
  // left over from an earlier selection.
  sel.YData.assign(Workspace::kRowLimit + 1, 0.0);
  sel.XData.assign(Workspace::kRowLimit + 1, 0.0);
  for (int i = 1; i <= ws.RowCount; ++i) {
    sel.YData[static_cast<std::size_t>(i)] = ws.ValueMatrix(i, y);
    // In frequency mode X is the point number: 1, 2, 3 for three rows.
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
