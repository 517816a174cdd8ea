#pragma once

#include <span>

namespace chengheng {

// R, S and T of a fit, each rounded to 10 decimals. A failed fit has R = -2,
// S = 0, T = 0.
struct FitQuality {
  double R = 0;
  double S = 0;
  double T = 0;
};

struct RSResult {
  bool ok = false;
  double R = -2;
  double S = 0;
};

// R = sqrt(1 - SSE/SST) (never negative) and S = sqrt(SSE / d), d = n - m - 1
// raised to 1, from observed y(1..n) and fitted yfit(1..n) with m regressors.
// When all Y are equal (SST within +-1E-300), R^2 = 1 - SSE if SSE < 1, else
// 0. Failure (no points, a failed mean, a floating-point fault): ok false,
// R = -2, S = 0.
RSResult ComputeRS(int n, std::span<const double> y, std::span<const double> yfit, int m);

// What every R of the same observed y(1..n) shares: mean = MeanOf(n, y)
// (NumericErrorValue when it failed) and sst = the sum of (Y - mean)^2 in
// index order. ok false when the mean failed or the sum faulted.
struct ObservedSpread {
  bool ok = false;
  double mean = 0;
  double sst = 0;
};
ObservedSpread ComputeObservedSpread(int n, std::span<const double> y);

// ComputeRS with the spread of y already computed by ComputeObservedSpread.
RSResult ComputeRS(int n, std::span<const double> y, std::span<const double> yfit, int m,
                   const ObservedSpread& spread);

// The k of the band as ComputeT uses it: |k| capped at 100.
double BandFraction(double k);

// The share of points whose Y lies within k (a fraction, |k| capped at 100)
// of the fitted value, rounded to 10 decimals. Where the fitted value is 0
// the band half-width is |(largest fit - smallest fit) * k / 2|. 0 for no
// points or after a fault.
double ComputeT(int n, std::span<const double> y, std::span<const double> yfit, double k);

// What the check of a fit (fit_check.h) needs to know of the fitted values
// besides R, S and T: the sum of squared residuals as summed, and how near
// the points come to the edges of their bands.
struct FitMargins {
  bool valid = false;          // every step was finite
  double sse = 0;              // Σ(Y − fit)² in index order
  double min_edge = 0;         // the least distance of a Y from an edge of its band
  double min_abs_fit = 0;      // the least and largest |fit|
  double max_abs_fit = 0;
};

// R and S (ComputeRS with the spread) and T (ComputeT) of the same fitted
// values, in one pass over the points where no fitted value is 0. margins,
// when given, receives the margins of the same pass.
FitQuality RateFit(int n, std::span<const double> y, std::span<const double> yfit, int m, double k,
                   const ObservedSpread& spread, FitMargins* margins = nullptr);

// The figures of the horizontal line Y = A (A the mean): R = 0.7 when the
// values vary and 1 when they are all equal, S = sqrt(SST / (n - 1)), T by the
// band around the mean. Failure: ok false with R = -2, S = 0, T = 0, and A
// the mean when it was computed before the fault (0 when the sum overflowed).
struct HorizontalLineFigures {
  bool ok = false;
  double A = 0;
  FitQuality quality{-2, 0, 0};
};
HorizontalLineFigures ComputeHorizontalLine(int n, std::span<const double> y, double k);

}  // namespace chengheng
