/*
 * Builds the text of the statistics table: fixed item labels for column A and, for each valid
 * workspace column, a StatisticsColumn holding its name, its count and ten figures written for k
 * decimals. StatisticsTable copies each column's values into one reused 1-based buffer and hands
 * it to StatisticsColumnTexts, which computes the figures and formats each one through
 * StatisticsCellText.
 */
#include "reports/statistics_table.h"

#include <cmath>

#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/statistics.h"

namespace chengheng {

const StatisticsColumn& StatisticsItemLabels() {
  static const StatisticsColumn labels{
      "",
      "（统计项目）",
      " 频 数 (N)",
      "最大值 (Max)",
      "最小值 (Min)",
      "平均值 (Avg)",
      "合计值 (Sum)",
      "样本方差 (V)",
      "样本均方差 (δ)",
      "样本变异系数(C)",
      "总体方差 (V)",
      "总体均方差 (δ)",
      "总体变异系数(C)",
  };
  return labels;
}

const std::array<std::string, 3>& StatisticsPlaceholderNames() {
  static const std::array<std::string, 3> names{"第一列", "第二列", "第三列"};
  return names;
}

const std::array<std::string, 10>& StatisticsDecimalsEntries() {
  static const std::array<std::string, 10> entries{"1 位小数", "2 位小数", "3 位小数", "4 位小数", "5 位小数",
                                                   "6 位小数", "7 位小数", "8 位小数", "9 位小数", "最大位数"};
  return entries;
}

// Entries 0..8 give 1..9 decimals, so entry 3 gives 4. Entry 9, and any index outside 0..8, gives
// 0, which selects the general conversion.
int StatisticsDecimalsOfEntry(int index) { return index >= 0 && index <= 8 ? index + 1 : 0; }

// With k = 3 this gives "0.000". A k of zero or below gives "0", which StatisticsCellText never
// uses, because it writes those values by GeneralText.
std::string StatisticsPattern(int k) {
  if (k <= 0) return "0";
  return "0." + std::string(static_cast<std::size_t>(k), '0');
}

std::string StatisticsCellText(double v, int k) {
  return k <= 0 ? GeneralText(v) : FormatByPattern(v, StatisticsPattern(k));
}

double SquaredDeviation(double deviation) {
  if (IsNumericError(deviation)) return NumericErrorValue;
  return FiniteOrError(deviation * deviation);
}

StatisticsColumn StatisticsColumnTexts(const std::string& name, int n, std::span<const double> a, int k) {
  // Each deviation is computed once and used twice: for its own row, and squared for the variance
  // row above it.
  const double sample_dev = SampleDeviation(n, a);
  const double population_dev = PopulationDeviation(n, a);
  const double values[] = {
      MaxOf(n, a),
      MinOf(n, a),
      MeanOf(n, a),
      SumOf(n, a),
      SquaredDeviation(sample_dev),
      sample_dev,
      SampleVariation(n, a),
      SquaredDeviation(population_dev),
      population_dev,
      PopulationVariation(n, a),
  };
  StatisticsColumn col;
  col[1] = name;
  col[2] = GeneralText(n);
  // Rows 3..12 take values[0..9] in order: row 3 is the maximum and row 12 the population
  // coefficient of variation. Slot 0 stays empty.
  for (int r = 3; r <= kStatisticsRows; ++r) {
    col[static_cast<std::size_t>(r)] = StatisticsCellText(values[r - 3], k);
  }
  return col;
}

std::vector<StatisticsColumn> StatisticsTable(const Workspace& ws, int k) {
  std::vector<StatisticsColumn> table(static_cast<std::size_t>(ws.ValidColumnCount) + 1);
  const int n = ws.RowCount;
  // One buffer serves every column. Slot 0 stays 0, and rows 1..n are overwritten for each column
  // before it is read.
  Vector a(static_cast<std::size_t>(n) + 1, 0.0);
  for (int c = 1; c <= ws.ValidColumnCount; ++c) {
    for (int r = 1; r <= n; ++r) a[static_cast<std::size_t>(r)] = ws.ValueMatrix(r, c);
    table[static_cast<std::size_t>(c)] = StatisticsColumnTexts(ws.ColumnNames[static_cast<std::size_t>(c)], n, a, k);
  }
  return table;
}

}  // namespace chengheng
