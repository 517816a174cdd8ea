#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "numeric/correlation.h"
#include "reports/report_common.h"

namespace chengheng {

// The correlation matrix of the valid columns of a workspace, behind the
// main window's 多元线性相关矩阵 and chengheng-cli matrix: every valid column
// holds a value in each of the RowCount rows, so every pair has n = RowCount
// points.

enum class CorrelationMethod { kPearson, kSpearman };

// The method list, in the order of CorrelationMethod:
// "Pearson 相关系数", "Spearman 秩相关系数".
const std::array<std::string, 2>& CorrelationMethodNames();

// Why a pair has no coefficient: fewer than 2 rows, a constant column, or
// sums that overflow.
enum class CorrelationGap { kNone, kTooFewRows, kConstant, kOverflow };

struct CorrelationCell {
  CorrelationGap gap = CorrelationGap::kNone;
  double r = 0;
  CorrelationTest test;  // empty on the diagonal and for a gap
};

struct CorrelationMatrix {
  CorrelationMethod method = CorrelationMethod::kPearson;
  int n = 0;
  int columns = 0;                 // the valid columns
  std::vector<std::string> names;  // 1..columns, blanks trimmed
  std::vector<bool> constant;      // 1..columns
  std::vector<CorrelationCell> cells;

  // The pair of columns i and j (1..columns); symmetric.
  const CorrelationCell& Cell(int i, int j) const { return cells[Index(i, j)]; }
  std::size_t Index(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns + 1) + static_cast<std::size_t>(j);
  }
};

// The matrix of the valid columns over rows 1..RowCount. Pearson: the
// coefficient of the values (PearsonCorrelation); Spearman: Pearson's
// coefficient of the average ranks of each column (AverageRanks). The
// diagonal is 1 (no test) unless the column is constant. Each pair off the
// diagonal carries TestCorrelation(r, n).
CorrelationMatrix BuildCorrelationMatrix(const Workspace& ws, CorrelationMethod method);

// What a cell shows, with k decimals as in the statistics window
// (StatisticsCellText: k = 0 writes every digit): r, or "—" for a gap.
std::string CorrelationCellText(const CorrelationCell& cell, int k);

// The significance figures: t to four decimals; p to four decimals, or in
// the form 2.31E-008 below 0.0001, and 0 for |r| = 1; "—" where there is no
// figure.
std::string CorrelationTText(const CorrelationCell& cell);
std::string CorrelationPText(const CorrelationCell& cell);

// The matrix as a grid of texts, rows and columns 0..columns: row 0 and
// column 0 hold the column names, the corner "（相关系数）" (Pearson) or
// "（秩相关系数）" (Spearman), and cell (i, j) CorrelationCellText. The p
// grid has the corner "（p 值）", CorrelationPText off the diagonal and "—"
// on it.
TextGrid CorrelationTextGrid(const CorrelationMatrix& m, int k);
TextGrid CorrelationPGrid(const CorrelationMatrix& m);

// The cell's tooltip, lines separated by LF: the two names, n, r (every
// digit), the verdict of |r| by CorrelationVerdict with the sign beside it
// ("，正相关" / "，负相关"), t and p; for Spearman a line saying that p comes
// from the t approximation. A gap shows r = — and the reason instead.
std::string CorrelationToolTip(const CorrelationMatrix& m, int i, int j);

// Why cell (i, j) has no coefficient ("第五列 的数值全部相同，无法计算相关系数"),
// empty when it has one.
std::string CorrelationGapReason(const CorrelationMatrix& m, int i, int j);

// The tint of a cell: the verdict class of |r| (CorrelationVerdictClass,
// 0..5) and whether r is negative; class -1 for a gap.
struct CorrelationShade {
  int verdict_class = -1;
  bool negative = false;
};
CorrelationShade CorrelationCellShade(const CorrelationCell& cell);

// The pair of distinct columns with the largest |r| (the first such pair in
// row order), when |r| >= 0.95: "X03 与 X05 高度共线 (r = 0.987)，多元分析的
// 系数可能不稳定" with the columns' names and r to three decimals; empty
// otherwise.
std::string CollinearityNotice(const CorrelationMatrix& m);

// The report of chengheng-cli matrix, lines ended by CR LF: a title line
// with the method and n, the matrix aligned by display width (names on the
// left and on top, figures right-aligned), the collinearity notice, and with
// with_p the p grid under a title naming the test and its degrees of
// freedom; last, the reason of each kind of "—" in the tables.
std::string CorrelationMatrixReport(const CorrelationMatrix& m, int k, bool with_p);

}  // namespace chengheng
