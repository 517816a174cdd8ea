#pragma once

#include <optional>
#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// Pearson's correlation coefficient of the pairs (x(i), y(i)), i = 1..n
// (element 0 ignored), in two passes: the means first, then
//   r = sum (x - mx)(y - my) / sqrt(sum (x - mx)^2 * sum (y - my)^2)
// over the centred values, sums in index order. The one-pass form
// sum xy - n mx my loses every digit when the values lie far from 0
// compared with their spread; the centred sums do not. r is kept within
// -1..1 (rounding may step just past it). Where the product of the two
// sums of squares overflows or underflows, their roots are taken apart.
// Nothing when n < 2, when x or y is constant (all its values equal, tested
// on the values themselves, since a centred sum of a constant column need
// not come out as 0) or when a sum is not finite.
std::optional<double> PearsonCorrelation(int n, std::span<const double> x, std::span<const double> y);

// True when a(1..n) holds one value only (also for n <= 1).
bool IsConstantColumn(int n, std::span<const double> a);

// The ranks of a(1..n), 1 for the smallest value up to n; equal values share
// the mean of the ranks they cover (values 5, 7, 7, 9 get 1, 2.5, 2.5, 4).
// Element 0 of the result is unused.
Vector AverageRanks(int n, std::span<const double> a);

// The significance test of a correlation coefficient r of n pairs:
//   t = r * sqrt((n - 2) / (1 - r^2))
// (1 - r^2 is formed as (1 - r)(1 + r), which keeps its digits for r near
// +-1) and the two-sided p = P(|T| >= |t|) for Student's T with n - 2
// degrees of freedom (Boost.Math). For Spearman's coefficient this p is the
// usual large-sample approximation.
// n <= 2 (no degree of freedom): neither t nor p. |r| = 1 after rounding to
// 12 decimals (the verdict's 完全相关): no t, and p = 0.
struct CorrelationTest {
  std::optional<double> t;
  std::optional<double> p;
};
CorrelationTest TestCorrelation(double r, int n);

}  // namespace chengheng
