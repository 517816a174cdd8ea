#include "fitting/one_variable.h"

#include <cmath>

#include "fitting/fault_tracker.h"
#include "fitting/fit_check.h"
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

namespace {

constexpr double kUnitRoundoff = 0x1p-53;

// The figures of a fit after the check: the prescribed ones, or the exact
// ones where the check mended them. False when the fit fails (singular or
// out of range).
bool TakeChecked(const CheckedFit& check, Vector& coefficients, FitQuality& quality, bool& mended) {
  if (check.verdict == FitVerdict::kSingular || check.verdict == FitVerdict::kOutOfRange) return false;
  mended = check.verdict == FitVerdict::kMend;
  if (mended) {
    coefficients = check.coefficients;
    quality = check.quality;
  }
  return true;
}

// Bounds on |B − B*| and |A − A*| of the centred straight line, B* and A*
// the exact least-squares ones. The means are computed within
// e = γ·Σ|v| / n + u·|mean| (γ = (n + 4)·u, a little above the rounding of
// n − 1 sums), and the centred sums of products round each term within γ;
// about the rounded means they are the exact ones shifted by n·e_x·e_y:
//   Σ(x − mx)(y − my) = Sxy* + n·(mx − x̄)(my − ȳ).
// So |sxy − Sxy*| <= Exy = γ·Σ|dx·dy| + n·e_x·e_y, |sxx − Sxx*| <= Exx =
// γ·sxx + n·e_x², and for sxx > Exx
//   |B − B*| <= (|sxy|·Exx + sxx·Exy) / (sxx·(sxx − Exx)) + u·|B|,
//   |A − A*| <= u·|A| + e_y + u·|B·mx| + |B − B*|·|mx| + (|B| + |B − B*|)·e_x.
// Empty when sxx does not exceed twice its error.
struct CentredSums {
  int n = 0;
  double mx = 0, my = 0, sxy = 0, sxx = 0, abs_x = 0, abs_y = 0, abs_xy = 0, x2 = 0, a = 0, b = 0;
};
Vector StraightLineErrorBounds(const CentredSums& c) {
  const double u = kUnitRoundoff;
  const double gamma = (c.n + 4) * u * 1.01;
  const double e_x = gamma * c.abs_x / c.n + u * std::fabs(c.mx) * 1.01;
  const double e_y = gamma * c.abs_y / c.n + u * std::fabs(c.my) * 1.01;
  const double e_xy = gamma * c.abs_xy + c.n * e_x * e_y;
  const double e_xx = gamma * c.sxx + c.n * e_x * e_x;
  if (!(c.sxx > 2 * e_xx) || !std::isfinite(e_xy)) return {};
  const double err_b = ((std::fabs(c.sxy) * e_xx + c.sxx * e_xy) / (c.sxx * (c.sxx - e_xx)) + u * std::fabs(c.b)) * 1.001;
  const double err_a = (u * std::fabs(c.a) + e_y + u * std::fabs(c.b * c.mx) + err_b * std::fabs(c.mx) +
                        (std::fabs(c.b) + err_b) * e_x) *
                       1.001;
  if (!std::isfinite(err_a) || !std::isfinite(err_b)) return {};
  return {err_a, err_b};
}

OneVariableFit StraightLine(int n, std::span<const double> y, std::span<const double> x, double k,
                            const ObservedRange& observed) {
  OneVariableFit out;
  if (n < 1) return out;
  // All X equal: no slope. Tested on the values themselves, because the
  // centred sum of squares of equal values can come out as a tiny positive
  // number when their mean is not exactly one of them (seven times 3.3).
  bool all_equal = true;
  for (int j = 2; j <= n && all_equal; ++j) all_equal = x[static_cast<std::size_t>(j)] == x[1];
  if (all_equal) return out;
  FaultTracker t;
  CentredSums c;
  c.n = n;
  double sx = 0;
  double sy = 0;
  for (int j = 1; j <= n; ++j) {
    sx = t(sx + x[static_cast<std::size_t>(j)]);
    sy = t(sy + y[static_cast<std::size_t>(j)]);
    c.abs_x += std::fabs(x[static_cast<std::size_t>(j)]);
    c.abs_y += std::fabs(y[static_cast<std::size_t>(j)]);
    c.x2 += x[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
  }
  c.mx = t(sx / n);
  c.my = t(sy / n);
  for (int j = 1; j <= n; ++j) {
    const double dx = t(x[static_cast<std::size_t>(j)] - c.mx);
    const double dy = t(y[static_cast<std::size_t>(j)] - c.my);
    const double dxy = t(dx * dy);
    c.sxy = t(c.sxy + dxy);
    c.sxx = t(c.sxx + t(dx * dx));
    c.abs_xy += std::fabs(dxy);
  }
  if (!t.fault && c.sxx >= -1E-300 && c.sxx <= 1E-300) return out;

  // The prescribed line; an overflow anywhere leaves it to the exact fit.
  PrescribedFit prescribed;
  Vector fit(static_cast<std::size_t>(n) + 1, 0.0);
  if (!t.fault) {
    c.b = t(c.sxy / c.sxx);
    c.a = t(c.my - t(c.b * c.mx));
    for (int j = 1; j <= n; ++j) fit[static_cast<std::size_t>(j)] = t(t(c.b * x[static_cast<std::size_t>(j)]) + c.a);
  }
  if (!t.fault) {
    // The figures of ComputeRS and ComputeT, in one pass.
    prescribed.quality = RateFit(n, y, fit, 1, k, observed.computed, &prescribed.margins);
    prescribed.solved = prescribed.quality.R != -2;
    prescribed.coefficients = {c.a, c.b};
    prescribed.fitted = fit;
    prescribed.error_bounds = StraightLineErrorBounds(c);
    const double raise = 1 + (n + 8) * kUnitRoundoff * 1.01;
    prescribed.column_norms = {std::sqrt(n * raise) * (1 + 4 * kUnitRoundoff),
                               std::sqrt(c.x2 * raise) * (1 + 4 * kUnitRoundoff)};
  }
  Matrix design(n + 1, 2);
  for (int j = 1; j <= n; ++j) design(j, 1) = x[static_cast<std::size_t>(j)];
  const CheckedFit check = CheckFit(FitDesign{n, 1, y, &design, 0, k, false}, prescribed, observed);
  Vector coefficients = prescribed.coefficients;
  FitQuality quality = prescribed.quality;
  if (!TakeChecked(check, coefficients, quality, out.mended)) return out;
  out.ok = true;
  out.params.A = coefficients[0];
  out.params.B = coefficients[1];
  out.quality = quality;
  return out;
}

}  // namespace

OneVariableFit FitStraightLine(int n, std::span<const double> y, std::span<const double> x,
                               double k) {
  if (n < 1 || static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= x.size()) return {};
  return StraightLine(n, y, x, k, DescribeObserved(n, y, ComputeObservedSpread(n, y)));
}

OneVariableFitter::OneVariableFitter(int mode, int n, std::span<const double> y,
                                     std::span<const double> x, bool split, double k)
    : mode_(mode != 0 ? 1 : 0), n_(n), y_(y), x_(x), split_(split), k_(k), terms_(n, x) {}

const ObservedSpread& OneVariableFitter::Spread() { return Observed().computed; }

const ObservedRange& OneVariableFitter::Observed() {
  if (!have_observed_) {
    observed_ = DescribeObserved(n_, y_, ComputeObservedSpread(n_, y_));
    have_observed_ = true;
  }
  return observed_;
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

bool OneVariableFitter::BuildDesign(int i, int& p) {
  // The design: X (mode 1), then the form's term columns g1 and g2; the
  // square-root forms put the points below the level (split) on the -
  // branch.
  const int n = n_;
  const FormTerms form = TermsOfForm(i);
  const bool two_valued = IsTwoValuedForm(i);
  const TermColumn& g1 = terms_.Get(form.g1, 0);
  const TermColumn* g2 = form.two ? &terms_.Get(form.g2, 1) : nullptr;
  if (g1.fault || (g2 != nullptr && g2->fault) || (two_valued && SplitLevel().fault)) return false;
  const bool flip = two_valued && split_;
  const double level = two_valued ? SplitLevel().value : 0;
  p = (form.two ? 2 : 1) + mode_;
  Matrix& design = design_[static_cast<std::size_t>(p)];
  if (design.Rows() != n + 1) design = Matrix(n + 1, p + 1);
  for (int j = 1; j <= n; ++j) {
    const auto sj = static_cast<std::size_t>(j);
    double* row = &design(j, 0);
    int col = 1;
    if (mode_ == 1) row[col++] = x_[sj];
    row[col++] = flip && y_[sj] < level ? -g1.values[sj] : g1.values[sj];
    if (g2 != nullptr) row[col] = g2->values[sj];
  }
  return true;
}

const Matrix* OneVariableFitter::Design(int i, int& p) {
  if (n_ < 1 || static_cast<std::size_t>(n_) >= y_.size() || static_cast<std::size_t>(n_) >= x_.size()) return nullptr;
  if (i == 1) {
    p = 1;
    Matrix& design = design_[1];
    if (design.Rows() != n_ + 1) design = Matrix(n_ + 1, 2);
    for (int j = 1; j <= n_; ++j) design(j, 1) = x_[static_cast<std::size_t>(j)];
    return &design;
  }
  if (i < 2 || i > 28 || !BuildDesign(i, p)) return nullptr;
  return &design_[static_cast<std::size_t>(p)];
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
  if (i == 1) return StraightLine(n, y, x, k_, Observed());
  if (i < 0 || i > 28) return Failed();

  const int l = ParameterCount(i);
  if (n < l + mode) return Failed();
  if (IsNumericError(Spread().mean)) return Failed();

  const FormTerms form = TermsOfForm(i);
  const bool two_valued = IsTwoValuedForm(i);
  int p = 0;
  if (!BuildDesign(i, p)) return Failed();
  Matrix& design = design_[static_cast<std::size_t>(p)];

  // The prescribed solve; an overflow of the sums or of the expansion
  // leaves it to the exact fit.
  PrescribedSolve solve;
  if (BuildNormalEquations(n, p, y, design, solve.rhs, solve.normal) &&
      !SolveSmall(p + 1, solve.normal, solve.rhs, solve)) {
    solve.solved = false;
  }
  auto assign = [&](const Vector& q, FitParameters& params) {
    params.A = q[0];
    if (mode == 1) {
      params.B = q[1];
      params.C = q[2];
      if (form.two) params.D = q[3];
    } else {
      params.C = q[1];
      if (form.two) params.D = q[2];
    }
  };
  PrescribedFit prescribed;
  OneVariableFit out;
  if (solve.solved) {
    assign(solve.shown, out.params);
    EvaluateFunctionFromTerms(i, mode, n, y, x, terms_, fit_, out.params.A, out.params.B, out.params.C,
                              out.params.D);
    prescribed.solved = true;
    prescribed.coefficients = solve.shown;
    prescribed.fitted = fit_;
    prescribed.quality = RateFit(n, y, fit_, p, k_, Spread(), &prescribed.margins);
    prescribed.error_bounds = LeastSquaresErrorBounds(n, p, y, design, solve);
    prescribed.column_norms = ColumnNorms(solve.normal, n, p);
  }
  // The square-root forms' fitted values take the branch of g1 nearer to Y.
  const int branch = two_valued ? mode + 1 : 0;
  const CheckedFit check = CheckFit(FitDesign{n, p, y, &design, branch, k_, false}, prescribed, Observed());
  Vector coefficients = prescribed.coefficients;
  FitQuality quality = prescribed.quality;
  if (!TakeChecked(check, coefficients, quality, out.mended)) return Failed();
  if (out.mended) {
    out.params = FitParameters{};
    assign(coefficients, out.params);
  }
  out.ok = true;
  out.quality = quality;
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
