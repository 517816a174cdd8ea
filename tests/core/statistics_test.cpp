/*
 * Checks the list statistics on lists read from index 1, with element 0 left out, first on a
 * worked list and then on edge cases. Counts of zero or below give 0. A count past the list's end,
 * a variation over a zero mean, and an overflow each give the value IsNumericError recognises. A
 * single value has deviation 0.
 */
#include "numeric/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

TEST(Statistics, TheWorkedList) {
  // Entries 1..8 sum to 40, with mean 5. Their squared deviations sum to 32, so the population
  // deviation is √(32/8) = 2, the sample one is √(32/7), and the population variation is 2/5 =
  // 0.4.
  const std::vector<double> a{0, 2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_EQ(SumOf(8, a), 40);
  EXPECT_EQ(MeanOf(8, a), 5);
  EXPECT_EQ(MaxOf(8, a), 9);
  EXPECT_EQ(MinOf(8, a), 2);
  EXPECT_EQ(PopulationDeviation(8, a), 2);
  EXPECT_EQ(SampleDeviation(8, a), std::sqrt(32.0 / 7));
  EXPECT_EQ(PopulationVariation(8, a), 0.4);
  EXPECT_EQ(SampleVariation(8, a), std::sqrt(32.0 / 7) / 5);
}

TEST(Statistics, EmptyAndDegenerateLists) {
  using Fn = double (*)(int, std::span<const double>);
  const Fn all[] = {SumOf, MaxOf, MinOf, MeanOf, SampleDeviation, PopulationDeviation,
                    SampleVariation, PopulationVariation};
  const std::vector<double> a{0, 1, 2};
  for (Fn f : all) {
    EXPECT_EQ(f(0, a), 0);
    EXPECT_EQ(f(-3, a), 0);
    EXPECT_TRUE(IsNumericError(f(5, a)));  // the list does not reach n
  }

  const std::vector<double> zero_mean{0, -1, 1};
  EXPECT_EQ(MeanOf(2, zero_mean), 0);
  EXPECT_TRUE(IsNumericError(SampleVariation(2, zero_mean)));
  EXPECT_TRUE(IsNumericError(PopulationVariation(2, zero_mean)));

  const std::vector<double> same{0, 3, 3, 3};
  EXPECT_EQ(SampleVariation(3, same), 0);
  EXPECT_EQ(PopulationVariation(3, same), 0);

  const std::vector<double> one{0, 4};
  EXPECT_EQ(SampleDeviation(1, one), 0);
  EXPECT_EQ(PopulationDeviation(1, one), 0);
  EXPECT_EQ(SampleVariation(1, one), 0);
  const std::vector<double> one_zero{0, 0};
  // A single 0 has mean 0, so its variation is an error, whereas a single 4 gives 0.
  EXPECT_TRUE(IsNumericError(SampleVariation(1, one_zero)));
}

TEST(Statistics, OverflowGivesTheErrorValue) {
  const std::vector<double> big{0, 1E+308, 1E+308, 1E+308};
  EXPECT_TRUE(IsNumericError(SumOf(3, big)));
  EXPECT_TRUE(IsNumericError(MeanOf(3, big)));
  EXPECT_TRUE(IsNumericError(SampleDeviation(3, big)));
  EXPECT_EQ(MaxOf(3, big), 1E+308);
  const std::vector<double> spread{0, -1E+200, 1E+200};
  // The mean is 0, yet each square of 1e200 exceeds the double range.
  EXPECT_TRUE(IsNumericError(PopulationDeviation(2, spread)));  // the squares overflow
}

}  // namespace
}  // namespace chengheng
