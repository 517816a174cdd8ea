#include "fitting/fit_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "linalg/exact_integers.h"
#include "numeric/number_text.h"

namespace chengheng {
namespace {

constexpr double kUnit = 0x1p-53;         // the unit roundoff of doubles
constexpr double kRelative = 1e-6;        // coefficients, curve, S
constexpr double kFloorFactor = 1e-9;     // coefficient floors, S floor, the band's edge
constexpr double kRTolerance = 1e-8;
constexpr double kLastDecimal = 1e-10;    // one unit of the 10th decimal
constexpr double kHalfDecimal = 5e-11;    // what rounding to 10 decimals moves a figure
// Absolute slack per point against underflow inside the bounds' own
// arithmetic (each step can lose at most 2^-1074 there).
constexpr double kTiny = 0x1p-1000;
constexpr int kMaxColumns = 25;
constexpr double kSubnormal = 0x1p-1074;  // the smallest step of doubles

double CoefficientFloor(double spread, double max_x) { return max_x > 0 ? kFloorFactor * spread / max_x : 0.0; }
double STolerance(double s, double spread) { return kRelative * s + kFloorFactor * spread + kLastDecimal; }

// ---------------------------------------------------------------------------
// The proof from bounds. With |cj − c*j| <= err(j) known, each point's fitted
// value is within dev of the exact one (err times |X| plus the rounding of
// its evaluation, and both branches' distance where a square-root point
// could choose either). That bounds the curve, every residual, hence SSE,
// R and S, and tells which points lie so far from their band's edges that
// T counts them as the exact T does.
bool ProvedByBounds(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  const int m = d.m;
  const int p = d.p;
  const Vector& c = pf.coefficients;
  const Vector& err = pf.error_bounds;
  if (!pf.solved || p >= kMaxColumns || err.size() != static_cast<std::size_t>(p) + 1 ||
      c.size() != err.size() || !obs.computed.ok || pf.quality.R < 0) {
    return false;
  }
  for (const double e : err) {
    if (!std::isfinite(e)) return false;
  }
  const double k = BandFraction(d.k);
  const double curve_tol = kRelative * obs.spread;
  const double near = kFloorFactor * obs.spread;
  const Matrix& x = *d.x;
  const int b = d.branch;
  std::array<double, kMaxColumns> max_x{};
  max_x[0] = 1;
  double sum_e2 = 0;
  double sse_err = 0;
  for (int i = 1; i <= m; ++i) {
    const double* row = x.RowData(i);
    const double yi = d.y[static_cast<std::size_t>(i)];
    double mag = std::fabs(c[0]);
    double delta = err[0];
    double lower = std::max(std::fabs(c[0]) - err[0], 0.0);
    for (int j = 1; j <= p; ++j) {
      const double a = std::fabs(row[j]);
      max_x[static_cast<std::size_t>(j)] = std::max(max_x[static_cast<std::size_t>(j)], a);
      const double cj = std::fabs(c[static_cast<std::size_t>(j)]);
      const double ej = err[static_cast<std::size_t>(j)];
      mag += cj * a;
      delta += ej * a;
      lower += std::max(cj - ej, 0.0) * a;
    }
    delta = delta * (1 + 8 * kUnit) + kTiny;
    // The curve: rounding the exact coefficients to doubles alone may move
    // it by u·Σ|c*j·Xj| >= u·lower.
    if (!(delta <= curve_tol + kUnit * lower * (1 - 8 * kUnit))) return false;
    // The fitted value in doubles against the exact one; the evaluation of
    // a form takes at most a dozen roundings, each within u of its terms.
    double dev = delta + 16 * kUnit * mag;
    const double f = pf.fitted[static_cast<std::size_t>(i)];
    if (b > 0) {
      double base = c[0];
      for (int j = 1; j <= p; ++j) {
        if (j != b) base += c[static_cast<std::size_t>(j)] * row[j];
      }
      const double s = c[static_cast<std::size_t>(b)] * std::fabs(row[b]);
      const double margin = std::fabs(std::fabs(yi - (base + s)) - std::fabs(yi - (base - s)));
      if (!(margin > 2 * dev + 64 * kUnit * (mag + std::fabs(yi)))) dev += 2 * std::fabs(s) * (1 + 8 * kUnit);
    }
    if (!std::isfinite(dev) || !std::isfinite(f)) return false;
    const double e = yi - f;
    const double ae = std::fabs(e);
    const double eps = dev + 2 * kUnit * ae + kTiny;
    sum_e2 += e * e;
    sse_err += (2 * ae + eps) * eps;
    // T: a fitted value that may be 0 exactly takes another band rule.
    if (!(std::fabs(f) > dev)) return false;
    const double h = std::fabs(f * k);
    const double dist = std::min(std::fabs(yi - (f - h)), std::fabs(yi - (h + f)));
    const double edge_err = dev * (1 + k) * (1 + 8 * kUnit) + 8 * kUnit * (std::fabs(f) + h + std::fabs(yi)) + kTiny;
    if (dist <= edge_err && dist + edge_err > near) return false;
  }
  if (!std::isfinite(sum_e2) || !std::isfinite(sse_err)) return false;

  for (int j = 0; j <= p; ++j) {
    const double cj = std::fabs(c[static_cast<std::size_t>(j)]);
    const double ej = err[static_cast<std::size_t>(j)];
    // |c − round(c*)| <= err + u·|c*|, and |c*| >= |c| − err.
    const double total = (ej + kUnit * (cj + ej)) * (1 + 8 * kUnit);
    if (!(total * (1 + kRelative) <= kRelative * cj + CoefficientFloor(obs.spread, max_x[static_cast<std::size_t>(j)]))) {
      return false;
    }
  }

  // SSE* and SST* (the latter from the mean as computed: Σ(Y − mean)² =
  // SST* + m·(mean − Ȳ)²).
  const double gamma = (m + 8) * kUnit * 1.01;
  const double sse_lo = std::max(0.0, sum_e2 * (1 - gamma) - sse_err);
  const double sse_hi = (sum_e2 * (1 + gamma) + sse_err) * (1 + 4 * kUnit);
  const double sst = obs.computed.sst;
  const double e_mean = gamma * obs.sum_abs / m + kUnit * std::fabs(obs.computed.mean) * 1.01;
  const double sst_hi = sst * (1 + gamma);
  const double sst_lo = sst * (1 - gamma) - m * e_mean * e_mean * (1 + gamma);
  if (!(sst > 1E-300) || !(sst_lo > 1E-300 * (1 + 1e-9)) || !std::isfinite(sst_hi)) return false;
  const double r2_lo = 1 - sse_hi / sst_lo * (1 + 4 * kUnit) - 4 * kUnit;
  const double r2_hi = 1 - sse_lo / sst_hi * (1 - 4 * kUnit) + 4 * kUnit;
  const double r_lo = std::sqrt(std::max(r2_lo, 0.0)) * (1 - 4 * kUnit) - kHalfDecimal;
  const double r_hi = std::sqrt(std::clamp(r2_hi, 0.0, 1.0)) * (1 + 4 * kUnit) + kHalfDecimal;
  const double r = pf.quality.R;
  const double r_tol = kRTolerance * (1 - 1e-6);
  if (!(r - r_lo <= r_tol && r_hi - r <= r_tol)) return false;

  const int dof = std::max(m - p - 1, 1);
  const double s_lo = std::max(std::sqrt(sse_lo / dof) * (1 - 4 * kUnit) - kHalfDecimal, 0.0);
  const double s_hi = std::sqrt(sse_hi / dof) * (1 + 4 * kUnit) + kHalfDecimal;
  const double s = pf.quality.S;
  return s - s_lo <= STolerance(s_lo, obs.spread) * (1 - 1e-6) && s_hi - s <= STolerance(s_hi, obs.spread) * (1 - 1e-6);
}

// ---------------------------------------------------------------------------
// The exact figures.

// √(num / den · 2^exp2) rounded to `decimals` decimals, ties to even, as the
// double nearest that decimal (num >= 0, den > 0). out_of_range when it
// passes the largest double.
double RoundedRoot(const fmpz* num, const fmpz* den, long exp2, int decimals, bool& out_of_range) {
  out_of_range = false;
  Integer a, b, q, root, lhs, rhs;
  fmpz_set(a.get(), num);
  fmpz_set(b.get(), den);
  Integer scale;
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
  std::string all(text);
  flint_free(text);
  const auto places = static_cast<std::size_t>(decimals);
  if (all.size() <= places) all = std::string(places + 1 - all.size(), '0') + all;
  const std::string digits = all.substr(0, all.size() - places) + "." + all.substr(all.size() - places);
  double v = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) {
    out_of_range = true;
    return 0;
  }
  return v;
}

// dest = a·2^shift (shift >= 0).
void Shifted(fmpz* dest, const fmpz* a, long shift) { fmpz_mul_2exp(dest, a, static_cast<ulong>(shift)); }

CheckedFit CheckExactly(const FitDesign& d, const PrescribedFit& pf, const ObservedRange& obs) {
  CheckedFit out;
  const int m = d.m;
  const int p = d.p;
  const int b = d.branch;
  const Matrix& x = *d.x;
  IntegerLeastSquares ls(m, p);
  if (!SolveIntegerLeastSquares(d.y, x, ls) || !ls.solved) {
    out.verdict = FitVerdict::kSingular;
    return out;
  }
  const auto col = [](int l) { return static_cast<std::size_t>(l); };
  const long ey = ls.exponent[col(p + 1)];
  const fmpz* den = ls.den.get();

  Vector exact(col(p) + 1, 0.0);
  for (int l = 0; l <= p; ++l) {
    bool oor = false;
    exact[col(l)] = RoundRational(ls.w.at(l, 0), den, ey - ls.exponent[col(l)], oor);
    if (oor) {
      out.verdict = FitVerdict::kOutOfRange;
      return out;
    }
  }

  // The exact fitted values as numerators F(i) over den·2^-ey: the part
  // without the branch column (base) and the branch column's term with its
  // + sign (term); F = base ± term, the sign nearer to Y.
  IntegerMatrix base(m, 1);
  IntegerMatrix term(m, 1);
  IntegerMatrix fitted(m, 1);
  Integer target, t1, t2;
  for (int i = 0; i < m; ++i) {
    fmpz* fb = base.at(i, 0);
    for (int l = 0; l <= p; ++l) {
      if (l != b || b == 0) fmpz_addmul(fb, ls.w.at(l, 0), ls.z.at(i, l));
    }
    fmpz* fi = fitted.at(i, 0);
    if (b > 0) {
      fmpz* ft = term.at(i, 0);
      fmpz_abs(t1.get(), ls.z.at(i, b));
      fmpz_mul(ft, ls.w.at(b, 0), t1.get());
      fmpz_mul(target.get(), ls.z.at(i, p + 1), den);
      fmpz_add(t1.get(), fb, ft);  // + branch
      fmpz_sub(t2.get(), fb, ft);  // - branch
      Integer dp, dm;
      fmpz_sub(dp.get(), target.get(), t1.get());
      fmpz_sub(dm.get(), target.get(), t2.get());
      fmpz_set(fi, fmpz_cmpabs(dm.get(), dp.get()) < 0 ? t2.get() : t1.get());
    } else {
      fmpz_set(fi, fb);
    }
  }

  // SSE (numerator over den²·2^-2ey), SST (Σ(z − z̄)² times m), T.
  const Binary kb = Decompose(BandFraction(d.k));
  const long k_up = std::max(kb.exponent, 0L);     // k's power of two on the right side
  const long k_down = std::max(-kb.exponent, 0L);  // moved to the left side
  Integer k_mant;
  fmpz_set_si(k_mant.get(), static_cast<long>(kb.mantissa));
  Integer fmax, fmin;
  fmpz_set(fmax.get(), fitted.at(0, 0));
  fmpz_set(fmin.get(), fitted.at(0, 0));
  for (int i = 1; i < m; ++i) {
    if (fmpz_cmp(fitted.at(i, 0), fmax.get()) > 0) fmpz_set(fmax.get(), fitted.at(i, 0));
    if (fmpz_cmp(fitted.at(i, 0), fmin.get()) < 0) fmpz_set(fmin.get(), fitted.at(i, 0));
  }
  Integer sse, sy, syy, residual, left, right, diff, width;
  fmpz_sub(width.get(), fmax.get(), fmin.get());
  const double near = kFloorFactor * obs.spread;
  int count = 0;
  int sure_in = 0;
  int near_count = 0;
  for (int i = 0; i < m; ++i) {
    const fmpz* zy = ls.z.at(i, p + 1);
    fmpz_add(sy.get(), sy.get(), zy);
    fmpz_addmul(syy.get(), zy, zy);
    fmpz_mul(target.get(), zy, den);
    fmpz_sub(residual.get(), target.get(), fitted.at(i, 0));
    fmpz_addmul(sse.get(), residual.get(), residual.get());
    // |Y − ŷ| against h = |ŷ·k|, or |(max ŷ − min ŷ)·k / 2| where ŷ = 0.
    fmpz_abs(left.get(), residual.get());
    long exp2 = ey - k_down;
    if (fmpz_is_zero(fitted.at(i, 0))) {
      fmpz_mul(right.get(), width.get(), k_mant.get());
      fmpz_mul_2exp(left.get(), left.get(), 1);
      exp2 -= 1;
    } else {
      fmpz_abs(right.get(), fitted.at(i, 0));
      fmpz_mul(right.get(), right.get(), k_mant.get());
    }
    Shifted(left.get(), left.get(), k_down);
    Shifted(right.get(), right.get(), k_up);
    fmpz_sub(diff.get(), left.get(), right.get());
    const bool inside = fmpz_sgn(diff.get()) <= 0;
    const bool is_near = RationalMagnitude(diff.get(), den, exp2) <= near;
    if (inside) ++count;
    if (is_near) ++near_count;
    else if (inside) ++sure_in;
  }

  // R, S, T by the rules of ComputeRS and ComputeT, exactly.
  Integer den2, sst_m, num, dnm, mm;
  fmpz_mul(den2.get(), den, den);
  fmpz_set_si(mm.get(), m);
  fmpz_mul(sst_m.get(), syy.get(), mm.get());
  fmpz_submul(sst_m.get(), sy.get(), sy.get());  // m·Σz² − (Σz)² = m·Σ(z − z̄)²
  const double sst_value = RationalMagnitude(sst_m.get(), mm.get(), 2 * ey);
  bool oor = false;
  double r = 0;
  if (sst_value > 1E-300) {
    // R² = 1 − SSE/SST = (den²·SSTm − m·SSE) / (den²·SSTm).
    fmpz_mul(dnm.get(), den2.get(), sst_m.get());
    fmpz_set(num.get(), dnm.get());
    fmpz_submul(num.get(), mm.get(), sse.get());
    if (fmpz_sgn(num.get()) > 0) r = RoundedRoot(num.get(), dnm.get(), 0, 10, oor);
  } else {
    // All Y equal: R² = 1 − SSE when SSE < 1, else 0.
    fmpz_set(num.get(), den2.get());
    Integer scaled_sse;
    fmpz_set(scaled_sse.get(), sse.get());
    if (2 * ey >= 0) {
      Shifted(scaled_sse.get(), scaled_sse.get(), 2 * ey);
    } else {
      Shifted(num.get(), num.get(), -2 * ey);
    }
    fmpz_set(dnm.get(), num.get());
    fmpz_sub(num.get(), num.get(), scaled_sse.get());
    if (fmpz_sgn(num.get()) > 0) r = RoundedRoot(num.get(), dnm.get(), 0, 10, oor);
  }
  const int dof = std::max(m - p - 1, 1);
  Integer sse_den;
  fmpz_mul_si(sse_den.get(), den2.get(), dof);
  const double s = RoundedRoot(sse.get(), sse_den.get(), 2 * ey, 10, oor);
  if (oor) {
    out.verdict = FitVerdict::kOutOfRange;
    return out;
  }
  const FitQuality quality{r, s, RoundHalfEven(static_cast<double>(count) / m, 10)};

  bool keep = pf.solved && pf.coefficients.size() == col(p) + 1;
  if (keep) {
    // The coefficients, against floors from the largest |Xj|.
    std::vector<double> max_x(col(p) + 1, 0.0);
    max_x[0] = 1;
    for (int i = 1; i <= m; ++i) {
      for (int l = 1; l <= p; ++l) max_x[col(l)] = std::max(max_x[col(l)], std::fabs(x(i, l)));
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
    // The curve of the shown coefficients c = mantissa·2^e: c(l)·X_l(i) =
    // mantissa(l)·z(i, l)·2^(e(l) + E(l)), all over the common 2^g.
    std::vector<Binary> parts(col(p) + 1);
    long g = ey;
    bool any = false;
    for (int l = 0; l <= p; ++l) {
      parts[col(l)] = Decompose(pf.coefficients[col(l)]);
      if (parts[col(l)].mantissa == 0) continue;
      const long e = parts[col(l)].exponent + ls.exponent[col(l)];
      g = any ? std::min(g, e) : e;
      any = true;
    }
    IntegerMatrix shown(p + 1, 1);
    for (int l = 0; l <= p; ++l) {
      if (parts[col(l)].mantissa == 0) continue;
      fmpz_set_si(shown.at(l, 0), static_cast<long>(parts[col(l)].mantissa));
      Shifted(shown.at(l, 0), shown.at(l, 0), parts[col(l)].exponent + ls.exponent[col(l)] - g);
    }
    // Both sides over den·2^-c: the shown value times den·2^(g − c), the
    // exact numerators times 2^(ey − c).
    const long c = std::min(g, ey);
    Integer scale_shown;
    Shifted(scale_shown.get(), den, g - c);
    Integer pb, pt, db, dt;
    for (int i = 0; i < m && keep; ++i) {
      fmpz_zero(pb.get());
      fmpz_zero(pt.get());
      // What rounding each exact coefficient to a double may cost here: half
      // its last place, or below the normal range up to the smallest step,
      // times |X|.
      double allowance = kUnit * std::fabs(exact[0]) + kSubnormal;
      for (int l = 0; l <= p; ++l) {
        if (l > 0) allowance += (kUnit * std::fabs(exact[col(l)]) + kSubnormal) * std::fabs(x(i + 1, l));
        if (l == b && b > 0) {
          fmpz_abs(t1.get(), ls.z.at(i, l));
          fmpz_mul(pt.get(), shown.at(l, 0), t1.get());
        } else {
          fmpz_addmul(pb.get(), shown.at(l, 0), ls.z.at(i, l));
        }
      }
      fmpz_mul(db.get(), pb.get(), scale_shown.get());
      Shifted(t1.get(), base.at(i, 0), ey - c);
      fmpz_sub(db.get(), db.get(), t1.get());
      fmpz_abs(db.get(), db.get());
      if (b > 0) {
        fmpz_mul(dt.get(), pt.get(), scale_shown.get());
        Shifted(t1.get(), term.at(i, 0), ey - c);
        fmpz_sub(dt.get(), dt.get(), t1.get());
        fmpz_abs(dt.get(), dt.get());
        fmpz_add(db.get(), db.get(), dt.get());
      }
      keep = RationalMagnitude(db.get(), den, c) <= kRelative * obs.spread + allowance;
    }
  }
  if (keep) return out;

  out.verdict = FitVerdict::kMend;
  out.coefficients = std::move(exact);
  out.quality = quality;
  out.fitted.assign(col(m) + 1, 0.0);
  for (int i = 0; i < m; ++i) {
    out.fitted[col(i) + 1] = RoundRational(fitted.at(i, 0), den, ey, oor);
    if (oor) return CheckedFit{FitVerdict::kOutOfRange, {}, {}, {}};
  }
  return out;
}

}  // namespace

ObservedRange DescribeObserved(int m, std::span<const double> y, const ObservedSpread& computed) {
  ObservedRange out;
  out.computed = computed;
  if (m < 1 || static_cast<std::size_t>(m) >= y.size()) return out;
  double hi = y[1];
  double lo = y[1];
  double max_abs = 0;
  for (int i = 1; i <= m; ++i) {
    const double v = y[static_cast<std::size_t>(i)];
    hi = std::max(hi, v);
    lo = std::min(lo, v);
    max_abs = std::max(max_abs, std::fabs(v));
    out.sum_abs += std::fabs(v);
  }
  out.spread = hi > lo ? hi - lo : max_abs;
  if (!std::isfinite(out.spread)) out.spread = max_abs;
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
