/*
 * Builds the correlation matrix of a workspace's valid columns and renders it as cell texts,
 * tooltips, shades, grids and a full report. BuildCorrelationMatrix copies each column, or its
 * average ranks for Spearman, into a 1-based vector and marks the constant ones. It fills only the
 * upper triangle and mirrors each cell, so readers may ask in either order. Every formatter checks
 * a cell's gap first and shows "—" in place of figures when there is one. The report joins the
 * coefficient grid, the collinearity notice, an optional p grid and the distinct gap reasons.
 */
#include "reports/correlation_matrix.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "reports/statistics_table.h"

namespace chengheng {
namespace {

constexpr const char* kNone = "—";

// What the coefficient is computed from: the values, or their ranks.
Vector ColumnData(const Workspace& ws, int c, CorrelationMethod method) {
  // Index 0 stays 0 and is ignored, in keeping with the 1-based lists used by the numeric helpers.
  Vector a(static_cast<std::size_t>(ws.RowCount) + 1, 0.0);
  for (int r = 1; r <= ws.RowCount; ++r) a[static_cast<std::size_t>(r)] = ws.ValueMatrix(r, c);
  // For Spearman the ranks replace the values, and the same Pearson coefficient is applied to
  // them.
  return method == CorrelationMethod::kSpearman ? AverageRanks(ws.RowCount, a) : a;
}

std::string Figure(double v) { return FormatByPattern(v, "0.0000"); }

// A grid of the matrix's shape: the corner text, the names along row 0 and
// column 0, and cell(i, j) inside.
TextGrid NamedGrid(const CorrelationMatrix& m, const std::string& corner,
                   const std::function<std::string(int, int)>& cell) {
  const auto size = static_cast<std::size_t>(m.columns) + 1;
  TextGrid grid(size, std::vector<std::string>(size));
  grid[0][0] = corner;
  for (int i = 1; i <= m.columns; ++i) {
    const auto row = static_cast<std::size_t>(i);
    // Each name appears both along the top row and down the left column.
    grid[0][row] = grid[row][0] = m.names[row];
    for (int j = 1; j <= m.columns; ++j) grid[row][static_cast<std::size_t>(j)] = cell(i, j);
  }
  return grid;
}

// For example, n = 10 gives 8 degrees of freedom, and n = 2 gives 0.
int DegreesOfFreedom(const CorrelationMatrix& m) { return m.n > 2 ? m.n - 2 : 0; }

}  // namespace

const std::array<std::string, 2>& CorrelationMethodNames() {
  static const std::array<std::string, 2> names{"Pearson 相关系数", "Spearman 秩相关系数"};
  return names;
}

CorrelationMatrix BuildCorrelationMatrix(const Workspace& ws, CorrelationMethod method) {
  CorrelationMatrix m;
  m.method = method;
  m.n = ws.RowCount;
  m.columns = ws.ValidColumnCount;
  m.names.assign(static_cast<std::size_t>(m.columns) + 1, std::string());
  m.constant.assign(static_cast<std::size_t>(m.columns) + 1, false);
  // Row 0 and column 0 of this square are never filled and keep default cells.
  m.cells.assign(m.Index(m.columns + 1, 0), CorrelationCell{});  // (columns + 1)^2 cells
  std::vector<Vector> data(static_cast<std::size_t>(m.columns) + 1);
  for (int c = 1; c <= m.columns; ++c) {
    m.names[static_cast<std::size_t>(c)] = TrimBlanks(ws.ColumnNames[static_cast<std::size_t>(c)]);
    data[static_cast<std::size_t>(c)] = ColumnData(ws, c, method);
    // Constancy is tested on the data actually used, which for Spearman means the ranks.
    m.constant[static_cast<std::size_t>(c)] = IsConstantColumn(m.n, data[static_cast<std::size_t>(c)]);
  }
  for (int i = 1; i <= m.columns; ++i) {
    // Starting j at i computes each unordered pair once, the diagonal included.
    for (int j = i; j <= m.columns; ++j) {
      CorrelationCell cell;
      // The order of these tests decides which gap is recorded. Too few rows comes before a
      // constant column, and both come before the diagonal, so a constant column's diagonal is a
      // gap rather than 1.
      if (m.n < 2) {
        cell.gap = CorrelationGap::kTooFewRows;
      } else if (m.constant[static_cast<std::size_t>(i)] || m.constant[static_cast<std::size_t>(j)]) {
        cell.gap = CorrelationGap::kConstant;
      } else if (i == j) {
        // The diagonal gets r = 1 without a test, so its test stays empty and its t and p show
        // "—".
        cell.r = 1;
      } else if (const auto r = PearsonCorrelation(m.n, data[static_cast<std::size_t>(i)],
                                                   data[static_cast<std::size_t>(j)])) {
        cell.r = *r;
        cell.test = TestCorrelation(*r, m.n);
      } else {
        // An empty result from PearsonCorrelation is recorded as an overflow.
        cell.gap = CorrelationGap::kOverflow;
      }
      m.cells[m.Index(i, j)] = cell;
      m.cells[m.Index(j, i)] = cell;
    }
  }
  return m;
}

std::string CorrelationCellText(const CorrelationCell& cell, int k) {
  return cell.gap == CorrelationGap::kNone ? StatisticsCellText(cell.r, k) : kNone;
}

std::string CorrelationTText(const CorrelationCell& cell) {
  // A cell with no t, such as a diagonal cell, also shows "—".
  return cell.gap == CorrelationGap::kNone && cell.test.t ? Figure(*cell.test.t) : kNone;
}

std::string CorrelationPText(const CorrelationCell& cell) {
  if (cell.gap != CorrelationGap::kNone || !cell.test.p) return kNone;
  const double p = *cell.test.p;
  // An exact 0 is written as "0". Values below 0.0001 use the E form, for example 2.31E-008.
  if (p == 0) return "0";
  return p < 0.0001 ? FormatByPattern(p, "0.00E+000") : Figure(p);
}

TextGrid CorrelationTextGrid(const CorrelationMatrix& m, int k) {
  const bool spearman = m.method == CorrelationMethod::kSpearman;
  return NamedGrid(m, spearman ? "（秩相关系数）" : "（相关系数）",
                   [&](int i, int j) { return CorrelationCellText(m.Cell(i, j), k); });
}

TextGrid CorrelationPGrid(const CorrelationMatrix& m) {
  // The diagonal always shows "—", whatever its cell holds.
  return NamedGrid(m, "（p 值）",
                   [&](int i, int j) { return i == j ? std::string(kNone) : CorrelationPText(m.Cell(i, j)); });
}

std::string CorrelationGapReason(const CorrelationMatrix& m, int i, int j) {
  switch (m.Cell(i, j).gap) {
    case CorrelationGap::kNone:
      return {};
    case CorrelationGap::kTooFewRows:
      return "少于 2 行数据，无法计算相关系数";
    case CorrelationGap::kConstant: {
      // When both columns are constant, the reason names column i.
      const int c = m.constant[static_cast<std::size_t>(i)] ? i : j;
      return m.names[static_cast<std::size_t>(c)] + " 的数值全部相同，无法计算相关系数";
    }
    case CorrelationGap::kOverflow:
      return "数值过大，计算溢出，无法计算相关系数";
  }
  return {};
}

std::string CorrelationToolTip(const CorrelationMatrix& m, int i, int j) {
  const CorrelationCell& cell = m.Cell(i, j);
  std::string tip = m.names[static_cast<std::size_t>(i)] + " 与 " + m.names[static_cast<std::size_t>(j)] + "\n";
  tip += "n = " + GeneralText(m.n) + "\n";
  // For a gap the tooltip ends with the reason and shows no verdict, t or p.
  if (cell.gap != CorrelationGap::kNone) return tip + "r = " + kNone + "\n" + CorrelationGapReason(m, i, j);
  tip += "r = " + GeneralText(cell.r) + "\n";
  // A diagonal cell ends after r, without a verdict or a test.
  if (i == j) return tip + "同一列";
  tip += CorrelationVerdict(std::fabs(cell.r));
  // The sign is added only when the verdict class of |r| is above 0.
  if (CorrelationVerdictClass(std::fabs(cell.r)) > 0) tip += cell.r < 0 ? "，负相关" : "，正相关";
  tip += "\nt = " + CorrelationTText(cell) + "\np = " + CorrelationPText(cell);
  if (m.method == CorrelationMethod::kSpearman) tip += "\n秩相关的 p 值按 t 分布近似计算";
  return tip;
}

CorrelationShade CorrelationCellShade(const CorrelationCell& cell) {
  // A gap keeps the default class of -1.
  if (cell.gap != CorrelationGap::kNone) return {};
  return {CorrelationVerdictClass(std::fabs(cell.r)), cell.r < 0};
}

std::string CollinearityNotice(const CorrelationMatrix& m) {
  // |r| rounded as the verdict rounds it, so that coefficients that differ
  // only by rounding count as equal and the first pair in row order wins.
  const auto strength = [&](int i, int j) { return RoundHalfEven(std::fabs(m.Cell(i, j).r), 12); };
  // best_i = 0 means no pair has been found yet, since columns start at 1.
  int best_i = 0;
  int best_j = 0;
  for (int i = 1; i <= m.columns; ++i) {
    for (int j = i + 1; j <= m.columns; ++j) {
      if (m.Cell(i, j).gap != CorrelationGap::kNone) continue;
      // The strict > keeps the earlier pair on a tie.
      if (best_i == 0 || strength(i, j) > strength(best_i, best_j)) {
        best_i = i;
        best_j = j;
      }
    }
  }
  // For example, r = -0.987 has strength 0.987 and produces the notice, which prints r itself with
  // its sign.
  if (best_i == 0 || strength(best_i, best_j) < 0.95) return {};
  return m.names[static_cast<std::size_t>(best_i)] + " 与 " + m.names[static_cast<std::size_t>(best_j)] +
         " 高度共线 (r = " + FormatByPattern(m.Cell(best_i, best_j).r, "0.000") + ")，多元分析的系数可能不稳定";
}

std::string CorrelationMatrixReport(const CorrelationMatrix& m, int k, bool with_p) {
  const bool spearman = m.method == CorrelationMethod::kSpearman;
  std::string text = CorrelationMethodNames()[spearman ? 1 : 0] + "（n = " + GeneralText(m.n) + "）" + std::string(kCrLf);
  text += AlignedTable(CorrelationTextGrid(m, k));
  if (const std::string notice = CollinearityNotice(m); !notice.empty()) {
    text += std::string(kCrLf) + notice + std::string(kCrLf);
  }
  if (with_p) {
    text += std::string(kCrLf) + "p 值（双侧，" + (spearman ? "t 分布近似" : "t 分布") + "，自由度 " +
            GeneralText(DegreesOfFreedom(m)) + "）" + std::string(kCrLf);
    text += AlignedTable(CorrelationPGrid(m));
  }
  // Reasons are collected in row order over the upper triangle and the diagonal, with duplicate
  // texts dropped. A constant column paired with several others is named in each reason, but it
  // yields a single line.
  std::vector<std::string> reasons;
  for (int i = 1; i <= m.columns; ++i) {
    for (int j = i; j <= m.columns; ++j) {
      const std::string reason = CorrelationGapReason(m, i, j);
      if (!reason.empty() && std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
        reasons.push_back(reason);
      }
    }
  }
  // The blank line is written only when at least one reason follows.
  if (!reasons.empty()) text += kCrLf;
  for (const std::string& reason : reasons) text += std::string(kNone) + "：" + reason + std::string(kCrLf);
  return text;
}

}  // namespace chengheng
