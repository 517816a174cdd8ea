#include "fitting/one_variable.h"

#include <cmath>

#include "fitting/fault_tracker.h"
#include "fitting/function_catalogue.h"
#include "fitting/normal_equations.h"
#include "linalg/determinant.h"
#include "linalg/solve_check.h"
#include "numeric/numeric_error.h"
#include "numeric/statistics.h"

namespace chengheng {
namespace {

int ParameterCount(int i) {
  const int l = static_cast<int>(FunctionCatalogue()[static_cast<std::size_t>(i)].ParameterLetters.size());
  return l > 3 ? 2 : l;
}

OneVariableFit Failed() { return OneVariableFit{}; }

// Solves n*q = b of order `order` by Cramer's rule, q(k-1) = Dk / D, into
// s (solved, D, the numerators and q as `shown`). False on a fault
// (NumericErrorValue or a quotient that is not finite); a system the quick
// test or D = 0 calls singular returns true with s.solved false.
bool SolveSmall(int order, const Matrix& n, const Vector& b, PrescribedSolve& s) {
  s.solved = false;
  if (IsEvidentlySingular(order, n)) return true;
  const double det = Determinant(order, n);
  if (IsNumericError(det)) return false;
  if (det == 0) return true;
  s.det = det;
  s.numerators.assign(static_cast<std::size_t>(order) + 1, 0.0);
  s.shown.assign(static_cast<std::size_t>(order), 0.0);
  for (int k = 1; k <= order; ++k) {
    const double dk = CramerNumerator(order, b, n, k);
    if (IsNumericError(dk)) return false;
    const double q = dk / det;
    if (!std::isfinite(q)) return false;
    s.numerators[static_cast<std::size_t>(k)] = dk;
    s.shown[static_cast<std::size_t>(k) - 1] = q;
  }
  s.solved = true;
  return true;
}

}  // namespace

OneVariableFit FitHorizontalLine(int n, std::span<const double> y, double k) {
  OneVariableFit out;
  const HorizontalLineFigures h = ComputeHorizontalLine(n, y, k);
  out.params.A = h.A;
  if (!h.ok) return out;
  out.ok = true;
  out.quality = h.quality;
  return out;
}

OneVariableFit FitStraightLine(int n, std::span<const double> y, std::span<const double> x,
                               double k) {
  OneVariableFit out;
  if (n < 1) return out;
  // All X equal: no slope. Tested on the values themselves, because the
  // centred sum of squares of equal values can come out as a tiny positive
  // number when their mean is not exactly one of them (seven times 3.3).
  bool all_equal = true;
  for (int j = 2; j <= n && all_equal; ++j) all_equal = x[static_cast<std::size_t>(j)] == x[1];
  if (all_equal) return out;
  FaultTracker t;
  double sx = 0;
  double sy = 0;
  for (int j = 1; j <= n; ++j) {
    sx = t(sx + x[static_cast<std::size_t>(j)]);
    sy = t(sy + y[static_cast<std::size_t>(j)]);
  }
  const double mx = t(sx / n);
  const double my = t(sy / n);
  double sxy = 0;
  double sxx = 0;
  for (int j = 1; j <= n; ++j) {
    const double dx = t(x[static_cast<std::size_t>(j)] - mx);
    const double dy = t(y[static_cast<std::size_t>(j)] - my);
    sxy = t(sxy + t(dx * dy));
    sxx = t(sxx + t(dx * dx));
  }
  if (t.fault || (sxx >= -1E-300 && sxx <= 1E-300)) return out;
  const double b = t(sxy / sxx);
  const double a = t(my - t(b * mx));
  if (t.fault) return out;
  out.params.A = a;
  out.params.B = b;
  Vector fit(static_cast<std::size_t>(n) + 1, 0.0);
  for (int j = 1; j <= n; ++j) fit[static_cast<std::size_t>(j)] = t(t(b * x[static_cast<std::size_t>(j)]) + a);
  if (t.fault) return out;
  const RSResult rs = ComputeRS(n, y, fit, 1);
  if (!rs.ok) return out;
  out.ok = true;
  out.quality = FitQuality{rs.R, rs.S, ComputeT(n, y, fit, k)};
  return out;
}

OneVariableFitter::OneVariableFitter(int mode, int n, std::span<const double> y,
                                     std::span<const double> x, bool split, double k)
    : mode_(mode != 0 ? 1 : 0), n_(n), y_(y), x_(x), split_(split), k_(k), terms_(n, x) {}

const ObservedSpread& OneVariableFitter::Spread() {
  if (!have_spread_) {
    spread_ = ComputeObservedSpread(n_, y_);
    have_spread_ = true;
  }
  return spread_;
}

const OneVariableFitter::Level& OneVariableFitter::SplitLevel() {
  if (!have_level_) {
    FaultTracker t;
    level_.value = Spread().mean;
    if (n_ >= 8) {
      double s8 = 0;
      for (int j = 1; j <= 8; ++j) s8 = t(s8 + y_[static_cast<std::size_t>(j)]);
      level_.value = t(s8 / 8);
    }
    level_.fault = t.fault;
    have_level_ = true;
  }
  return level_;
}

OneVariableFit OneVariableFitter::Fit(int i) {
  const int mode = mode_;
  const int n = n_;
  const std::span<const double> y = y_;
  const std::span<const double> x = x_;
  if (n < 1) return Failed();
  if (static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= x.size()) return Failed();
  if (n == 1) {
    OneVariableFit one;
    one.ok = true;
    one.params.A = y[1];
    one.quality = FitQuality{1, 0, 0};
    return one;
  }
  if (i == 0) return FitHorizontalLine(n, y, k_);
  if (i == 1) return FitStraightLine(n, y, x, k_);
  if (i < 0 || i > 28) return Failed();

  const int l = ParameterCount(i);
  if (n < l + mode) return Failed();
  if (IsNumericError(Spread().mean)) return Failed();

  // The design: X (mode 1), then the form's term columns g1 and g2; the
  // square-root forms put the points below the level (split) on the -
  // branch.
  const FormTerms form = TermsOfForm(i);
  const bool two_valued = IsTwoValuedForm(i);
  const TermColumn& g1 = terms_.Get(form.g1, 0);
  const TermColumn* g2 = form.two ? &terms_.Get(form.g2, 1) : nullptr;
  if (g1.fault || (g2 != nullptr && g2->fault) || (two_valued && SplitLevel().fault)) return Failed();
  const bool flip = two_valued && split_;
  const double level = two_valued ? SplitLevel().value : 0;
  const int p = (form.two ? 2 : 1) + mode;
  Matrix& design = design_[static_cast<std::size_t>(p)];
  if (design.Rows() != n + 1) design = Matrix(n + 1, p + 1);
  for (int j = 1; j <= n; ++j) {
    const auto sj = static_cast<std::size_t>(j);
    double* row = &design(j, 0);
    int col = 1;
    if (mode == 1) row[col++] = x[sj];
    row[col++] = flip && y[sj] < level ? -g1.values[sj] : g1.values[sj];
    if (g2 != nullptr) row[col] = g2->values[sj];
  }

  PrescribedSolve solve;
  if (!BuildNormalEquations(n, p, y, design, solve.rhs, solve.normal)) return Failed();
  if (!SolveSmall(p + 1, solve.normal, solve.rhs, solve)) return Failed();
  const CheckedSolution check = CheckLeastSquares(n, p, y, design, solve);
  if (check.verdict == SolveCheck::kSingular || check.verdict == SolveCheck::kOutOfRange) return Failed();
  const Vector& q = check.verdict == SolveCheck::kMend ? check.exact : solve.shown;

  OneVariableFit out;
  out.mended = check.verdict == SolveCheck::kMend;
  out.params.A = q[0];
  if (mode == 1) {
    out.params.B = q[1];
    out.params.C = q[2];
    if (form.two) out.params.D = q[3];
  } else {
    out.params.C = q[1];
    if (form.two) out.params.D = q[2];
  }
  EvaluateFunctionFromTerms(i, mode, n, y, x, terms_, fit_, out.params.A, out.params.B, out.params.C,
                            out.params.D);
  out.ok = true;
  out.quality = RateFit(n, y, fit_, p, k_, Spread());
  return out;
}

OneVariableFit FitOneVariable(int i, int mode, int n, std::span<const double> y,
                              std::span<const double> x, bool split, double k) {
  return OneVariableFitter(mode, n, y, x, split, k).Fit(i);
}

bool RateParameters(int i, int mode, int n, std::span<const double> y, std::span<const double> x,
                    const FitParameters& p, double k, FitQuality& quality) {
  if (n < 1 || static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= x.size() ||
      i < 0 || i > 28) {
    quality.R = -2;
    quality.S = 0;
    return false;
  }
  const int m = ParameterCount(i) + ((i >= 2 && mode != 0) ? 1 : 0);
  Vector fit;
  EvaluateFunctionAtPoints(i, mode, n, y, x, fit, p.A, p.B, p.C, p.D);
  const RSResult rs = ComputeRS(n, y, fit, m);
  quality.R = rs.R;
  quality.S = rs.S;
  quality.T = ComputeT(n, y, fit, k);
  return true;
}

}  // namespace chengheng
