#include "fitting/fit_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "linalg/exact_integers.h"
#include "numeric/number_text.h"

namespace chengheng {
namespace {

constexpr double kUnit = 0x1p-53;       // the unit roundoff of doubles
constexpr double kRelative = 1e-6;      // coefficients, curve, S
constexpr double kFloorFactor = 1e-9;   // coefficient floors, S floor, the band's edge
constexpr double kRTolerance = 1e-8;
constexpr double kLastDecimal = 1e-10;  // one unit of the 10th decimal
constexpr double kHalfDecimal = 5e-11;  // what rounding to 10 decimals moves a figure
// Absolute slack per point against underflow inside the bounds' own
// arithmetic (each step can lose at most 2^-1074 there).
constexpr double kTiny = 0x1p-1000;
constexpr double kSubnormal = 0x1p-1074;  // the smallest step of doubles
constexpr int kMaxColumns = 25;
// A fitted value computed in doubles lies within kEvaluation·Σ|cj·Xj| of
// the exact value of its coefficients: a form's evaluation takes at most a
// dozen roundings, each within u of the terms.
constexpr double kEvaluation = 16 * kUnit;

// The double nearest the decimal whose digits are `digits` with `decimals`
// of them after the point; out_of_range beyond the double range.
double DecimalValue(std::string all, int decimals, bool& out_of_range) {
  out_of_range = false;
  const auto places = static_cast<std::size_t>(decimals);
  if (all.size() <= places) all = std::string(places + 1 - all.size(), '0') + all;
  const std::string text = all.substr(0, all.size() - places) + "." + all.substr(all.size() - places);
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) {
    out_of_range = true;
    return 0;
  }
  return v;
}

double CoefficientFloor(double spread, double max_x) { return max_x > 0 ? kFloorFactor * spread / max_x : 0.0; }
double STolerance(double s, double spread) { return kRelative * s + kFloorFactor * spread + kLastDecimal; }

// x·(1 + n·u): a bound computed in doubles, raised past its own rounding.
double Up(double x, int n = 8) { return x * (1 + n * kUnit); }

// Whether every R* and S* that an SSE* within [sse_lo, sse_hi] gives passes
// against the shown R and S. SST* is bounded from the sum of squares as
// computed about the computed mean: Σ(Y − mean)² = SST* + m·(mean − Ȳ)².
bool RAndSProved(double sse_lo, double sse_hi, int m, int p, const ObservedRange& obs, const FitQuality& q) {
  const double gamma = (m + 8) * kUnit * 1.01;
  const double sst = obs.computed.sst;
  const double e_mean = gamma * obs.sum_abs / m + kUnit * std::fabs(obs.computed.mean) * 1.01;
  const double sst_hi = sst * (1 + gamma);
  const double sst_lo = sst * (1 - gamma) - m * e_mean * e_mean * (1 + gamma);
  // Both must lie on the same side of the rule's zero test.
  if (!(sst > 1E-300) || !(sst_lo > 1E-300 * (1 + 1e-9)) || !std::isfinite(sst_hi)) return false;
  const double r2_lo = 1 - Up(sse_hi / sst_lo, 4) - 4 * kUnit;
  const double r2_hi = 1 - sse_lo / sst_hi * (1 - 4 * kUnit) + 4 * kUnit;
  const double r_lo = std::sqrt(std::max(r2_lo, 0.0)) * (1 - 4 * kUnit) - kHalfDecimal;
  const double r_hi = Up(std::sqrt(std::clamp(r2_hi, 0.0, 1.0)), 4) + kHalfDecimal;
  const double r_tol = kRTolerance * (1 - 1e-6);
  if (!(q.R - r_lo <= r_tol && r_hi - q.R <= r_tol)) return false;

  const int dof = std::max(m - p - 1, 1);
  const double s_lo = std::max(std::sqrt(sse_lo / dof) * (1 - 4 * kUnit) - kHalfDecimal, 0.0);
  const double s_hi = Up(std::sqrt(sse_hi / dof), 4) + kHalfDecimal;
  return q.S - s_lo <= STolerance(s_lo, obs.spread) * (1 - 1e-6) &&
         s_hi - q.S <= STolerance(s_hi, obs.spread) * (1 - 1e-6);
}

// SSE* of a fit whose fitted values are the linear predictor of the design.
// The exact residuals are orthogonal to every column, so with r the
// residuals of the shown coefficients (exactly) and d = ŷ(c) − ŷ*,
//   SSE* = ‖r‖² − ‖d‖²,
// and ‖r‖ is within ‖η‖ of the norm of the residuals as computed, η the
// rounding of their evaluation. Second order in the coefficients' error.
void OrthogonalBounds(double sse_computed, int m, double eta_norm, double d_norm, double& lo, double& hi) {
  const double gamma = (m + 8) * kUnit * 1.01;
  const double e_lo = std::sqrt(sse_computed * (1 - gamma)) * (1 - 2 * kUnit);
  const double e_hi = Up(std::sqrt(sse_computed * (1 + gamma)), 2);
  const double eta = Up(eta_norm + 2 * kUnit * e_hi + std::sqrt(m) * kTiny);
  const double r_lo = std::max(e_lo - eta, 0.0);
  const double r_hi = e_hi + eta;
  lo = std::max(r_lo * r_lo * (1 - 4 * kUnit) - Up(d_norm * d_norm, 4), 0.0);
  hi = Up(r_hi * r_hi, 4);
}

// The coefficients' rule, given |c − c*| <= err and max|Xj| <= max_x(j):
// |c − round(c*)| <= err + u·|c*| and |c*| >= |c| − err.
bool CoefficientsProved(const Vector& c, const Vector& err, const double* max_x, double spread) {
  for (std::size_t j = 0; j < c.size(); ++j) {
    const double cj = std::fabs(c[j]);
    const double total = Up(err[j] + kUnit * (cj + err[j]));
    if (!(total * (1 + kRelative) <= kRelative * cj + CoefficientFloor(spread, max_x[j]))) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The proof from bounds. With |cj − c*j| <= err(j) known, each fitted value
// is within dev of the exact one (err times |X| plus the rounding of its
// evaluation, and the distance between the branches where a square-root
// point could choose either). That bounds the curve and SSE, hence R and S,
// and tells which points lie so far from their band's edges that T counts
// them as the exact T does.

// Without a branch column, from the columns' norms and the margins of the
// fitted values alone: no pass over the points.
bool ProvedGlobally(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  const Vector& c = pf.coefficients;
  const Vector& err = pf.error_bounds;
  const Vector& norms = pf.column_norms;
  const FitMargins& fm = pf.margins;
  if (d.branch != 0 || norms.size() != c.size() || !fm.valid) return false;
  std::array<double, kMaxColumns> max_x{};
  double d_norm = 0;    // >= ‖ŷ(c) − ŷ*‖ >= max |ŷ(c) − ŷ*|
  double mag_norm = 0;  // >= ‖Σ|cj·Xj|‖ >= max Σ|cj·Xj|
  for (std::size_t j = 0; j < c.size(); ++j) {
    if (!std::isfinite(norms[j]) || !(norms[j] >= 0)) return false;
    max_x[j] = j == 0 ? 1.0 : norms[j];
    d_norm += err[j] * norms[j];
    mag_norm += std::fabs(c[j]) * norms[j];
  }
  d_norm = Up(d_norm);
  mag_norm = Up(mag_norm);
  if (!CoefficientsProved(c, err, max_x.data(), obs.spread)) return false;
  if (!(d_norm <= kRelative * obs.spread)) return false;

  // T: no point may lie near an edge, and no fitted value may be 0.
  const double k = BandFraction(d.k);
  const double dev = d_norm + kEvaluation * mag_norm + kTiny;
  if (!(fm.min_abs_fit > dev)) return false;
  const double edge_err = Up(dev * (1 + k)) + 8 * kUnit * (fm.max_abs_fit * (1 + k) + obs.max_abs) + kTiny;
  if (!(fm.min_edge > edge_err)) return false;

  double sse_lo = 0;
  double sse_hi = 0;
  OrthogonalBounds(fm.sse, d.m, kEvaluation * mag_norm, d_norm, sse_lo, sse_hi);
  return RAndSProved(sse_lo, sse_hi, d.m, d.p, obs, pf.quality);
}

// Point by point: the exact max|Xj|, each point's own dev, and the band of
// each point, a point within 1e-9·spread of its edge being free to count
// either way. A square-root form's fitted values take the nearer branch,
// so they are no linear predictor; but few points leave the sign their
// design column gave them: SSE = SSE of the design (bounded to second
// order) + Σ over those points of (residual² − design residual²), each
// bounded to first order; a point whose branch is too close to call adds
// whichever of the two is worse.
bool ProvedPointwise(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  const int m = d.m;
  const int p = d.p;
  const int b = d.branch;
  const Vector& c = pf.coefficients;
  const Vector& err = pf.error_bounds;
  const Matrix& x = *d.x;
  const double k = BandFraction(d.k);
  const double curve_tol = kRelative * obs.spread;
  const double near = kFloorFactor * obs.spread;
  std::array<double, kMaxColumns> max_x{};
  max_x[0] = 1;
  double sum_e2 = 0;    // Σ e² of the design's linear predictor
  double sum_d2 = 0;    // Σ δ²: the coefficients' share
  double sum_eta2 = 0;  // Σ η²: the evaluation's share
  double flip_lo = 0;   // the branch points' correction to SSE
  double flip_hi = 0;
  for (int i = 1; i <= m; ++i) {
    const double* row = x.RowData(i);
    const double yi = d.y[static_cast<std::size_t>(i)];
    double mag = std::fabs(c[0]);
    double delta = err[0];
    double lower = std::max(std::fabs(c[0]) - err[0], 0.0);
    double base = c[0];
    for (int j = 1; j <= p; ++j) {
      const double a = std::fabs(row[j]);
      max_x[static_cast<std::size_t>(j)] = std::max(max_x[static_cast<std::size_t>(j)], a);
      const double cj = std::fabs(c[static_cast<std::size_t>(j)]);
      const double ej = err[static_cast<std::size_t>(j)];
      mag += cj * a;
      delta += ej * a;
      lower += std::max(cj - ej, 0.0) * a;
      if (j != b) base += c[static_cast<std::size_t>(j)] * row[j];
    }
    delta = Up(delta) + kTiny;
    mag = Up(mag);
    // The curve: rounding the exact coefficients to doubles alone may move
    // it by u·Σ|c*j·Xj| >= u·lower.
    if (!(delta <= curve_tol + kUnit * lower * (1 - 8 * kUnit))) return false;
    const double dev = delta + kEvaluation * mag;
    double dev_t = dev;  // the shown fitted value's distance from the exact one
    const double f = pf.fitted[static_cast<std::size_t>(i)];
    double e_design = yi - f;
    if (b > 0) {
      // The design's value (its column's sign) and the other branch's.
      const double s = c[static_cast<std::size_t>(b)] * row[b];
      const double v_design = base + s;
      const double v_other = base - s;
      e_design = yi - v_design;
      const double e_other = yi - v_other;
      const double margin = std::fabs(e_design) - std::fabs(e_other);
      const double change = e_other * e_other - e_design * e_design;
      const double change_err = ((2 * std::fabs(e_other) + dev) + (2 * std::fabs(e_design) + dev)) * Up(dev) +
                                8 * kUnit * (e_other * e_other + e_design * e_design);
      // The + branch wins a tie: the design's branch stays unless the other
      // is nearer, or ties as the + branch.
      if (std::fabs(margin) > 2 * dev + 64 * kUnit * (mag + std::fabs(yi))) {
        const bool other = margin > 0;
        if (other) {
          flip_lo += change - change_err;
          flip_hi += change + change_err;
        }
      } else {
        flip_lo += std::min(change, 0.0) - change_err;
        flip_hi += std::max(change, 0.0) + change_err;
        dev_t += Up(2 * std::fabs(s));
      }
    }
    if (!std::isfinite(dev_t) || !std::isfinite(f) || !std::isfinite(e_design)) return false;
    sum_e2 += e_design * e_design;
    sum_d2 += delta * delta;
    const double eta = kEvaluation * mag + 2 * kUnit * std::fabs(e_design) + kTiny;
    sum_eta2 += eta * eta;
    // T: a fitted value that may be 0 exactly takes another band rule.
    if (!(std::fabs(f) > dev_t)) return false;
    const double h = std::fabs(f * k);
    const double dist = std::min(std::fabs(yi - (f - h)), std::fabs(yi - (h + f)));
    const double edge_err = Up(dev_t * (1 + k)) + 8 * kUnit * (std::fabs(f) + h + std::fabs(yi)) + kTiny;
    if (dist <= edge_err && dist + edge_err > near) return false;
  }
  if (!std::isfinite(sum_e2) || !std::isfinite(flip_hi) || !std::isfinite(sum_eta2)) return false;
  if (!CoefficientsProved(c, err, max_x.data(), obs.spread)) return false;

  // The residuals as summed here, not as the fit summed them: their rounding
  // goes into η.
  double sse_lo = 0;
  double sse_hi = 0;
  OrthogonalBounds(sum_e2, m, Up(std::sqrt(sum_eta2)), Up(std::sqrt(sum_d2)), sse_lo, sse_hi);
  sse_lo = std::max(sse_lo + flip_lo * (flip_lo < 0 ? 1 + 8 * kUnit : 1 - 8 * kUnit), 0.0);
  sse_hi = Up(sse_hi + flip_hi * (flip_hi > 0 ? 1 + 8 * kUnit : 1 - 8 * kUnit));
  return RAndSProved(sse_lo, sse_hi, m, p, obs, pf.quality);
}

bool ProvedByBounds(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  const Vector& c = pf.coefficients;
  const Vector& err = pf.error_bounds;
  if (!pf.solved || d.p >= kMaxColumns || err.size() != static_cast<std::size_t>(d.p) + 1 || c.size() != err.size() ||
      pf.fitted.size() <= static_cast<std::size_t>(d.m) || !obs.computed.ok || pf.quality.R < 0) {
    return false;
  }
  for (const double e : err) {
    if (!std::isfinite(e)) return false;
  }
  return ProvedGlobally(d, pf, obs) || ProvedPointwise(d, pf, obs);
}

// ---------------------------------------------------------------------------
// The exact figures.
//
// The exact fit is computed in integers (exact_integers.h). Its R, S and T
// follow from it as follows. Without a branch column SSE* comes from the
// exact sums of products: SSE = Σy² − Σ c(l)·Σ Xl·y at the solution. The
// fitted values are evaluated in long double from the exact coefficients,
// within a bound of their exact values; a point decides its band (and a
// square-root point its branch) in long double where the bound allows, and
// exactly elsewhere. A square-root form sums SSE in long double within a
// bound, and R and S are rounded from it where both ends of their interval
// round alike; otherwise every fitted value is computed exactly.

using Real = long double;
constexpr Real kRealUnit = std::numeric_limits<Real>::epsilon() / 2;

// √(num / den · 2^exp2) rounded to `decimals` decimals, ties to even, as the
// double nearest that decimal (num >= 0, den > 0). out_of_range when it
// passes the largest double.
double RoundedRoot(const fmpz* num, const fmpz* den, long exp2, int decimals, bool& out_of_range) {
  out_of_range = false;
  Integer a, b, q, root, lhs, rhs, scale;
  fmpz_set(a.get(), num);
  fmpz_set(b.get(), den);
  fmpz_set_ui(scale.get(), 10);
  fmpz_pow_ui(scale.get(), scale.get(), static_cast<ulong>(2 * decimals));
  fmpz_mul(a.get(), a.get(), scale.get());
  if (exp2 >= 0) {
    fmpz_mul_2exp(a.get(), a.get(), static_cast<ulong>(exp2));
  } else {
    fmpz_mul_2exp(b.get(), b.get(), static_cast<ulong>(-exp2));
  }
  // root = floor(√(a/b)); the nearest integer is root + 1 when a/b >
  // (root + 1/2)², that is 4a > (2·root + 1)²·b.
  fmpz_fdiv_q(q.get(), a.get(), b.get());
  fmpz_sqrt(root.get(), q.get());
  fmpz_mul_2exp(lhs.get(), a.get(), 2);
  fmpz_mul_2exp(rhs.get(), root.get(), 1);
  fmpz_add_ui(rhs.get(), rhs.get(), 1);
  fmpz_mul(rhs.get(), rhs.get(), rhs.get());
  fmpz_mul(rhs.get(), rhs.get(), b.get());
  const int cmp = fmpz_cmp(lhs.get(), rhs.get());
  if (cmp > 0 || (cmp == 0 && fmpz_is_odd(root.get()))) fmpz_add_ui(root.get(), root.get(), 1);
  char* text = fmpz_get_str(nullptr, 10, root.get());
  const std::string digits(text);
  flint_free(text);
  return DecimalValue(digits, decimals, out_of_range);
}

// dest = a·2^shift (shift >= 0).
void Shifted(fmpz* dest, const fmpz* a, long shift) { fmpz_mul_2exp(dest, a, static_cast<ulong>(shift)); }

// num / den · 2^exp2 in long double, within 4 units of its last place
// (num, den != 0 integers, den > 0).
Real ToReal(const fmpz* num, const fmpz* den, long exp2) {
  if (fmpz_is_zero(num)) return 0;
  // The quotient scaled to 66 bits or more, truncated.
  const long shift = 66 - static_cast<long>(fmpz_bits(num)) + static_cast<long>(fmpz_bits(den));
  Integer a, q;
  if (shift >= 0) {
    Shifted(a.get(), num, shift);
    fmpz_tdiv_q(q.get(), a.get(), den);
  } else {
    Integer b;
    Shifted(b.get(), den, -shift);
    fmpz_tdiv_q(q.get(), num, b.get());
  }
  slong e = 0;
  const double top = fmpz_get_d_2exp(&e, q.get());  // 53 bits of q
  Integer rest, high;
  // q = high + rest with high the 53 leading bits: both parts as Reals.
  fmpz_set_d_2exp(high.get(), top, e);
  fmpz_sub(rest.get(), q.get(), high.get());
  slong e2 = 0;
  const double low = fmpz_get_d_2exp(&e2, rest.get());
  const Real v = std::ldexp(static_cast<Real>(top), static_cast<int>(e)) + std::ldexp(static_cast<Real>(low), static_cast<int>(e2));
  return std::ldexp(v, static_cast<int>(std::clamp(exp2 - shift, -20000L, 20000L)));
}

// The exact least-squares fit on the doubles held, and what the check reads
// of it. Fitted values are numerators F(i) over den·2^-ey; all of them are
// computed only where needed.
class ExactFit {
 public:
  explicit ExactFit(const FitDesign& d) : d_(d), ls_(d.m, d.p) {}

  // False when the normal equations are singular.
  bool Solve() {
    if (!SolveIntegerLeastSquares(d_.y, *d_.x, ls_) || !ls_.solved) return false;
    ey_ = ls_.exponent[Col(d_.p + 1)];
    return true;
  }

  // The coefficients rounded to doubles (and kept in long double); false
  // when one is beyond the double range.
  bool Round(Vector& c) {
    c.assign(Col(d_.p) + 1, 0.0);
    real_.assign(Col(d_.p) + 1, 0.0L);
    for (int l = 0; l <= d_.p; ++l) {
      bool oor = false;
      c[Col(l)] = RoundRational(ls_.w.at(l, 0), Den(), ey_ - ls_.exponent[Col(l)], oor);
      if (oor) return false;
      real_[Col(l)] = ToReal(ls_.w.at(l, 0), Den(), ey_ - ls_.exponent[Col(l)]);
    }
    return true;
  }

  // The fitted value of point i (0-based) in long double, within err of the
  // exact one; certain false where a square-root point's branch is too
  // close to call.
  struct Approx {
    Real f = 0;
    Real err = 0;
    bool certain = true;
  };
  Approx Fitted(int i) const {
    const double* row = d_.x->RowData(i + 1);
    const int b = d_.branch;
    Real base = real_[0];
    Real mag = std::fabs(real_[0]);
    Real term = 0;
    Real sum_x = 1;
    for (int l = 1; l <= d_.p; ++l) {
      const Real v = real_[Col(l)] * (l == b ? std::fabs(static_cast<Real>(row[l])) : static_cast<Real>(row[l]));
      if (l == b) {
        term = v;
      } else {
        base += v;
      }
      mag += std::fabs(v);
      sum_x += std::fabs(row[l]);
    }
    // Each coefficient is within 2 units of its last place, each step of
    // the sum within one; subnormal doubles in X add a step each.
    Approx out;
    out.err = (d_.p + 6) * kRealUnit * mag * (1 + 64 * kRealUnit) + std::numeric_limits<Real>::denorm_min() * 4 * sum_x;
    out.f = base + term;
    if (b > 0) {
      const Real yi = d_.y[Col(i) + 1];
      const Real minus = base - term;
      const Real margin = std::fabs(yi - minus) - std::fabs(yi - out.f);
      if (std::fabs(margin) <= 4 * out.err + 8 * kRealUnit * (std::fabs(yi) + mag)) out.certain = false;
      if (margin < 0) out.f = minus;
    }
    return out;
  }

  // SSE* = sse_num·2^(2·ey) / sse_den exactly. Without a branch column from
  // the sums of products, with one from every exact fitted value.
  void Sse(Integer& sse_num, Integer& sse_den) {
    const int y = d_.p + 1;
    if (d_.branch == 0) {
      fmpz_mul(sse_num.get(), Den(), ls_.gram.at(y, y));
      for (int l = 0; l <= d_.p; ++l) fmpz_submul(sse_num.get(), ls_.w.at(l, 0), ls_.gram.at(l, y));
      fmpz_set(sse_den.get(), Den());
      return;
    }
    EnsureAllFitted();
    Integer target, residual;
    fmpz_zero(sse_num.get());
    for (int i = 0; i < d_.m; ++i) {
      fmpz_mul(target.get(), ls_.z.at(i, y), Den());
      fmpz_sub(residual.get(), target.get(), fitted_->at(i, 0));
      fmpz_addmul(sse_num.get(), residual.get(), residual.get());
    }
    fmpz_mul(sse_den.get(), Den(), Den());
  }

  // SSE* within [lo, hi] from the fitted values in long double; false where
  // a point's branch is too close to call.
  bool SseBounds(Real& lo, Real& hi) const {
    Real sum = 0;
    Real err = 0;
    for (int i = 0; i < d_.m; ++i) {
      const Approx a = Fitted(i);
      if (!a.certain) return false;
      const Real e = static_cast<Real>(d_.y[Col(i) + 1]) - a.f;
      const Real ee = a.err + kRealUnit * std::fabs(e);
      sum += e * e;
      err += (2 * std::fabs(e) + ee) * ee;
    }
    const Real gamma = (d_.m + 8) * kRealUnit * 1.01L;
    lo = std::max(sum * (1 - gamma) - err, 0.0L);
    hi = (sum * (1 + gamma) + err) * (1 + 8 * kRealUnit);
    return std::isfinite(hi);
  }

  // m·Σ(z − z̄)² of the scaled Y: SST* = sst_m·2^(2·ey) / m.
  void Sst(Integer& sst_m) const {
    const int y = d_.p + 1;
    fmpz_mul_si(sst_m.get(), ls_.gram.at(y, y), d_.m);
    fmpz_submul(sst_m.get(), ls_.gram.at(0, y), ls_.gram.at(0, y));
  }

  // Point i (0-based) against its band: whether it lies inside, and
  // whether it lies within `near` of the edge (a point too close to call
  // for `near` is taken as not near).
  struct Band {
    bool inside = false;
    bool near = false;
  };
  Band Classify(int i, double k, double near) {
    const Approx a = Fitted(i);
    const Real yi = d_.y[Col(i) + 1];
    if (a.certain && std::fabs(a.f) > a.err) {
      const Real h = std::fabs(a.f) * k;
      const Real dist = std::fabs(yi - a.f) - h;
      const Real e = a.err * (1 + k) * (1 + 8 * kRealUnit) + 4 * kRealUnit * (std::fabs(yi) + std::fabs(a.f) + h);
      if (std::fabs(dist) > e) return Band{dist < 0, std::fabs(dist) + e <= near};
    }
    return ClassifyExactly(i, k, near);
  }

  // The exact fitted values rounded; false when one is beyond the range.
  bool FittedValues(Vector& out) {
    EnsureAllFitted();
    out.assign(Col(d_.m) + 1, 0.0);
    for (int i = 0; i < d_.m; ++i) {
      bool oor = false;
      out[Col(i) + 1] = RoundRational(fitted_->at(i, 0), Den(), ey_, oor);
      if (oor) return false;
    }
    return true;
  }

  // shown(l) − c*(l) as doubles within 4 units of their last place.
  Vector CoefficientDifferences(const Vector& shown) const {
    Vector out(Col(d_.p) + 1, 0.0);
    Integer a, b;
    for (int l = 0; l <= d_.p; ++l) {
      // shown = mantissa·2^e, c* = w / den · 2^(ey − E(l)).
      const Binary s = Decompose(shown[Col(l)]);
      const long ec = ey_ - ls_.exponent[Col(l)];
      const long g = s.mantissa == 0 ? ec : std::min(s.exponent, ec);
      fmpz_set_si(a.get(), static_cast<long>(s.mantissa));
      fmpz_mul(a.get(), a.get(), Den());
      Shifted(a.get(), a.get(), s.mantissa == 0 ? 0 : s.exponent - g);
      Shifted(b.get(), ls_.w.at(l, 0), ec - g);
      fmpz_sub(a.get(), a.get(), b.get());
      out[Col(l)] = static_cast<double>(ToReal(a.get(), Den(), g));
    }
    return out;
  }

  long Ey() const { return ey_; }
  const fmpz* Den() const { return ls_.den.get(); }

 private:
  static std::size_t Col(int l) { return static_cast<std::size_t>(l); }

  // The numerator of row i's fitted value without the branch column (all
  // of it without one), and the branch column's term with its + sign.
  void Numerators(int i, fmpz* base, fmpz* term) const {
    const int b = d_.branch;
    fmpz_zero(base);
    for (int l = 0; l <= d_.p; ++l) {
      if (b == 0 || l != b) fmpz_addmul(base, ls_.w.at(l, 0), ls_.z.at(i, l));
    }
    if (b > 0) {
      fmpz_abs(term, ls_.z.at(i, b));
      fmpz_mul(term, term, ls_.w.at(b, 0));
    }
  }

  void EnsureAllFitted() {
    if (fitted_) return;
    fitted_ = std::make_unique<IntegerMatrix>(d_.m, 1);
    Integer base, term, target, plus, minus;
    for (int i = 0; i < d_.m; ++i) {
      fmpz* fi = fitted_->at(i, 0);
      Numerators(i, base.get(), term.get());
      if (d_.branch == 0) {
        fmpz_set(fi, base.get());
        continue;
      }
      // The sign nearer to Y, + on a tie.
      fmpz_mul(target.get(), ls_.z.at(i, d_.p + 1), Den());
      fmpz_add(plus.get(), base.get(), term.get());
      fmpz_sub(minus.get(), base.get(), term.get());
      fmpz_sub(base.get(), target.get(), plus.get());
      fmpz_sub(term.get(), target.get(), minus.get());
      fmpz_set(fi, fmpz_cmpabs(term.get(), base.get()) < 0 ? minus.get() : plus.get());
    }
  }

  // |Y − ŷ*| against h = |ŷ*·k|, or |(max ŷ* − min ŷ*)·k / 2| where ŷ* = 0,
  // in integers: both sides times den·2^-ey, k = mantissa·2^e.
  Band ClassifyExactly(int i, double k, double near) {
    EnsureAllFitted();
    const fmpz* fi = fitted_->at(i, 0);
    Integer left, right, diff;
    const Binary kb = Decompose(k);
    const long k_up = std::max(kb.exponent, 0L);
    const long k_down = std::max(-kb.exponent, 0L);
    fmpz_mul(left.get(), ls_.z.at(i, d_.p + 1), Den());
    fmpz_sub(left.get(), left.get(), fi);
    fmpz_abs(left.get(), left.get());
    long exp2 = ey_ - k_down;
    if (fmpz_is_zero(fi)) {
      Integer hi, lo;
      fmpz_set(hi.get(), fitted_->at(0, 0));
      fmpz_set(lo.get(), fitted_->at(0, 0));
      for (int j = 1; j < d_.m; ++j) {
        if (fmpz_cmp(fitted_->at(j, 0), hi.get()) > 0) fmpz_set(hi.get(), fitted_->at(j, 0));
        if (fmpz_cmp(fitted_->at(j, 0), lo.get()) < 0) fmpz_set(lo.get(), fitted_->at(j, 0));
      }
      fmpz_sub(right.get(), hi.get(), lo.get());
      fmpz_mul_2exp(left.get(), left.get(), 1);
      exp2 -= 1;
    } else {
      fmpz_abs(right.get(), fi);
    }
    fmpz_mul_si(right.get(), right.get(), static_cast<long>(kb.mantissa));
    Shifted(left.get(), left.get(), k_down);
    Shifted(right.get(), right.get(), k_up);
    fmpz_sub(diff.get(), left.get(), right.get());
    return Band{fmpz_sgn(diff.get()) <= 0, RationalMagnitude(diff.get(), Den(), exp2) <= near};
  }

  const FitDesign& d_;
  IntegerLeastSquares ls_;
  long ey_ = 0;
  std::vector<Real> real_;
  std::unique_ptr<IntegerMatrix> fitted_;
};

// The figure that √v rounds to at 10 decimals when v is known only within
// [lo, hi]: found when both ends round alike, far enough from a tie.
bool RoundedRootOfInterval(Real lo, Real hi, double& out) {
  const Real a = std::sqrt(std::max(lo, 0.0L)) * 1e10L;
  const Real b = std::sqrt(std::max(hi, 0.0L)) * 1e10L;
  if (!(b < 1e18L)) return false;
  const Real slack = 1e-6L;
  const Real ka = std::floor(a - slack + 0.5L);
  const Real kb = std::floor(b + slack + 0.5L);
  if (ka != kb) return false;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(ka));
  bool oor = false;
  out = DecimalValue(std::string(buf, res.ptr), 10, oor);
  return !oor;
}

CheckedFit CheckExactly(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  CheckedFit out;
  const int m = d.m;
  const int p = d.p;
  const auto col = [](int l) { return static_cast<std::size_t>(l); };
  ExactFit fit(d);
  if (!fit.Solve()) return CheckedFit{FitVerdict::kSingular, {}, {}, {}};
  Vector exact;
  if (!fit.Round(exact)) return CheckedFit{FitVerdict::kOutOfRange, {}, {}, {}};

  // R and S by the rules of ComputeRS.
  Integer sst_m, mm;
  fit.Sst(sst_m);
  fmpz_set_si(mm.get(), m);
  const long ey = fit.Ey();
  const int dof = std::max(m - p - 1, 1);
  const bool spread_y = RationalMagnitude(sst_m.get(), mm.get(), 2 * ey) > 1E-300;
  double r = 0;
  double s = 0;
  bool rounded = false;
  Real sse_lo = 0;
  Real sse_hi = 0;
  if (d.branch > 0 && spread_y && fit.SseBounds(sse_lo, sse_hi)) {
    const Real sst = ToReal(sst_m.get(), mm.get(), 2 * ey);
    const Real sst_err = 4 * kRealUnit * sst;
    rounded = RoundedRootOfInterval(1 - sse_hi / (sst - sst_err) - 8 * kRealUnit,
                                    1 - sse_lo / (sst + sst_err) + 8 * kRealUnit, r) &&
              RoundedRootOfInterval(sse_lo / dof * (1 - 4 * kRealUnit), sse_hi / dof * (1 + 4 * kRealUnit), s);
  }
  if (!rounded) {
    Integer sse_num, sse_den, num, dnm;
    fit.Sse(sse_num, sse_den);
    bool oor = false;
    r = 0;
    if (spread_y) {
      // R² = 1 − SSE/SST = (sse_den·SSTm − m·sse_num) / (sse_den·SSTm).
      fmpz_mul(dnm.get(), sse_den.get(), sst_m.get());
      fmpz_set(num.get(), dnm.get());
      fmpz_submul(num.get(), mm.get(), sse_num.get());
      if (fmpz_sgn(num.get()) > 0) r = RoundedRoot(num.get(), dnm.get(), 0, 10, oor);
    } else {
      // All Y equal: R² = 1 − SSE when SSE < 1, else 0.
      Integer sse;
      fmpz_set(sse.get(), sse_num.get());
      fmpz_set(num.get(), sse_den.get());
      if (ey >= 0) {
        Shifted(sse.get(), sse.get(), 2 * ey);
      } else {
        Shifted(num.get(), num.get(), -2 * ey);
      }
      fmpz_set(dnm.get(), num.get());
      fmpz_sub(num.get(), num.get(), sse.get());
      if (fmpz_sgn(num.get()) > 0) r = RoundedRoot(num.get(), dnm.get(), 0, 10, oor);
    }
    fmpz_mul_si(sse_den.get(), sse_den.get(), dof);
    s = RoundedRoot(sse_num.get(), sse_den.get(), 2 * ey, 10, oor);
    if (oor) return CheckedFit{FitVerdict::kOutOfRange, {}, {}, {}};
  }

  // T, and which points may count either way.
  const double k = BandFraction(d.k);
  const double near = kFloorFactor * obs.spread;
  int count = 0;
  int sure_in = 0;
  int near_count = 0;
  for (int i = 0; i < m; ++i) {
    const ExactFit::Band band = fit.Classify(i, k, near);
    if (band.inside) ++count;
    if (band.near) {
      ++near_count;
    } else if (band.inside) {
      ++sure_in;
    }
  }
  const FitQuality quality{r, s, RoundHalfEven(static_cast<double>(count) / m, 10)};

  bool keep = pf.solved && pf.coefficients.size() == col(p) + 1;
  if (keep) {
    std::vector<double> max_x(col(p) + 1, 0.0);
    max_x[0] = 1;
    for (int i = 1; i <= m; ++i) {
      const double* row = d.x->RowData(i);
      for (int l = 1; l <= p; ++l) max_x[col(l)] = std::max(max_x[col(l)], std::fabs(row[l]));
    }
    for (int l = 0; l <= p && keep; ++l) {
      keep = std::fabs(pf.coefficients[col(l)] - exact[col(l)]) <=
             kRelative * std::fabs(exact[col(l)]) + CoefficientFloor(obs.spread, max_x[col(l)]);
    }
    keep = keep && std::fabs(pf.quality.R - quality.R) <= kRTolerance &&
           std::fabs(pf.quality.S - quality.S) <= STolerance(quality.S, obs.spread);
    const long shown_count = std::lround(pf.quality.T * m);
    keep = keep && shown_count >= sure_in && shown_count <= sure_in + near_count;
  }
  if (keep) {
    // The curve: the shown coefficients' exact value against the exact fit's,
    // from their differences, which doubles hold within 4 units of their
    // last place. A square-root form compares both branches: |Δ base| +
    // |Δ term|. The comparison errs on the side of the mend.
    const Vector diff = fit.CoefficientDifferences(pf.coefficients);
    const int b = d.branch;
    for (int i = 1; i <= m && keep; ++i) {
      const double* row = d.x->RowData(i);
      double base = diff[0];
      double term = 0;
      double mag = std::fabs(diff[0]);
      // What rounding each exact coefficient to a double may cost here: half
      // its last place, or below the normal range up to the smallest step,
      // times |X|.
      double allowance = kUnit * std::fabs(exact[0]) + kSubnormal;
      for (int l = 1; l <= p; ++l) {
        const double v = diff[col(l)] * (l == b ? std::fabs(row[l]) : row[l]);
        if (l == b) {
          term = v;
        } else {
          base += v;
        }
        mag += std::fabs(v);
        allowance += (kUnit * std::fabs(exact[col(l)]) + kSubnormal) * std::fabs(row[l]);
      }
      double bound = std::fabs(base) + std::fabs(term);
      if (mag > 0) bound += Up((p + 8) * kUnit * mag) + kSubnormal * (p + 2);
      keep = std::isfinite(bound) && bound <= kRelative * obs.spread + allowance * (1 - 8 * kUnit);
    }
  }
  if (keep) return out;

  out.verdict = FitVerdict::kMend;
  out.coefficients = std::move(exact);
  out.quality = quality;
  if (d.want_fitted && !fit.FittedValues(out.fitted)) return CheckedFit{FitVerdict::kOutOfRange, {}, {}, {}};
  return out;
}

}  // namespace

ObservedRange DescribeObserved(int m, std::span<const double> y, const ObservedSpread& computed) {
  ObservedRange out;
  out.computed = computed;
  if (m < 1 || static_cast<std::size_t>(m) >= y.size()) return out;
  double hi = y[1];
  double lo = y[1];
  for (int i = 1; i <= m; ++i) {
    const double v = y[static_cast<std::size_t>(i)];
    hi = std::max(hi, v);
    lo = std::min(lo, v);
    out.max_abs = std::max(out.max_abs, std::fabs(v));
    out.sum_abs += std::fabs(v);
  }
  out.spread = hi > lo ? hi - lo : out.max_abs;
  if (!std::isfinite(out.spread)) out.spread = out.max_abs;
  return out;
}

Vector ColumnNorms(const Matrix& normal, int m, int p) {
  if (normal.Rows() <= p + 1 || normal.Cols() <= p + 1) return {};
  Vector out(static_cast<std::size_t>(p) + 1, 0.0);
  const double raise = 1 + (m + 8) * kUnit * 1.01;
  for (int j = 0; j <= p; ++j) out[static_cast<std::size_t>(j)] = Up(std::sqrt(normal(j + 1, j + 1) * raise));
  return out;
}

PrescribedFit PrescribeLinearFit(int m, int p, std::span<const double> y, const Matrix& x, const PrescribedSolve& solve,
                                 double k, const ObservedSpread& spread, Vector& fitted) {
  PrescribedFit out;
  fitted.assign(static_cast<std::size_t>(m) + 1, 0.0);
  if (!solve.solved || solve.shown.size() < static_cast<std::size_t>(p) + 1) return out;
  for (int i = 1; i <= m; ++i) {
    double f = solve.shown[0];
    for (int j = 1; j <= p; ++j) f = x(i, j) * solve.shown[static_cast<std::size_t>(j)] + f;
    if (!std::isfinite(f)) return out;
    fitted[static_cast<std::size_t>(i)] = f;
  }
  out.solved = true;
  out.coefficients.assign(solve.shown.begin(), solve.shown.begin() + p + 1);
  out.fitted = fitted;
  out.quality = RateFit(m, y, fitted, p, k, spread, &out.margins);
  out.error_bounds = LeastSquaresErrorBounds(m, p, y, x, solve);
  out.column_norms = ColumnNorms(solve.normal, m, p);
  return out;
}

CheckedFit CheckFit(const FitDesign& design, const PrescribedFit& prescribed, const ObservedRange& observed) {
  if (design.x == nullptr || design.m < 1 || design.p < 0 || design.p >= kMaxColumns || design.branch < 0 ||
      design.branch > design.p || static_cast<std::size_t>(design.m) >= design.y.size() ||
      design.x->Rows() <= design.m || design.x->Cols() <= design.p) {
    return CheckedFit{FitVerdict::kSingular, {}, {}, {}};
  }
  if (ProvedByBounds(design, prescribed, observed)) return {};
  return CheckExactly(design, prescribed, observed);
}

}  // namespace chengheng
