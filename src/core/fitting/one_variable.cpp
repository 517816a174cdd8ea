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

// The term columns g1 (and g2 for the two-term forms) of form i at x; the
// square-root forms return +sqrt(x) in g1, the caller chooses the sign.
void TermColumns(int i, double x, FaultTracker& t, double& g1, double& g2) {
  auto exp_e = [&](double v) { return t(std::pow(kE, v)); };
  g2 = 0;
  switch (i) {
    case 2: g1 = t(x * x); break;
    case 3: g1 = t(t(x * x) * x); break;
    case 4: g1 = t(x * x); g2 = t(t(x * x) * x); break;
    case 5: g1 = t(1 / x); break;
    case 6: g1 = t(1 / t(x * x)); break;
    case 7: g1 = t(1 / x); g2 = t(1 / t(x * x)); break;
    case 8: g1 = t(1 / x); g2 = t(x * x); break;
    case 9: g1 = t(1 / t(x * x)); g2 = t(x * x); break;
    case 10: g1 = t(std::sqrt(x)); break;
    case 11: g1 = t(SignedCubeRoot(x)); break;
    case 12: g1 = t(std::sqrt(x)); g2 = t(std::pow(x, 1.0 / 3)); break;
    case 13: g1 = t(std::sqrt(x)); g2 = t(x * x); break;
    case 14: g1 = t(std::sqrt(x)); g2 = t(1 / x); break;
    case 15: g1 = t(std::sqrt(x)); g2 = t(1 / t(x * x)); break;
    case 16: g1 = exp_e(x); break;
    case 17: g1 = t(std::pow(x, kE)); break;
    case 18: g1 = t(std::log(x)); break;
    case 19: g1 = t(std::pow(10.0, x)); break;
    case 20: g1 = t(t(std::log(x)) / kLn10); break;
    case 21: g1 = t(t(exp_e(x) - exp_e(-x)) * 0.5); break;
    case 22: g1 = t(t(exp_e(x) + exp_e(-x)) * 0.5); break;
    case 23: g1 = t(t(exp_e(x) - exp_e(-x)) / t(exp_e(-x) + exp_e(x))); break;
    case 24: g1 = t(t(exp_e(x) + exp_e(-x)) / t(exp_e(x) - exp_e(-x))); break;
    case 25: g1 = t(std::sin(t(x * kDegree))); break;
    case 26: g1 = t(std::cos(t(x * kDegree))); break;
    case 27: g1 = t(std::tan(t(x * kDegree))); break;
    case 28: g1 = t(std::tan(t(t(90 - x) * kDegree))); break;
    default: g1 = 0; break;
  }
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

OneVariableFit FitOneVariable(int i, int mode, int n, std::span<const double> y,
                              std::span<const double> x, bool split, double k) {
  mode = mode != 0 ? 1 : 0;
  if (n < 1) return Failed();
  if (static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= x.size()) return Failed();
  if (n == 1) {
    OneVariableFit one;
    one.ok = true;
    one.params.A = y[1];
    one.quality = FitQuality{1, 0, 0};
    return one;
  }
  if (i == 0) return FitHorizontalLine(n, y, k);
  if (i == 1) return FitStraightLine(n, y, x, k);
  if (i < 0 || i > 28) return Failed();

  const int l = ParameterCount(i);
  if (n < l + mode) return Failed();
  const double mean = MeanOf(n, y);
  if (IsNumericError(mean)) return Failed();

  const bool two_term = IsTwoTermForm(i);
  const int p = (two_term ? 2 : 1) + mode;
  Matrix design(n + 1, p + 1);
  FaultTracker t;
  double level = mean;
  if (IsTwoValuedForm(i) && n >= 8) {
    double s8 = 0;
    for (int j = 1; j <= 8; ++j) s8 = t(s8 + y[static_cast<std::size_t>(j)]);
    level = t(s8 / 8);
  }
  for (int j = 1; j <= n; ++j) {
    const double xj = x[static_cast<std::size_t>(j)];
    double g1 = 0;
    double g2 = 0;
    TermColumns(i, xj, t, g1, g2);
    if (IsTwoValuedForm(i) && split && y[static_cast<std::size_t>(j)] < level) g1 = -g1;
    int col = 1;
    if (mode == 1) design(j, col++) = xj;
    design(j, col++) = g1;
    if (two_term) design(j, col) = g2;
  }
  if (t.fault) return Failed();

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
    if (two_term) out.params.D = q[3];
  } else {
    out.params.C = q[1];
    if (two_term) out.params.D = q[2];
  }
  Vector fit;
  EvaluateFunctionAtPoints(i, mode, n, y, x, fit, out.params.A, out.params.B, out.params.C,
                           out.params.D);
  const RSResult rs = ComputeRS(n, y, fit, p);
  out.ok = true;
  out.quality = FitQuality{rs.R, rs.S, ComputeT(n, y, fit, k)};
  return out;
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
