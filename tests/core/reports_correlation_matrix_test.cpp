/*
 * Tests BuildCorrelationMatrix with Pearson and Spearman methods over a Workspace, and the text
 * helpers that show its result: cell, t and p texts, the grids with headings, tooltips, shading
 * classes and the collinearity notice. Demo reads the demonstration table through the normal grid
 * path. Table fills a Workspace directly from named columns with 1-based rows and columns.
 * AlignedTable pads plain text tables by display width.
 */
#include "reports/correlation_matrix.h"

#include <gtest/gtest.h>

#include "data/cell_table.h"
#include "data/grid_reading.h"

namespace chengheng {
namespace {

Workspace Demo() {
  CellTable grid(2000, 26);
  FillDemonstrationTable(grid);
  Workspace ws;
  ReadGrid(grid, true, ws);
  return ws;
}

// Columns by name and values, rows 1..n.
Workspace Table(const std::vector<std::pair<std::string, std::vector<double>>>& columns) {
  // Reset first, so every cell outside the given columns starts cleared. The row count comes from
  // the first column, so columns must be non-empty and of equal length.
  Workspace ws;
  ResetWorkspace(ws);
  ws.RowCount = static_cast<int>(columns.front().second.size());
  ws.ValidColumnCount = ws.MaxColumnCount = static_cast<int>(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    ws.ColumnNames[c + 1] = columns[c].first;
    for (std::size_t r = 0; r < columns[c].second.size(); ++r) {
      ws.ValueMatrix(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = columns[c].second[r];
    }
  }
  return ws;
}

TEST(CorrelationMatrix, DemonstrationTable) {
  // The demonstration data gives 9 columns of 10 rows. The diagonal must show exactly 1, and r
  // must be exactly symmetric, with no rounding difference between i,j and j,i.
  const CorrelationMatrix m = BuildCorrelationMatrix(Demo(), CorrelationMethod::kPearson);
  ASSERT_EQ(m.columns, 9);
  EXPECT_EQ(m.n, 10);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(CorrelationCellText(m.Cell(i, i), 4), "1.0000");
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(m.Cell(i, j).r, m.Cell(j, i).r);
  }
  // Row 0 and column 0 of the text grid hold the headings and names, so grid[1][2] is Cell(1, 2).
  const TextGrid grid = CorrelationTextGrid(m, 4);
  EXPECT_EQ(grid[0][0], "（相关系数）");
  EXPECT_EQ(grid[0][2], "第二列");
  EXPECT_EQ(grid[5][0], "第五列");
  EXPECT_EQ(grid[1][2], "0.9896");
  EXPECT_EQ(grid[2][5], "-0.5618");
  EXPECT_EQ(CorrelationCellText(m.Cell(1, 3), 9), "-0.091672149");
  EXPECT_EQ(CorrelationPGrid(m)[1][4], "6.33E-011");
  EXPECT_EQ(CorrelationPGrid(m)[3][3], "—");

  // t = r·√(n−2)/√(1−r²): 0.98961 × 2.8284 / 0.14374 ≈ 19.4709, with n = 10. p uses the E form
  // when it is very small and four decimals otherwise.
  EXPECT_EQ(CorrelationToolTip(m, 1, 2),
            "第一列 与 第二列\nn = 10\nr = 0.989613212074222\n高度相关 0.8＜R＜1，正相关\nt = 19.4709\np = 5.03E-008");
  EXPECT_EQ(CorrelationToolTip(m, 5, 2),
            "第五列 与 第二列\nn = 10\nr = -0.561826730199075\n中度相关 0.5＜R≤0.8，负相关\nt = -1.9209\np = 0.0910");
  EXPECT_EQ(CorrelationToolTip(m, 4, 4), "第四列 与 第四列\nn = 10\nr = 1\n同一列");
  EXPECT_EQ(CorrelationCellShade(m.Cell(1, 2)).verdict_class, 4);
  EXPECT_FALSE(CorrelationCellShade(m.Cell(1, 2)).negative);
  EXPECT_EQ(CorrelationCellShade(m.Cell(2, 5)).verdict_class, 3);
  EXPECT_TRUE(CorrelationCellShade(m.Cell(2, 5)).negative);

  // The strongest pair: 第一列 and 第四列, r = 0.99805.
  EXPECT_EQ(CollinearityNotice(m), "第一列 与 第四列 高度共线 (r = 0.998)，多元分析的系数可能不稳定");

  // Spearman changes the corner heading, and its tooltip adds a line saying that p is approximated
  // from the t distribution.
  const CorrelationMatrix s = BuildCorrelationMatrix(Demo(), CorrelationMethod::kSpearman);
  EXPECT_EQ(CorrelationTextGrid(s, 4)[0][0], "（秩相关系数）");
  EXPECT_EQ(CorrelationCellText(s.Cell(1, 3), 0), "-0.151515151515152");
  EXPECT_EQ(CorrelationToolTip(s, 1, 3),
            "第一列 与 第三列\nn = 10\nr = -0.151515151515152\n微弱相关 0＜R≤0.3，负相关\nt = -0.4336\np = 0.6761\n"
            "秩相关的 p 值按 t 分布近似计算");
}

TEST(CorrelationMatrix, ConstantColumnAndPerfectPair) {
  const CorrelationMatrix m = BuildCorrelationMatrix(
      Table({{"甲", {1, 2, 3, 4}}, {"常数", {5, 5, 5, 5}}, {"丙", {-2, -4, -6, -8}}, {"丁", {1, 3, 2, 4}}}),
      CorrelationMethod::kPearson);
  // Every cell touching the constant column shows "—" at any number of decimals and has shade
  // class -1, including its own diagonal cell.
  for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 2}, std::pair{2, 4}}) {
    EXPECT_EQ(m.Cell(i, j).gap, CorrelationGap::kConstant);
    EXPECT_EQ(CorrelationCellText(m.Cell(i, j), 4), "—");
    EXPECT_EQ(CorrelationCellText(m.Cell(i, j), 0), "—");
    EXPECT_EQ(CorrelationPText(m.Cell(i, j)), "—");
    EXPECT_EQ(CorrelationGapReason(m, i, j), "常数 的数值全部相同，无法计算相关系数");
    EXPECT_EQ(CorrelationCellShade(m.Cell(i, j)).verdict_class, -1);
  }
  EXPECT_EQ(CorrelationToolTip(m, 1, 2), "甲 与 常数\nn = 4\nr = —\n常数 的数值全部相同，无法计算相关系数");
  EXPECT_EQ(CorrelationGapReason(m, 1, 3), "");

  // r = -1: t "—", p 0.
  EXPECT_EQ(CorrelationCellText(m.Cell(1, 3), 3), "-1.000");
  EXPECT_EQ(CorrelationTText(m.Cell(1, 3)), "—");
  EXPECT_EQ(CorrelationPText(m.Cell(1, 3)), "0");
  EXPECT_EQ(CorrelationToolTip(m, 3, 1), "丙 与 甲\nn = 4\nr = -1\n完全相关 R＝1，负相关\nt = —\np = 0");
  EXPECT_EQ(CollinearityNotice(m), "甲 与 丙 高度共线 (r = -1.000)，多元分析的系数可能不稳定");
}

TEST(CorrelationMatrix, FewRows) {
  // Two rows: every coefficient is +-1 and there is no degree of freedom.
  const CorrelationMatrix two =
      BuildCorrelationMatrix(Table({{"X01", {1, 2}}, {"X02", {7, 3}}}), CorrelationMethod::kSpearman);
  // Two rows leave n−2 = 0 degrees of freedom: r is ±1, t and p are "—", yet the collinearity
  // notice is still given.
  EXPECT_EQ(two.Cell(1, 2).r, -1);
  EXPECT_EQ(CorrelationTText(two.Cell(1, 2)), "—");
  EXPECT_EQ(CorrelationPText(two.Cell(1, 2)), "—");
  EXPECT_EQ(CollinearityNotice(two), "X01 与 X02 高度共线 (r = -1.000)，多元分析的系数可能不稳定");
  // One row: no coefficient anywhere.
  const CorrelationMatrix one =
      BuildCorrelationMatrix(Table({{"X01", {1}}, {"X02", {7}}}), CorrelationMethod::kPearson);
  // With one row even the diagonal is kTooFewRows, and the notice is empty.
  EXPECT_EQ(one.Cell(1, 1).gap, CorrelationGap::kTooFewRows);
  EXPECT_EQ(CorrelationGapReason(one, 1, 2), "少于 2 行数据，无法计算相关系数");
  EXPECT_EQ(CollinearityNotice(one), "");
}

TEST(CorrelationMatrix, NoticeOnlyFromNinetyFive) {
  // r = 0.9: below the threshold, no notice.
  const CorrelationMatrix m =
      BuildCorrelationMatrix(Table({{"X01", {1, 2, 3, 4, 5}}, {"X02", {1, 2, 3, 5, 4}}}), CorrelationMethod::kPearson);
  EXPECT_EQ(CorrelationCellText(m.Cell(1, 2), 4), "0.9000");
  EXPECT_EQ(CollinearityNotice(m), "");
}

TEST(AlignedTable, PadsByDisplayWidth) {
  // 长名字 counts 6 columns, so 名 (2 columns) gets 4 spaces of padding, then a 2-space gap. The
  // second column is right-aligned to the 4 columns of -0.5, hence 3 more spaces before a. Each
  // row ends in CRLF.
  EXPECT_EQ(AlignedTable({{"名", "a", "bb"}, {"长名字", "-0.5", "—"}}),
            "名         a  bb\r\n长名字  -0.5  —\r\n");
}

}  // namespace
}  // namespace chengheng
