/*
 * Computes sums, extremes, the mean, standard deviations and coefficients of variation over
 * a(1..n), leaving index 0 unused. Each result builds on the one before it: MeanOf calls SumOf,
 * Deviation calls MeanOf and then SquaredDeviations, and Variation calls both MeanOf and
 * Deviation. Any fault in an inner step therefore comes out as NumericErrorValue. Fits checks the
 * index range before any element is read, either directly or through SumOf.
 */
#include "numeric/statistics.h"

#include <cmath>

#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// Indices 1..n must exist.
bool Fits(int n, std::span<const double> a) { return static_cast<std::size_t>(n) < a.size(); }

// Reads a[1..n] without a bounds check, so callers must already have passed Fits.
double SquaredDeviations(int n, std::span<const double> a, double mean) {
  double s = 0;
  for (int i = 1; i <= n; ++i) {
    const double d = a[static_cast<std::size_t>(i)] - mean;
    s += d * d;
  }
  return s;
}

double Deviation(int n, std::span<const double> a, bool sample) {
  if (n <= 0) return 0;
  if (!Fits(n, a)) return NumericErrorValue;
  const double mean = MeanOf(n, a);
  if (IsNumericError(mean)) return NumericErrorValue;
  // This test comes after the mean, so a faulty mean still reports an error. For the sample form
  // it also avoids dividing by n - 1 = 0.
  if (n == 1) return 0;
  const double s = SquaredDeviations(n, a, mean);
  // For example, for 2, 4, 6 the mean is 4 and s = 8. The sample form gives sqrt(8 / 2) = 2, and
  // the population form gives sqrt(8 / 3) ≈ 1.633.
  return FiniteOrError(std::sqrt(s / (sample ? n - 1 : n)));
}

double Variation(int n, std::span<const double> a, bool sample) {
  if (n <= 0) return 0;
  const double mean = MeanOf(n, a);
  // The zero mean is refused before the deviation is computed, because the final division uses it.
  if (IsNumericError(mean) || mean == 0) return NumericErrorValue;
  const double dev = Deviation(n, a, sample);
  if (IsNumericError(dev)) return NumericErrorValue;
  if (dev == 0) return 0;
  return FiniteOrError(dev / mean);
}

}  // namespace

double SumOf(int n, std::span<const double> a) {
  if (n <= 0) return 0;
  if (!Fits(n, a)) return NumericErrorValue;
  double s = 0;
  for (int i = 1; i <= n; ++i) s += a[static_cast<std::size_t>(i)];
  return FiniteOrError(s);
}

double MaxOf(int n, std::span<const double> a) {
  if (n <= 0) return 0;
  if (!Fits(n, a)) return NumericErrorValue;
  double m = a[1];
  for (int i = 2; i <= n; ++i) {
    // The test is !(m >= x) rather than m < x. When either side is NaN the comparison is false, so
    // x is taken. MinOf's m > x keeps m in that case instead.
    if (!(m >= a[static_cast<std::size_t>(i)])) m = a[static_cast<std::size_t>(i)];
  }
  return FiniteOrError(m);
}

double MinOf(int n, std::span<const double> a) {
  if (n <= 0) return 0;
  if (!Fits(n, a)) return NumericErrorValue;
  double m = a[1];
  for (int i = 2; i <= n; ++i) {
    if (m > a[static_cast<std::size_t>(i)]) m = a[static_cast<std::size_t>(i)];
  }
  return FiniteOrError(m);
}

double MeanOf(int n, std::span<const double> a) {
  if (n <= 0) return 0;
  const double s = SumOf(n, a);
  if (IsNumericError(s)) return NumericErrorValue;
  // The division happens only after the sum is known to be valid. n >= 1 here, so n is never 0.
  return FiniteOrError(s / n);
}

double SampleDeviation(int n, std::span<const double> a) { return Deviation(n, a, true); }
double PopulationDeviation(int n, std::span<const double> a) { return Deviation(n, a, false); }
double SampleVariation(int n, std::span<const double> a) { return Variation(n, a, true); }
double PopulationVariation(int n, std::span<const double> a) { return Variation(n, a, false); }

}  // namespace chengheng
