#include "fitting/fit_quality.h"

#include <cmath>

#include "fitting/fault_tracker.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/statistics.h"

namespace chengheng {

RSResult ComputeRS(int n, std::span<const double> y, std::span<const double> yfit, int m) {
  RSResult fail;
  if (n < 1 || static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= yfit.size()) return fail;
  const double mean = MeanOf(n, y);
  if (IsNumericError(mean)) return fail;
  FaultTracker t;
  double sse = 0;
  for (int j = 1; j <= n; ++j) {
    const double e = t(y[static_cast<std::size_t>(j)] - yfit[static_cast<std::size_t>(j)]);
    sse = t(sse + t(e * e));
  }
  double sst = 0;
  for (int j = 1; j <= n; ++j) {
    const double e = t(y[static_cast<std::size_t>(j)] - mean);
    sst = t(sst + t(e * e));
  }
  if (t.fault) return fail;
  double r2 = 0;
  if (sst < -1E-300 || sst > 1E-300) {
    r2 = t(1 - t(sse / sst));
  } else {
    r2 = sse < 1 ? 1 - sse : 0;
  }
  if (r2 < 0) r2 = 0;
  int d = n - m - 1;
  if (d < 1) d = 1;
  const double r = t(std::sqrt(r2));
  const double s = t(std::sqrt(t(sse / d)));
  if (t.fault) return fail;
  return RSResult{true, RoundHalfEven(r, 10), RoundHalfEven(s, 10)};
}

double ComputeT(int n, std::span<const double> y, std::span<const double> yfit, double k) {
  if (n < 1) return 0;
  if (static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= yfit.size()) return 0;
  if (k < 0) k = std::fabs(k);
  if (k > 100) k = 100;
  FaultTracker t;
  int count = 0;
  bool have_spread = false;
  double spread_h = 0;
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
    const double v = y[static_cast<std::size_t>(j)];
    const double below = t(f - h);
    const double above = t(h + f);
    if (t.fault) return 0;
    if (!(v < below || v > above)) ++count;
  }
  return RoundHalfEven(static_cast<double>(count) / n, 10);
}

HorizontalLineFigures ComputeHorizontalLine(int n, std::span<const double> y, double k) {
  HorizontalLineFigures out;
  if (n < 1 || static_cast<std::size_t>(n) >= y.size()) return out;
  FaultTracker t;
  double sum = 0;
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
