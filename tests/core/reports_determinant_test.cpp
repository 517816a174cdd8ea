/*
 * Tests the one-line report for the determinant of the workspace's top-left n×n block. It covers
 * full texts for small and diagonal blocks, an overflowing block, the order prefix for every order
 * from 2 to 9 and the empty prefix at 10, and a check that on the demonstration table the
 * workspace determinant equals plain expansion for each order.
 */
#include "reports/determinant_message.h"

#include <gtest/gtest.h>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "linalg/determinant.h"
#include "numeric/number_text.h"

namespace chengheng {
namespace {

// Writes the rows into ValueMatrix from cell (1,1), one row per inner list. Indices are 1-based,
// and cells outside the block are left untouched.
void SetBlock(Workspace& ws, std::initializer_list<std::initializer_list<double>> rows) {
  int r = 1;
  for (const auto& row : rows) {
    int c = 1;
    for (double v : row) ws.ValueMatrix(r, c++) = v;
    ++r;
  }
}

TEST(DeterminantMessage, WholeTexts) {
  Workspace ws;
  SetBlock(ws, {{1, 1, 1}, {1, 2, 3}, {1, 10, 100}});
  // For the 3×3 block: 1*(200-30) - 1*(100-3) + 1*(10-2) = 170 - 97 + 8 = 81. The 2×2 corner is
  // 1*2 - 1*1 = 1.
  EXPECT_EQ(DeterminantMessage(ws, 3), "左上角的 [三阶行列式] 的值 ==  81");
  EXPECT_EQ(DeterminantMessage(ws, 2), "左上角的 [二阶行列式] 的值 ==  1");

  Workspace diagonal;
  for (int i = 1; i <= 9; ++i) diagonal.ValueMatrix(i, i) = i;
  // The diagonal holds 1..9, so order 7 gives 7! = 5040 and order 9 gives 9! = 362880.
  EXPECT_EQ(DeterminantMessage(diagonal, 7), "左上角的 [七阶行列式] 的值 ==  5040");
  EXPECT_EQ(DeterminantMessage(diagonal, 9), "左上角的 [九阶行列式] 的值 ==  362880");

  Workspace huge;
  SetBlock(huge, {{1E+200, 1E+200}, {1E+200, 3E+200}});
  // 1E+200*3E+200 overflows, so the text shows the overflow figure instead of 2E+400.
  EXPECT_EQ(DeterminantMessage(huge, 2), "左上角的 [二阶行列式] 的值 ==  1.79769313486231E+308");

  const char* const words = "二三四五六七八九";
  for (int n = 2; n <= 9; ++n) {
    // Each numeral in `words` takes 3 bytes in UTF-8, so order n starts at byte 3*(n-2). For
    // example, n = 4 takes the third numeral.
    const std::string want = std::string("左上角的 [") + std::string(words + 3 * (n - 2), 3) + "阶行列式] 的值 ==  ";
    EXPECT_EQ(DeterminantMessagePrefix(n), want) << n;
  }
  EXPECT_EQ(DeterminantMessagePrefix(10), "");
}

TEST(DeterminantMessage, DemonstrationTableUsesTheTopLeftBlock) {
  CellTable grid(2000, 26);
  FillDemonstrationTable(grid);
  Workspace ws;
  ReadGrid(grid, true, ws);
  ASSERT_GE(ws.ValidColumnCount, 9);
  // 0.2*52.993 - 41.988*1.4, rows 1..2 x value columns 1..2.
  EXPECT_EQ(DeterminantMessage(ws, 2), "左上角的 [二阶行列式] 的值 ==  " + GeneralText(0.2 * 52.993 - 41.988 * 1.4));
  // Exact equality is required for every order from 2 to 9, not just closeness.
  for (int n = 2; n <= 9; ++n) {
    EXPECT_EQ(WorkspaceDeterminant(ws, n), DeterminantByExpansion(n, ws.ValueMatrix)) << n;
  }
}

}  // namespace
}  // namespace chengheng
