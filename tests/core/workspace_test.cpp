/*
 * Checks two workspace helpers. ResetWorkspace must restore the labels, names, widths, counts,
 * display pattern and a zeroed matrix. FillAnalysisSelection must copy one chosen column as Y, and
 * either another column or the row numbers as X, with their names.
 */
#include "data/workspace.h"

#include <gtest/gtest.h>

namespace chengheng {
namespace {

TEST(Workspace, ResetGivesTheStartValues) {
  Workspace ws;
  ws.ValueMatrix(5, 5) = 3;
  ws.RowLabels[7] = "x";
  ws.RowCount = 9;
  ResetWorkspace(ws);
  EXPECT_EQ(ws.RowLabels[7], "D007");
  EXPECT_EQ(ws.RowLabels[0], "D000");
  EXPECT_EQ(ws.RowLabels[1000], "D1000");
  EXPECT_EQ(ws.ColumnNames[0], "*ID");
  EXPECT_EQ(ws.ColumnNames[3], "X03");
  EXPECT_EQ(ws.ColumnNames[24], "X24");
  EXPECT_EQ(ws.ColumnWidths[0], 4);
  EXPECT_EQ(ws.ColumnWidths[24], 3);
  EXPECT_EQ(ws.RowCount, 0);
  EXPECT_EQ(ws.ValidColumnCount, 0);
  EXPECT_EQ(ws.DisplayPattern, "0.000000#########");
  // Checks every cell from row 0 to 1000 and column 0 to 24, including the (5,5) value written
  // before the reset.
  for (int r = 0; r <= 1000; ++r) {
    for (int c = 0; c <= 24; ++c) ASSERT_EQ(ws.ValueMatrix(r, c), 0);
  }
}

TEST(Workspace, SelectionCopiesTheChosenColumns) {
  Workspace ws;
  ws.RowCount = 3;
  ws.ColumnNames[2] = "第二列";
  for (int r = 1; r <= 3; ++r) {
    ws.ValueMatrix(r, 1) = r * 10;
    ws.ValueMatrix(r, 2) = r * 100;
  }
  AnalysisSelection sel;
  // X column 0 gives the name N and the row numbers as X values, so XData[3] is 3.
  FillAnalysisSelection(ws, 2, 0, "一元频数分析", sel);
  EXPECT_EQ(sel.YName, "第二列");
  EXPECT_EQ(sel.XName, "N");
  EXPECT_EQ(sel.PointCount, 3);
  EXPECT_EQ(sel.YData[3], 300);
  EXPECT_EQ(sel.XData[3], 3);
  FillAnalysisSelection(ws, 2, 1, "一元相关分析", sel);
  EXPECT_EQ(sel.XName, "X01");
  EXPECT_EQ(sel.XData[2], 20);
}

}  // namespace
}  // namespace chengheng
