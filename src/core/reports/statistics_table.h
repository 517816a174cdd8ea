#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "data/workspace.h"

namespace chengheng {

// The statistics table: column A holds the item labels, columns B.. one
// valid column of the workspace each, rows 1..12.

inline constexpr int kStatisticsRows = 12;

// Cells of one table column, rows 1..12 (slot 0 unused).
using StatisticsColumn = std::array<std::string, kStatisticsRows + 1>;

// Column A: "（统计项目）", " 频 数 (N)", "最大值 (Max)", ..., "总体变异系数(C)".
const StatisticsColumn& StatisticsItemLabels();

// The placeholders of B1, C1, D1 before the first computation.
const std::array<std::string, 3>& StatisticsPlaceholderNames();

// The decimals list: "1 位小数" .. "9 位小数", "最大位数" (index 0..9), and
// the k of each entry: its leading number, 0 for "最大位数".
const std::array<std::string, 10>& StatisticsDecimalsEntries();
int StatisticsDecimalsOfEntry(int index);
inline constexpr int kStatisticsDefaultEntry = 3;  // "4 位小数"

// The number pattern for k decimals: "0" for k = 0 (values then written by
// the general conversion), "0." + k zeros for k = 1..9.
std::string StatisticsPattern(int k);

// A value as the table writes it: GeneralText for k = 0, FormatByPattern
// with StatisticsPattern(k) otherwise.
std::string StatisticsCellText(double v, int k);

// The square of a deviation for the variance rows. A deviation that is
// NumericErrorValue, or a square that overflows, gives NumericErrorValue, so
// those cells show that figure in the chosen pattern like every other failed
// cell of the table (never "inf").
double SquaredDeviation(double deviation);

// Rows 1..12 of one column: the name, the count n by the general conversion,
// then maximum, minimum, mean, sum, sample variance, sample deviation,
// sample coefficient of variation, population variance, population
// deviation, population coefficient of variation, written for k decimals.
// a holds the values 1..n.
StatisticsColumn StatisticsColumnTexts(const std::string& name, int n, std::span<const double> a, int k);

// The columns for the valid columns 1..ValidColumnCount over rows
// 1..RowCount (slot 0 unused).
std::vector<StatisticsColumn> StatisticsTable(const Workspace& ws, int k);

}  // namespace chengheng
