/*
 * Computes the R, S and T figures of fits from observed and fitted values held in 1-based spans
 * (slot 0 unused), rounding each to 10 decimals with RoundHalfEven. Each arithmetic step passes
 * through a FaultTracker, and a recorded fault turns the result into the failure figures.
 * ComputeObservedSpread computes once the mean and SST that every R of the same y needs, and
 * ComputeRS and RateFit take it from there. RateFit reproduces ComputeRS and ComputeT in one pass
 * and can report margins for the fit check; ComputeHorizontalLine gives the figures of the
 * constant line on its own.
 */
#include "fitting/fit_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitting/fault_tracker.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/statistics.h"

namespace chengheng {
namespace {

// True when index n is a valid slot: a span of size 6 holds points 1..5, so n = 5 passes and n = 6
// fails.
bool FitsIn(int n, std::span<const double> a) { return static_cast<std::size_t>(n) < a.size(); }

// R and S from the sum of squared residuals.
RSResult FinishRS(int n, int m, double sse, double sst) {
  FaultTracker t;
  double r2 = 0;
  // SST within ±1e-300 counts as all Y equal, so R² comes from SSE alone: SSE = 0.25 gives R² =
  // 0.75, and SSE >= 1 gives 0.
  if (sst < -1E-300 || sst > 1E-300) {
    r2 = t(1 - t(sse / sst));
  } else {
    r2 = sse < 1 ? 1 - sse : 0;
  }
  if (r2 < 0) r2 = 0;
  // Degrees of freedom for S, kept at least 1: n = 5, m = 1 gives 3; n = 2, m = 1 would give 0 and
  // is raised to 1.
  int d = n - m - 1;
  if (d < 1) d = 1;
  const double r = t(std::sqrt(r2));
  const double s = t(std::sqrt(t(sse / d)));
  if (t.fault) return {};
  return RSResult{true, RoundHalfEven(r, 10), RoundHalfEven(s, 10)};
}

// Whether v lies within h of the fitted value f; a fault marks t.
bool WithinBand(double v, double f, double h, FaultTracker& t) {
  // Both edges go through t so that an overflow of f ± h is caught; a NaN edge makes neither
  // comparison true, so the point counts as within.
  const double below = t(f - h);
  const double above = t(h + f);
  return !(v < below || v > above);
}

}  // namespace

double BandFraction(double k) {
  // The band half-width is a fraction of the fitted value, so its sign is dropped and it is
  // capped: -5 becomes 5, and 250 becomes 100.
  if (k < 0) k = std::fabs(k);
  return k > 100 ? 100 : k;
}

ObservedSpread ComputeObservedSpread(int n, std::span<const double> y) {
  ObservedSpread out;
  // The mean is taken first because every squared deviation needs it; a failed mean leaves ok
  // false, which ComputeRS turns into failure.
  if (n < 1 || static_cast<std::size_t>(n) >= y.size()) return out;
  out.mean = MeanOf(n, y);
  if (IsNumericError(out.mean)) return out;
  FaultTracker t;
  double sst = 0;
  for (int j = 1; j <= n; ++j) {
    const double e = t(y[static_cast<std::size_t>(j)] - out.mean);
    sst = t(sst + t(e * e));
  }
  out.sst = sst;
  out.ok = !t.fault;
  return out;
}

RSResult ComputeRS(int n, std::span<const double> y, std::span<const double> yfit, int m) {
  return ComputeRS(n, y, yfit, m, ComputeObservedSpread(n, y));
}

RSResult ComputeRS(int n, std::span<const double> y, std::span<const double> yfit, int m,
                   const ObservedSpread& spread) {
  if (n < 1 || !FitsIn(n, y) || !FitsIn(n, yfit) || !spread.ok) return {};
  FaultTracker t;
  double sse = 0;
  for (int j = 1; j <= n; ++j) {
    const double e = t(y[static_cast<std::size_t>(j)] - yfit[static_cast<std::size_t>(j)]);
    sse = t(sse + t(e * e));
  }
  if (t.fault) return {};
  return FinishRS(n, m, sse, spread.sst);
}

double ComputeT(int n, std::span<const double> y, std::span<const double> yfit, double k) {
  if (n < 1 || !FitsIn(n, y) || !FitsIn(n, yfit)) return 0;
  k = BandFraction(k);
  FaultTracker t;
  int count = 0;
  bool have_spread = false;
  double spread_h = 0;
  // The band for a zero fitted value comes from the range of all fitted values, so it is computed
  // only once, at the first zero. With fits 2, 0, 8 and k = 0.1 it is |(8 − 0)·0.1/2| = 0.4.
  for (int j = 1; j <= n; ++j) {
    const double f = yfit[static_cast<std::size_t>(j)];
    double h = 0;
    if (f != 0) {
      h = t(std::fabs(t(f * k)));
    } else {
      if (!have_spread) {
        const double hi = MaxOf(n, yfit);
        const double lo = MinOf(n, yfit);
        spread_h = t(std::fabs(t(t(t(hi - lo) * k) / 2)));
        have_spread = true;
      }
      h = spread_h;
    }
    const bool within = WithinBand(y[static_cast<std::size_t>(j)], f, h, t);
    // Any fault ends the count at once, so T is 0 rather than a share of the points tested so far.
    if (t.fault) return 0;
    if (within) ++count;
  }
  return RoundHalfEven(static_cast<double>(count) / n, 10);
}

namespace {

template <bool kMargins>
FitQuality RateFitPass(int n, std::span<const double> y, std::span<const double> yfit, int m, double k,
                       const ObservedSpread& spread, FitMargins* margins) {
  if (n < 1 || !FitsIn(n, y) || !FitsIn(n, yfit)) return FitQuality{-2, 0, 0};
  k = BandFraction(k);
  // Each sum and the count take the points in order, as in ComputeRS and
  // ComputeT. A point of T depends on no other point unless its fitted
  // value is 0 (the band then comes from the spread of all fitted values):
  // then ComputeT decides T. A fault anywhere makes T 0, as there.
  FaultTracker rs;
  // Two trackers keep a fault in the sums from zeroing T and a fault in the bands from spoiling R
  // and S, as separate calls to ComputeRS and ComputeT would.
  FaultTracker band;
  double sse = 0;
  int count = 0;
  bool zero_fit = false;
  double min_edge = std::numeric_limits<double>::infinity();
  double min_fit = std::numeric_limits<double>::infinity();
  // Only the margins pass reads these; min_edge stays infinite when no fitted value is nonzero,
  // which makes the margins invalid.
  double max_fit = 0;
  for (int j = 1; j <= n; ++j) {
    const double v = y[static_cast<std::size_t>(j)];
    const double f = yfit[static_cast<std::size_t>(j)];
    const double e = rs(v - f);
    sse = rs(sse + rs(e * e));
    if (f != 0) {
      const double h = band(std::fabs(band(f * k)));
      const double below = band(f - h);
      const double above = band(h + f);
      if (!(v < below || v > above)) ++count;
      if constexpr (kMargins) min_edge = std::min(min_edge, std::min(std::fabs(v - below), std::fabs(v - above)));
    } else {
      zero_fit = true;
    }
    if constexpr (kMargins) {
      min_fit = std::min(min_fit, std::fabs(f));
      max_fit = std::max(max_fit, std::fabs(f));
    }
  }
  FitQuality q{-2, 0, 0};
  if (spread.ok && !rs.fault) {
    const RSResult r = FinishRS(n, m, sse, spread.sst);
    q.R = r.R;
    q.S = r.S;
  }
  if (zero_fit) {
    // ComputeT counts every point again; k has already been capped and made non-negative, so
    // capping it a second time changes nothing.
    q.T = ComputeT(n, y, yfit, k);
  } else {
    q.T = band.fault ? 0 : RoundHalfEven(static_cast<double>(count) / n, 10);
  }
  if constexpr (kMargins) {
    *margins = FitMargins{!rs.fault && !band.fault && std::isfinite(min_edge), sse, min_edge, min_fit, max_fit};
  }
  return q;
}

}  // namespace

FitQuality RateFit(int n, std::span<const double> y, std::span<const double> yfit, int m, double k,
                   const ObservedSpread& spread, FitMargins* margins) {
  // Without margins, the pass without margins skips the distance work; with margins, they are
  // reset first so that an early return leaves valid false.
  if (margins == nullptr) return RateFitPass<false>(n, y, yfit, m, k, spread, nullptr);
  *margins = FitMargins{};
  return RateFitPass<true>(n, y, yfit, m, k, spread, margins);
}

HorizontalLineFigures ComputeHorizontalLine(int n, std::span<const double> y, double k) {
  HorizontalLineFigures out;
  if (n < 1 || static_cast<std::size_t>(n) >= y.size()) return out;
  FaultTracker t;
  double sum = 0;
  // The range starts from the first point, so n must be at least 1, which the check above ensures.
  double hi = y[1];
  double lo = y[1];
  for (int j = 1; j <= n; ++j) {
    const double v = y[static_cast<std::size_t>(j)];
    sum = t(sum + v);
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  }
  const double mean = t(sum / n);
  // A computed mean stays the line's A even when a later step faults.
  if (!t.fault) out.A = mean;
  double sst = 0;
  for (int j = 1; j <= n; ++j) {
    const double e = t(y[static_cast<std::size_t>(j)] - mean);
    sst = t(sst + t(e * e));
  }
  double r2 = 1;
  double s2 = 0;
  if (sst < -1E-300 || sst > 1E-300) {
    // When the values vary, R² is 0.49, so R rounds to 0.7; when all are equal, R² stays 1 and S
    // stays 0.
    r2 = 0.49;
    int d = n - 1;
    if (d < 1) d = 1;
    s2 = t(sst / d);
  }
  const double r = t(std::sqrt(r2));
  const double s = t(std::sqrt(s2));
  if (t.fault) return out;

  out.quality.R = RoundHalfEven(r, 10);
  out.quality.S = RoundHalfEven(s, 10);
  // A fault while testing a point counts that point as inside.
  const double h = mean != 0 ? std::fabs(mean * k) : std::fabs((hi - lo) * k / 2);
  int count = 0;
  for (int j = 1; j <= n; ++j) {
    const double v = y[static_cast<std::size_t>(j)];
    const double below = mean - h;
    const double above = mean + h;
    if (!std::isfinite(h) || !std::isfinite(below) || !std::isfinite(above) || (below <= v && v <= above)) ++count;
  }
  out.quality.T = RoundHalfEven(static_cast<double>(count) / n, 10);
  out.ok = true;
  return out;
}

}  // namespace chengheng
