#include "inference/fit_details.h"

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <numbers>

#include "linalg/exact_integers.h"

namespace chengheng {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// q·2^exp2 rounded to the nearest double; ±infinity beyond the range.
double Round(const fmpq* q, long exp2) {
  bool out_of_range = false;
  const double v = RoundRational(fmpq_numref(q), fmpq_denref(q), exp2, out_of_range);
  if (out_of_range) return fmpq_sgn(q) < 0 ? -kInfinity : kInfinity;
  return v;
}

// √(q·2^exp2) for q >= 0, exp2 even: the square root of the exactly
// computed argument rounded once (so within an ulp of the true root).
double Root(const fmpq* q, long exp2) {
  const double direct = Round(q, exp2);
  if (direct == 0 || direct >= std::numeric_limits<double>::min()) return std::sqrt(direct);
  // Below the normal range the rounded argument has lost digits: root the
  // rational part and scale by half the (even) power.
  return std::ldexp(std::sqrt(Round(q, exp2 % 2)), static_cast<int>(exp2 / 2));
}

// q /= by, for a small integer by.
void DivideBy(fmpq* q, long by) {
  Integer divisor;
  fmpz_set_si(divisor.get(), by);
  fmpq_div_fmpz(q, q, divisor.get());
}

// out = 1 − x (out may be x).
void OneMinus(fmpq* out, const fmpq* x) {
  Rational one;
  fmpq_one(one.get());
  fmpq_sub(out, one.get(), x);
}

// The sum of squares of scaled column k about its mean, G(k, k) −
// G(0, k)²/G(0, 0), column 0 being the constant.
void CentredSquares(fmpq* out, const IntegerMatrix& gram, int k) {
  Integer square;
  fmpz_mul(square.get(), gram.at(0, k), gram.at(0, k));
  Rational mean_part;
  fmpq_set_fmpz_frac(mean_part.get(), square.get(), gram.at(0, 0));
  fmpq_set_fmpz(out, gram.at(k, k));
  fmpq_sub(out, out, mean_part.get());
}

// ln(q·2^exp2) for q > 0, without forming q as a double.
double Log(const fmpq* q, long exp2) {
  return fmpz_dlog(fmpq_numref(q)) - fmpz_dlog(fmpq_denref(q)) + static_cast<double>(exp2) * std::numbers::ln2;
}

bool Valid(const LinearModel& model, double level) {
  const int q = model.p + (model.constant ? 1 : 0);
  if (model.m < 1 || model.p < 0 || q < 1 || q > 25 || static_cast<std::size_t>(model.m) >= model.y.size()) return false;
  if (!(level > 0 && level < 1)) return false;
  if (model.p > 0 && (model.x == nullptr || model.x->Rows() <= model.m || model.x->Cols() <= model.p)) return false;
  for (int i = 1; i <= model.m; ++i) {
    if (!std::isfinite(model.y[static_cast<std::size_t>(i)])) return false;
    for (int j = 1; j <= model.p; ++j) {
      if (!std::isfinite((*model.x)(i, j))) return false;
    }
  }
  return true;
}

}  // namespace

// The exact solution in scaled integers: c(k) = w(k)/den·2^(e(y) − e(k)),
// (X'X)⁻¹(k, l) = inv(k, l)/den·2^(−e(k) − e(l)), s² = variance·2^(2e(y)).
struct ExactSolutionState {
  ExactSolutionState(int q) : q(q), inv(q, q), w(q, 1) {}
  int q;
  bool constant = true;
  std::vector<long> e;  // 0..q (q: y)
  IntegerMatrix inv;
  IntegerMatrix w;
  Integer den;
  Rational variance;
  double critical = 0;  // Student's t quantile at the level
};

double CriticalT(int df, double level) {
  const boost::math::students_t student(df);
  return boost::math::quantile(boost::math::complement(student, (1 - level) / 2));
}

double TwoSidedP(int df, double t) {
  const boost::math::students_t student(df);
  return std::isfinite(t) ? 2 * boost::math::cdf(boost::math::complement(student, std::fabs(t))) : 0.0;
}

void SetLikelihood(FitSummary& s, double log_rss) {
  const double n = s.n;
  s.has_likelihood = true;
  s.log_likelihood = -0.5 * n * (std::log(2 * std::numbers::pi) + 1 - std::log(n) + log_rss);
  s.aic = -2 * s.log_likelihood + 2.0 * (s.parameters + 1);
  s.bic = -2 * s.log_likelihood + std::log(n) * (s.parameters + 1);
}

FitDetails ComputeFitDetails(const LinearModel& model, double level, bool with_points) {
  FreeCacheAtThreadEnd();
  FitDetails out;
  out.level = level;
  if (!Valid(model, level)) return out;
  const int m = model.m;
  const int shift = model.constant ? 0 : 1;  // parameter k is the column k + shift (0: the constant)
  const int q = model.p + 1 - shift;         // the number of parameters
  const auto value = [&](int i, int k) {
    if (k == q) return model.y[static_cast<std::size_t>(i)];
    return k + shift == 0 ? 1.0 : (*model.x)(i, k + shift);
  };

  // The columns (parameters 0..q−1, then y) scaled to integers by their own
  // powers of two: value(i, k) = z(i, k)·2^e(k).
  IntegerMatrix z(m, q + 1);
  IntegerMatrix zt(q + 1, m);
  std::vector<long> e(static_cast<std::size_t>(q) + 1);
  std::vector<Binary> column(static_cast<std::size_t>(m));
  for (int k = 0; k <= q; ++k) {
    for (int i = 1; i <= m; ++i) column[static_cast<std::size_t>(i) - 1] = Decompose(value(i, k));
    e[static_cast<std::size_t>(k)] = CommonExponent(column);
    for (int i = 0; i < m; ++i) {
      SetScaled(zt.at(k, i), column[static_cast<std::size_t>(i)], e[static_cast<std::size_t>(k)]);
      fmpz_set(z.at(i, k), zt.at(k, i));
    }
  }
  IntegerMatrix gram(q + 1, q + 1);
  fmpz_mat_mul(gram.get(), zt.get(), z.get());

  // (Z'Z)⁻¹ = inv / den over the parameters' columns; the scaled
  // coefficients w = inv·Z'y / den, so c(k) = w(k)·2^(e(y) − e(k)).
  IntegerMatrix normal(q, q);
  IntegerMatrix zy(q, 1);
  for (int k = 0; k < q; ++k) {
    for (int l = 0; l < q; ++l) fmpz_set(normal.at(k, l), gram.at(k, l));
    fmpz_set(zy.at(k, 0), gram.at(k, q));
  }
  IntegerMatrix inv(q, q);
  Integer den;
  if (!fmpz_mat_inv(inv.get(), den.get(), normal.get())) {
    out.status = DetailsStatus::kSingular;
    return out;
  }
  if (fmpz_sgn(den.get()) < 0) {
    fmpz_neg(den.get(), den.get());
    fmpz_mat_neg(inv.get(), inv.get());
  }
  IntegerMatrix w(q, 1);
  fmpz_mat_mul(w.get(), inv.get(), zy.get());
  const long ey = e[static_cast<std::size_t>(q)];

  out.parameters.resize(static_cast<std::size_t>(q));
  for (int k = 0; k < q; ++k) {
    Rational c;
    fmpq_set_fmpz_frac(c.get(), w.at(k, 0), den.get());
    const double estimate = Round(c.get(), ey - e[static_cast<std::size_t>(k)]);
    if (!std::isfinite(estimate)) {
      out.status = DetailsStatus::kOutOfRange;
      out.parameters.clear();
      return out;
    }
    out.parameters[static_cast<std::size_t>(k)].estimate = estimate;
  }

  FitSummary& s = out.summary;
  s.n = m;
  s.parameters = q;
  s.degrees_of_freedom = m - q;

  // RSS = (y'y − w'Z'y)·2^(2e(y)), exactly.
  Rational rss;
  {
    Integer dot;
    for (int k = 0; k < q; ++k) fmpz_addmul(dot.get(), zy.at(k, 0), w.at(k, 0));
    Integer num;
    fmpz_mul(num.get(), den.get(), gram.at(q, q));
    fmpz_sub(num.get(), num.get(), dot.get());
    fmpq_set_fmpz_frac(rss.get(), num.get(), den.get());
  }
  s.rss = Round(rss.get(), 2 * ey);
  const bool perfect = fmpq_is_zero(rss.get());

  // The total sum of squares about the mean (about 0 without a constant).
  Rational tss;
  if (model.constant) {
    CentredSquares(tss.get(), gram, q);
  } else {
    fmpq_set_fmpz(tss.get(), gram.at(q, q));
  }
  const int intercept = model.constant ? 1 : 0;
  Rational unexplained;  // RSS / TSS
  const bool has_tss = !fmpq_is_zero(tss.get());
  if (has_tss) {
    fmpq_div(unexplained.get(), rss.get(), tss.get());
    Rational r2;
    OneMinus(r2.get(), unexplained.get());
    s.r_squared = Round(r2.get(), 0);
  } else {
    s.r_squared = std::numeric_limits<double>::quiet_NaN();
  }

  if (s.degrees_of_freedom <= 0) {
    out.status = DetailsStatus::kNoDegreesOfFreedom;
    s.adjusted_r_squared = std::numeric_limits<double>::quiet_NaN();
    return out;
  }
  out.status = DetailsStatus::kReady;
  const int df = s.degrees_of_freedom;

  if (has_tss) {
    Rational adjusted;
    fmpq_mul_si(adjusted.get(), unexplained.get(), m - intercept);
    DivideBy(adjusted.get(), df);
    OneMinus(adjusted.get(), adjusted.get());
    s.adjusted_r_squared = Round(adjusted.get(), 0);
  } else {
    s.adjusted_r_squared = std::numeric_limits<double>::quiet_NaN();
  }

  // s² = RSS / df, scaled by 2^(2e(y)).
  Rational variance;
  fmpq_set(variance.get(), rss.get());
  DivideBy(variance.get(), df);
  s.sigma = Root(variance.get(), 2 * ey);

  const double critical = CriticalT(df, level);
  for (int k = 0; k < q; ++k) {
    ParameterDetails& d = out.parameters[static_cast<std::size_t>(k)];
    const long ek = e[static_cast<std::size_t>(k)];
    // var(c(k)) = s²·inv(k, k)/den·2^(2(e(y) − e(k))).
    Rational var;
    fmpq_mul_fmpz(var.get(), variance.get(), inv.at(k, k));
    fmpq_div_fmpz(var.get(), var.get(), den.get());
    d.std_error = Root(var.get(), 2 * (ey - ek));
    if (!perfect) {
      // t² = w(k)² / (den·s²·inv(k, k)); the powers of two cancel.
      Rational t2;
      Integer square;
      fmpz_mul(square.get(), w.at(k, 0), w.at(k, 0));
      fmpq_set_fmpz_frac(t2.get(), square.get(), den.get());
      fmpq_div(t2.get(), t2.get(), variance.get());
      fmpq_div_fmpz(t2.get(), t2.get(), inv.at(k, k));
      const double t = std::sqrt(Round(t2.get(), 0));
      d.has_test = true;
      d.t = fmpz_sgn(w.at(k, 0)) < 0 ? -t : t;
      d.p_value = TwoSidedP(df, t);
      d.lower = d.estimate - critical * d.std_error;
      d.upper = d.estimate + critical * d.std_error;
    }
    if (model.constant && k > 0 && model.p >= 2) {
      // VIF = (X'X)⁻¹(k, k)·Σ(X − X̄)², the powers of two cancelling.
      Rational centred;
      CentredSquares(centred.get(), gram, k);
      fmpq_mul_fmpz(centred.get(), centred.get(), inv.at(k, k));
      fmpq_div_fmpz(centred.get(), centred.get(), den.get());
      d.has_vif = true;
      d.vif = Round(centred.get(), 0);
    }
  }

  // F = ((TSS − RSS) / (q − 1)) / (RSS / df) for a model with a constant.
  if (model.constant && q > 1 && !perfect && has_tss) {
    Rational f;
    fmpq_sub(f.get(), tss.get(), rss.get());
    DivideBy(f.get(), q - 1);
    fmpq_div(f.get(), f.get(), variance.get());
    s.has_f = true;
    s.f = Round(f.get(), 0);
    const boost::math::fisher_f fisher(q - 1, df);
    s.f_p_value = std::isfinite(s.f) ? boost::math::cdf(boost::math::complement(fisher, s.f)) : 0.0;
  }

  // logL = −n/2·(ln 2π + 1 − ln n + ln RSS); σ is counted as a parameter.
  if (!perfect) SetLikelihood(s, Log(rss.get(), 2 * ey));

  {
    auto state = std::make_shared<ExactSolutionState>(q);
    state->constant = model.constant;
    state->e = e;
    fmpz_mat_set(state->inv.get(), inv.get());
    fmpz_mat_set(state->w.get(), w.get());
    fmpz_set(state->den.get(), den.get());
    fmpq_set(state->variance.get(), variance.get());
    state->critical = critical;
    out.exact = std::move(state);
  }

  if (!with_points) return out;
  // h(i) = z(i)'·inv·z(i) / den; the residual r(i) = (den·z(i, y) −
  // z(i)'w)/den·2^e(y).
  IntegerMatrix zp(m, q);
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < q; ++k) fmpz_set(zp.at(i, k), z.at(i, k));
  }
  IntegerMatrix zinv(m, q);
  fmpz_mat_mul(zinv.get(), zp.get(), inv.get());
  out.points.resize(static_cast<std::size_t>(m));
  // Each figure is a fraction of integers rounded directly (no reduction
  // to lowest terms, which would cost a gcd per figure): with s² = vn/vd,
  // standardised² = resid²·vd / (den·vn·room), room = den·(1 − h), and
  // Cook = standardised²·h / (q(1 − h)).
  const fmpz* vn = fmpq_numref(variance.get());
  const fmpz* vd = fmpq_denref(variance.get());
  Integer den_vn;
  fmpz_mul(den_vn.get(), den.get(), vn);
  Integer hat, fit, resid, room, num, divisor;
  bool out_of_range = false;
  RationalRounder rounder;
  const auto round = [&](const fmpz* a, const fmpz* b, long exp2) {
    const double v = rounder.Round(a, b, exp2, out_of_range);
    return out_of_range ? (fmpz_sgn(a) * fmpz_sgn(b) < 0 ? -kInfinity : kInfinity) : v;
  };
  for (int i = 0; i < m; ++i) {
    PointDetails& pt = out.points[static_cast<std::size_t>(i)];
    // Started by a product, not from zero: FLINT would release the big
    // integers' storage on every reset and take it again.
    fmpz_mul(hat.get(), zinv.at(i, 0), z.at(i, 0));
    fmpz_mul(fit.get(), w.at(0, 0), z.at(i, 0));
    for (int k = 1; k < q; ++k) {
      fmpz_addmul(hat.get(), zinv.at(i, k), z.at(i, k));
      fmpz_addmul(fit.get(), w.at(k, 0), z.at(i, k));
    }
    pt.fitted = round(fit.get(), den.get(), ey);
    fmpz_mul(resid.get(), den.get(), z.at(i, q));
    fmpz_sub(resid.get(), resid.get(), fit.get());
    pt.residual = round(resid.get(), den.get(), ey);
    pt.leverage = round(hat.get(), den.get(), 0);
    fmpz_sub(room.get(), den.get(), hat.get());
    if (perfect || fmpz_sgn(room.get()) <= 0) continue;
    fmpz_mul(num.get(), resid.get(), resid.get());
    fmpz_mul(num.get(), num.get(), vd);
    fmpz_mul(divisor.get(), den_vn.get(), room.get());
    const double standardized = std::sqrt(round(num.get(), divisor.get(), 0));
    pt.has_standardized = true;
    pt.standardized = fmpz_sgn(resid.get()) < 0 ? -standardized : standardized;
    fmpz_mul(num.get(), num.get(), hat.get());
    fmpz_mul(divisor.get(), divisor.get(), room.get());
    fmpz_mul_si(divisor.get(), divisor.get(), q);
    pt.cooks_distance = round(num.get(), divisor.get(), 0);
  }
  return out;
}

PointIntervals IntervalsAt(const FitDetails& details, std::span<const double> x) {
  PointIntervals out;
  const ExactSolutionState* st = details.exact.get();
  if (details.status != DetailsStatus::kReady || st == nullptr) return out;
  const int q = st->q;
  const int shift = st->constant ? 0 : 1;
  if (x.size() < static_cast<std::size_t>(q + shift)) return out;
  FreeCacheAtThreadEnd();
  // u(k) = value(k)·2^−e(k) = U(k)·2^c with integers U(k).
  std::vector<Binary> parts(static_cast<std::size_t>(q));
  for (int k = 0; k < q; ++k) {
    const double v = k + shift == 0 ? 1.0 : x[static_cast<std::size_t>(k + shift)];
    if (!std::isfinite(v)) return out;
    parts[static_cast<std::size_t>(k)] = Decompose(v);
    parts[static_cast<std::size_t>(k)].exponent -= st->e[static_cast<std::size_t>(k)];
  }
  const long c = CommonExponent(parts);
  IntegerMatrix u(q, 1);
  for (int k = 0; k < q; ++k) SetScaled(u.at(k, 0), parts[static_cast<std::size_t>(k)], c);
  // ŷ = (Σ w(k)U(k)) / den · 2^(e(y) + c); x'(X'X)⁻¹x = U'·inv·U / den · 2^(2c).
  Integer fit;
  for (int k = 0; k < q; ++k) fmpz_addmul(fit.get(), st->w.at(k, 0), u.at(k, 0));
  const long ey = st->e[static_cast<std::size_t>(q)];
  bool out_of_range = false;
  out.fitted = RoundRational(fit.get(), st->den.get(), ey + c, out_of_range);
  if (out_of_range) return out;
  IntegerMatrix inv_u(q, 1);
  fmpz_mat_mul(inv_u.get(), st->inv.get(), u.get());
  Integer quad;
  for (int k = 0; k < q; ++k) fmpz_addmul(quad.get(), u.at(k, 0), inv_u.at(k, 0));
  // s²·x'(X'X)⁻¹x = variance·quad/den · 2^(2e(y) + 2c).
  Rational mean_var;
  fmpq_set_fmpz_frac(mean_var.get(), quad.get(), st->den.get());
  if (c >= 0) {
    fmpq_mul_2exp(mean_var.get(), mean_var.get(), static_cast<ulong>(2 * c));
  } else {
    fmpq_div_2exp(mean_var.get(), mean_var.get(), static_cast<ulong>(-2 * c));
  }
  Rational one_more;  // 1 + x'(X'X)⁻¹x
  fmpq_one(one_more.get());
  fmpq_add(one_more.get(), one_more.get(), mean_var.get());
  fmpq_mul(mean_var.get(), mean_var.get(), st->variance.get());
  fmpq_mul(one_more.get(), one_more.get(), st->variance.get());
  const double confidence = st->critical * Root(mean_var.get(), 2 * ey);
  const double prediction = st->critical * Root(one_more.get(), 2 * ey);
  if (!std::isfinite(confidence) || !std::isfinite(prediction)) return out;
  out.confidence_lower = out.fitted - confidence;
  out.confidence_upper = out.fitted + confidence;
  out.prediction_lower = out.fitted - prediction;
  out.prediction_upper = out.fitted + prediction;
  out.ok = true;
  return out;
}

}  // namespace chengheng
