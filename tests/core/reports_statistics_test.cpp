/*
 * Tests the statistics table: one column of texts per valid workspace column plus an unused slot
 * 0. It checks the cell patterns and rounding for each decimal count, the mean-zero and single-row
 * columns, and how an overflowing deviation carries the error figure into the variance rows. A
 * decimal count of 0 means printing all digits.
 */
#include "reports/statistics_table.h"

#include <gtest/gtest.h>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

TEST(StatisticsTable, DemonstrationTableWithFourDecimalsAndAllDigits) {
  CellTable grid(2000, 26);
  FillDemonstrationTable(grid);
  Workspace ws;
  ReadGrid(grid, true, ws);
  const auto four = StatisticsTable(ws, 4);
  ASSERT_EQ(four.size(), static_cast<std::size_t>(ws.ValidColumnCount) + 1);
  // Slot 0 is empty, then come the name and the count. The sum 49.6 over 10 rows gives the mean
  // 4.96. The sample variance 10.4782 times 9/10 gives the population 9.4304. Each deviation
  // divided by 4.96 gives 0.6526 and 0.6191.
  const StatisticsColumn want_first{"",       "第一列", "10",     "9.9000", "0.2000", "4.9600", "49.6000",
                                    "10.4782", "3.2370", "0.6526", "9.4304", "3.0709", "0.6191"};
  EXPECT_EQ(four[1], want_first);

  const auto all = StatisticsTable(ws, 0);
  EXPECT_EQ(all[1][2], "10");
  EXPECT_EQ(all[1][5], "4.96");
  EXPECT_EQ(all[3][4], "-9.42");
  EXPECT_EQ(all[1][10], "9.4304");  // population variance 3.0709^2 comes out exact here
  // With decimals 0, up to 15 significant digits are printed.
  EXPECT_EQ(all[1][11], "3.07089563482708");
}

TEST(StatisticsTable, PatternsByDecimals) {
  EXPECT_EQ(StatisticsPattern(0), "0");
  EXPECT_EQ(StatisticsPattern(1), "0.0");
  EXPECT_EQ(StatisticsPattern(9), "0.000000000");
  EXPECT_EQ(StatisticsCellText(1.0 / 3, 0), "0.333333333333333");
  EXPECT_EQ(StatisticsCellText(2.5, 1), "2.5");
  // 2.25 rounds to 2.3, half away from zero.
  EXPECT_EQ(StatisticsCellText(2.25, 1), "2.3");  // half away from zero
  EXPECT_EQ(StatisticsCellText(-0.125, 9), "-0.125000000");
  EXPECT_EQ(StatisticsDecimalsOfEntry(kStatisticsDefaultEntry), 4);
  EXPECT_EQ(StatisticsDecimalsEntries()[kStatisticsDefaultEntry], "4 位小数");
  // Entry 9 maps to 0 decimals, the all-digits setting.
  EXPECT_EQ(StatisticsDecimalsOfEntry(9), 0);  // 最大位数
}

TEST(StatisticsTable, EdgeColumns) {
  // Mean 0: both coefficients of variation show the error figure.
  const Vector zero_mean{0, -1, 1};
  // The mean is 0, so the two rows that divide by it show the error figure.
  const auto a = StatisticsColumnTexts("甲", 2, zero_mean, 0);
  EXPECT_EQ(a[9], "1.79769313486231E+308");
  EXPECT_EQ(a[12], "1.79769313486231E+308");
  const auto a4 = StatisticsColumnTexts("甲", 2, zero_mean, 4);
  EXPECT_EQ(a4[9], FormatByPattern(NumericErrorValue, "0.0000"));
  // With 4 decimals the error figure is written out in full fixed-point digits, followed by .0000.
  EXPECT_TRUE(a4[9].starts_with("17976931348623100")) << a4[9];
  EXPECT_TRUE(a4[9].ends_with(".0000")) << a4[9];

  // One row: count 1, every deviation and variance 0.
  const Vector one{0, 7.5};
  // With one row, the deviations and variances are 0.
  const StatisticsColumn want_one{"", "乙", "1", "7.50", "7.50", "7.50", "7.50", "0.00", "0.00", "0.00", "0.00",
                                  "0.00", "0.00"};
  EXPECT_EQ(StatisticsColumnTexts("乙", 1, one, 2), want_one);
}

TEST(StatisticsTable, FailedDeviationGivesTheErrorFigureInTheVarianceRows) {
  // The squares inside the deviations overflow, so the deviations are the
  // error figure; squaring that must not give infinity.
  const Vector big{0, 1E+200, -1E+200};
  // Both all-digits and 3-decimal output must give the same error text as the error figure itself.
  for (int k : {0, 3}) {
    const auto col = StatisticsColumnTexts("丙", 2, big, k);
    const std::string error_text = StatisticsCellText(NumericErrorValue, k);
    for (int row : {7, 8, 10, 11}) EXPECT_EQ(col[static_cast<std::size_t>(row)], error_text) << k << " " << row;
    EXPECT_EQ(col[5], StatisticsCellText(0, k));  // the mean is fine
  }
  EXPECT_TRUE(IsNumericError(SquaredDeviation(NumericErrorValue)));
  // 1E+160 squared is 1E+320, which overflows, so it is flagged like the error figure, while 3
  // squares normally to 9.
  EXPECT_TRUE(IsNumericError(SquaredDeviation(1E+160)));
  EXPECT_EQ(SquaredDeviation(3), 9);
}

}  // namespace
}  // namespace chengheng
