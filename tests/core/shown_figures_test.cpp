// Every figure a fit or a solve shows, against the exact answer computed
// here with FLINT's rationals, on seeded ill-conditioned cases of each
// route: clustered and offset X for the one-variable forms, polynomial
// designs on offset X for the multivariate fit and the combination, nearly
// dependent systems with unknowns of unequal size. A figure that breaks the
// rule never shows without the notice; a mend shows the exact figures; and
// the check's own verdict keeps figures that pass and mends figures that
// fail.
#include <gtest/gtest.h>

#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "fitting/combination.h"
#include "fitting/fit_check.h"
#include "fitting/fit_quality.h"
#include "fitting/function_catalogue.h"
#include "fitting/multivariate.h"
#include "fitting/one_variable.h"
#include "fitting/term_columns.h"
#include "fitting/transform_catalogue.h"
#include "numeric/statistics.h"
#include "reports/equation_report.h"

namespace chengheng {
namespace {

// A rational number, FLINT's fmpq with value semantics.
class Q {
 public:
  // Starts at zero. Each Q owns its fmpq_t, which the copy operations duplicate by value and the
  // destructor clears.
  Q() { fmpq_init(v_); }
  // The conversion is exact. frexp splits d into f in [0.5, 1) and a power 2^e, f·2^53 is an
  // integer holding every significand bit, and the power of two is restored by one multiply or
  // divide. For 3.0, f = 0.75 and e = 2, so the numerator is 3·2^51 and dividing by 2^51 gives
  // exactly 3.
  explicit Q(double d) : Q() {
    // Zero stays the value the default constructor set.
    if (d == 0) return;
    int e = 0;
    const double f = std::frexp(d, &e);
    fmpz_set_si(fmpq_numref(v_), static_cast<long>(std::ldexp(f, 53)));
    fmpz_one(fmpq_denref(v_));
    e -= 53;
    if (e >= 0) {
      fmpq_mul_2exp(v_, v_, static_cast<ulong>(e));
    } else {
      fmpq_div_2exp(v_, v_, static_cast<ulong>(-e));
    }
  }
  Q(const Q& o) : Q() { fmpq_set(v_, o.v_); }
  Q& operator=(const Q& o) {
    fmpq_set(v_, o.v_);
    return *this;
  }
  ~Q() { fmpq_clear(v_); }
  fmpq* get() { return v_; }
  const fmpq* get() const { return v_; }

  friend Q operator+(const Q& a, const Q& b) { return Op(fmpq_add, a, b); }
  friend Q operator-(const Q& a, const Q& b) { return Op(fmpq_sub, a, b); }
  friend Q operator*(const Q& a, const Q& b) { return Op(fmpq_mul, a, b); }
  friend Q operator/(const Q& a, const Q& b) { return Op(fmpq_div, a, b); }
  friend bool operator<(const Q& a, const Q& b) { return fmpq_cmp(a.v_, b.v_) < 0; }
  friend bool operator<=(const Q& a, const Q& b) { return fmpq_cmp(a.v_, b.v_) <= 0; }
  friend bool operator==(const Q& a, const Q& b) { return fmpq_equal(a.v_, b.v_) != 0; }
  int Sign() const { return fmpq_sgn(v_); }
  Q Abs() const {
    Q r;
    fmpq_abs(r.v_, v_);
    return r;
  }
  double Approx() const { return fmpq_get_d(v_); }

 private:
  // Shared body of the four arithmetic operators: it applies the FLINT routine into a fresh
  // result, so neither operand changes.
  static Q Op(void (*f)(fmpq*, const fmpq*, const fmpq*), const Q& a, const Q& b) {
    Q r;
    f(r.v_, a.v_, b.v_);
    return r;
  }
  fmpq_t v_;
};

// The double nearest q (the neighbours of FLINT's approximation compared).
double Nearest(const Q& q) {
  // Starts from FLINT's conversion, then moves at most four times to a neighbouring double, and
  // only while that neighbour is strictly closer to q. Distances are compared exactly, and on a
  // tie the current value stays.
  double d = q.Approx();
  for (int step = 0; step < 4; ++step) {
    const double up = std::nextafter(d, INFINITY);
    const double down = std::nextafter(d, -INFINITY);
    const Q here = (Q(d) - q).Abs();
    if ((Q(up) - q).Abs() < here) {
      d = up;
    } else if ((Q(down) - q).Abs() < here) {
      d = down;
    } else {
      break;
    }
  }
  return d;
}

// √q rounded to 10 decimals (q >= 0), as the double nearest that decimal.
double Root10(const Q& q) {
  // Works in integers: t = floor(q·10^20) and r = floor(√t), which is √q scaled by 10^10 and
  // truncated. For q = 1/4, a = 10^20, b = 4, t = 25·10^18 and r = 5·10^9, which the check below
  // leaves as it is.
  fmpz_t a, b, t, r, lhs, rhs;
  fmpz_init(a), fmpz_init(b), fmpz_init(t), fmpz_init(r), fmpz_init(lhs), fmpz_init(rhs);
  fmpz_set_ui(t, 10);
  fmpz_pow_ui(t, t, 20);
  fmpz_mul(a, fmpq_numref(q.get()), t);
  fmpz_set(b, fmpq_denref(q.get()));
  fmpz_fdiv_q(t, a, b);
  fmpz_sqrt(r, t);
  // Rounds up exactly when q·10^20 > (r + 1/2)^2, tested without fractions as 4a > (2r + 1)^2·b.
  // It uses the exact numerator a, not the truncated t, and an exact half stays down.
  fmpz_mul_2exp(lhs, a, 2);
  fmpz_mul_2exp(rhs, r, 1);
  fmpz_add_ui(rhs, rhs, 1);
  fmpz_mul(rhs, rhs, rhs);
  fmpz_mul(rhs, rhs, b);
  if (fmpz_cmp(lhs, rhs) > 0) fmpz_add_ui(r, r, 1);
  char* s = fmpz_get_str(nullptr, 10, r);
  std::string digits(s);
  flint_free(s);
  fmpz_clear(a), fmpz_clear(b), fmpz_clear(t), fmpz_clear(r), fmpz_clear(lhs), fmpz_clear(rhs);
  // Pads to at least eleven digits so an integer digit stays before the point: 5000000000 becomes
  // 0.5000000000, which strtod reads as 0.5.
  if (digits.size() <= 10) digits = std::string(11 - digits.size(), '0') + digits;
  const std::string text = digits.substr(0, digits.size() - 10) + "." + digits.substr(digits.size() - 10);
  return std::strtod(text.c_str(), nullptr);
}

// The exact fit of Y = c0 + c1*X1 + ... + cp*Xp over rows 1..m of the
// doubles held; a branch column's sign at each point is the one nearer to
// Y (+ on a tie), as the square-root forms take it.
struct Exact {
  // Set when the normal equations have no unique solution; c and fitted are then left empty.
  bool singular = false;
  // Exact coefficients c0..cp, with c0 the constant.
  std::vector<Q> c;
  std::vector<Q> fitted;  // 1..m
  // R and S are square roots as Root10 gives them; T is the share of points inside their band,
  // rounded to 10 decimals.
  double R = 0;
  double S = 0;
  double T = 0;
  int sure_in = 0;     // points inside their band, not within 1e-9·spread of its edge
  int near = 0;        // points within 1e-9·spread of their band's edge
  // Y's range, or its largest magnitude when all Y are equal; it scales the tolerances used by
  // PassesRule.
  double spread = 0;
};

// Builds the normal equations XᵀX·c = Xᵀy in rationals from the doubles, so neither rounding nor
// cancellation enters. y and the rows of x are read from index 1, column 0 is the constant 1, and
// k goes through BandFraction for the band behind T.
Exact ExactFit(int m, int p, std::span<const double> y, const Matrix& x, int branch, double k) {
  Exact out;
  auto X = [&](int i, int l) { return l == 0 ? Q(1.0) : Q(x(i, l)); };
  fmpq_mat_t n, b, c;
  // FLINT initialises the matrices to zero, so the loop below can accumulate into them.
  fmpq_mat_init(n, p + 1, p + 1), fmpq_mat_init(b, p + 1, 1), fmpq_mat_init(c, p + 1, 1);
  for (int i = 1; i <= m; ++i) {
    for (int r = 0; r <= p; ++r) {
      const Q xr = X(i, r);
      fmpq_addmul(fmpq_mat_entry(b, r, 0), xr.get(), Q(y[static_cast<std::size_t>(i)]).get());
      for (int s = 0; s <= p; ++s) fmpq_addmul(fmpq_mat_entry(n, r, s), xr.get(), X(i, s).get());
    }
  }
  // Fraction-free solving returns 0 on a singular system, leaving no answer to take.
  out.singular = fmpq_mat_solve_fraction_free(c, n, b) == 0;
  for (int l = 0; l <= p && !out.singular; ++l) {
    Q q;
    fmpq_set(q.get(), fmpq_mat_entry(c, l, 0));
    out.c.push_back(q);
  }
  fmpq_mat_clear(n), fmpq_mat_clear(b), fmpq_mat_clear(c);
  if (out.singular) return out;

  double hi = y[1], lo = y[1], max_abs = 0;
  for (int i = 1; i <= m; ++i) {
    hi = std::max(hi, y[static_cast<std::size_t>(i)]);
    lo = std::min(lo, y[static_cast<std::size_t>(i)]);
    max_abs = std::max(max_abs, std::fabs(y[static_cast<std::size_t>(i)]));
  }
  // When every Y is equal, hi == lo and the largest |Y| stands in: every Y = 5 gives 5, and all
  // zero gives 0.
  out.spread = hi > lo ? hi - lo : max_abs;
  out.fitted.resize(static_cast<std::size_t>(m) + 1);
  Q sse, sum_y, sum_y2;
  for (int i = 1; i <= m; ++i) {
    const Q yi(y[static_cast<std::size_t>(i)]);
    Q base;
    Q term;
    for (int l = 0; l <= p; ++l) {
      // The branch column enters as c·|x| and its sign is chosen per point below, so the sign
      // stored in the design only shapes the normal equations.
      if (l == branch && branch > 0) {
        term = out.c[static_cast<std::size_t>(l)] * X(i, l).Abs();
      } else {
        base = base + out.c[static_cast<std::size_t>(l)] * X(i, l);
      }
    }
    const Q plus = base + term;
    const Q minus = base - term;
    // The minus branch is taken only when it is strictly nearer to Y; with no branch, or on a tie,
    // the plus value is used.
    const Q f = branch > 0 && (yi - minus).Abs() < (yi - plus).Abs() ? minus : plus;
    out.fitted[static_cast<std::size_t>(i)] = f;
    sse = sse + (yi - f) * (yi - f);
    sum_y = sum_y + yi;
    sum_y2 = sum_y2 + yi * yi;
  }
  const Q mq(static_cast<double>(m));
  // Total sum of squares as Σy² − (Σy)²/m, exact here, so its cancellation costs nothing.
  const Q sst = sum_y2 - sum_y * sum_y / mq;
  // With Y nearly constant (sst ≤ 1e-300), R² falls back to 1 − sse while sse < 1 and to 0
  // otherwise; negatives are clamped to 0 on the next line.
  Q r2 = Q(1e-300) < sst ? Q(1.0) - sse / sst : (sse < Q(1.0) ? Q(1.0) - sse : Q());
  if (r2.Sign() < 0) r2 = Q();
  out.R = Root10(r2);
  // Degrees of freedom are m − p − 1, held at least 1: m = 6 with p = 6 divides by 1, not by −1.
  out.S = Root10(sse / Q(static_cast<double>(std::max(m - p - 1, 1))));

  // T: |Y − ŷ| against |ŷ·k|, or against |(max ŷ − min ŷ)·k / 2| where ŷ = 0.
  Q fmax = out.fitted[1], fmin = out.fitted[1];
  for (int i = 2; i <= m; ++i) {
    if (fmax < out.fitted[static_cast<std::size_t>(i)]) fmax = out.fitted[static_cast<std::size_t>(i)];
    if (out.fitted[static_cast<std::size_t>(i)] < fmin) fmin = out.fitted[static_cast<std::size_t>(i)];
  }
  const Q kq(BandFraction(k));
  const Q near(1e-9 * out.spread);
  int count = 0;
  for (int i = 1; i <= m; ++i) {
    const Q& f = out.fitted[static_cast<std::size_t>(i)];
    // Half-width of the band is |ŷ·k'|, with k' from BandFraction. Where ŷ is exactly zero it is
    // half the fitted range times k'.
    const Q h = f.Sign() != 0 ? (f * kq).Abs() : ((fmax - fmin) * kq / Q(2.0)).Abs();
    // Positive distances lie outside the band; a point exactly on the edge counts as inside.
    const Q dist = (Q(y[static_cast<std::size_t>(i)]) - f).Abs() - h;
    const bool inside = dist.Sign() <= 0;
    // Points within 1e-9·spread of the edge are counted apart, since a T computed in doubles may
    // put them on either side.
    const bool is_near = dist.Abs() <= near;
    count += inside ? 1 : 0;
    out.near += is_near ? 1 : 0;
    out.sure_in += inside && !is_near ? 1 : 0;
  }
  // Rounded to 10 decimals: 7 points inside out of 9 gives 0.7777777778.
  out.T = std::round(static_cast<double>(count) / m * 1e10) / 1e10;
  return out;
}

// What a fit showed.
struct Shown {
  // Coefficients in design-column order, constant first.
  std::vector<double> c;
  double R = 0, S = 0, T = 0;
};

// Whether the shown figures pass the rule against the exact fit. `why`
// names the first figure that fails.
bool PassesRule(const Shown& s, const Exact& e, int m, int p, const Matrix& x, int branch, std::string& why) {
  std::vector<double> max_x(static_cast<std::size_t>(p) + 1, 0.0);
  // The constant's column is 1, so its floor below is 1e-9·spread.
  max_x[0] = 1;
  for (int i = 1; i <= m; ++i) {
    for (int l = 1; l <= p; ++l) max_x[static_cast<std::size_t>(l)] = std::max(max_x[static_cast<std::size_t>(l)], std::fabs(x(i, l)));
  }
  std::vector<double> rounded;
  for (int l = 0; l <= p; ++l) {
    const auto sl = static_cast<std::size_t>(l);
    rounded.push_back(Nearest(e.c[sl]));
    // Absolute floor for coefficient l: the change that moves the curve by 1e-9·spread at that
    // column's largest |x|. An all-zero column gets no floor.
    const double floor = max_x[sl] > 0 ? 1e-9 * e.spread / max_x[sl] : 0;
    // Each coefficient must lie within 1e-6, relative, of the correctly rounded exact value, plus
    // the floor.
    if (std::fabs(s.c[sl] - rounded[sl]) > 1e-6 * std::fabs(rounded[sl]) + floor) {
      why = "coefficient " + std::to_string(l);
      return false;
    }
  }
  for (int i = 1; i <= m; ++i) {
    Q base, term;
    double allowance = 0;
    for (int l = 0; l <= p; ++l) {
      const auto sl = static_cast<std::size_t>(l);
      const Q xl = l == 0 ? Q(1.0) : Q(x(i, l));
      // Exact difference between the shown and exact contributions of column l at this point, with
      // the branch column taken as |x| as in ExactFit.
      const Q d = (Q(s.c[sl]) - e.c[sl]) * (l == branch && branch > 0 ? xl.Abs() : xl);
      if (l == branch && branch > 0) {
        term = d;
      } else {
        base = base + d;
      }
      // Allowance for the coefficients' own rounding: half an ulp of each rounded coefficient
      // (2^-53 relative, at least the smallest subnormal) times |x|, summed over the columns.
      allowance += (0x1p-53 * std::fabs(rounded[sl]) + 0x1p-1074) * (l == 0 ? 1.0 : std::fabs(x(i, l)));
    }
    // |base| + |term| bounds the curve's error for either sign of the branch, so the branch choice
    // need not be repeated. The bound is 1e-6·spread plus the allowance.
    if ((base.Abs() + term.Abs()).Approx() > 1e-6 * e.spread + allowance) {
      why = "curve at point " + std::to_string(i);
      return false;
    }
  }
  // R is shown to 10 decimals, so it must match the exact one within 1e-8.
  if (std::fabs(s.R - e.R) > 1e-8) {
    why = "R";
    return false;
  }
  // S must lie within 1e-6 relative, plus 1e-9·spread, plus 1e-10 so that an S near zero still has
  // room.
  if (std::fabs(s.S - e.S) > 1e-6 * e.S + 1e-9 * e.spread + 1e-10) {
    why = "S";
    return false;
  }
  // Turns T back into a count of points. Every point sure to be inside must be counted, and only
  // near-edge points may be added: with m = 10, sure_in = 7 and near = 1, counts of 7 and 8 pass.
  const long count = std::lround(s.T * m);
  if (count < e.sure_in || count > e.sure_in + e.near) {
    why = "T";
    return false;
  }
  return true;
}

// A mend shows the exact figures: coefficients rounded once, R and S to 10
// decimals, T from the exact count.
void ExpectExact(const Shown& s, const Exact& e, const std::string& what) {
  // A mend must agree bit for bit: each coefficient equals the double nearest the exact one, and
  // R, S and T equal what ExactFit produced.
  for (std::size_t l = 0; l < e.c.size(); ++l) EXPECT_EQ(s.c[l], Nearest(e.c[l])) << what << " coefficient " << l;
  EXPECT_EQ(s.R, e.R) << what;
  EXPECT_EQ(s.S, e.S) << what;
  EXPECT_EQ(s.T, e.T) << what;
}

// Y near an offset, X clustered near a centre: the data that break doubles.
struct Case {
  // Number of points; x and y hold them at indices 1..n, with index 0 unused.
  int n = 0;
  Vector x, y;
};
// Draws from the seeded generator n from 6 to 24, a centre up to 4.5e15, an offset up to 1e15 and
// a scale from 1e-4 to 1e2. Y's variation can therefore sit far below its offset.
Case MakeCase(std::mt19937_64& rng) {
  static const double centres[] = {0.0, 3.0, 1e3, 1e6, 1e9, 4.5e15};
  static const double steps[] = {1e-3, 0.37, 1.0, 7.0};
  static const double offsets[] = {0.0, 10.0, 1e6, 1e9, 1e15};
  std::uniform_int_distribution<int> size(6, 24);
  std::uniform_real_distribution<double> noise(-1, 1);
  const double centre = centres[rng() % 6];
  // At the 4.5e15 centre doubles lie 0.5 apart, so the step is multiplied by 1e3 to keep the steps
  // of X from vanishing into that spacing.
  const double step = steps[rng() % 4] * (centre > 1e12 ? 1e3 : 1);
  const double offset = offsets[rng() % 5];
  const double scale = std::pow(10.0, static_cast<int>(rng() % 7) - 4);
  Case c;
  c.n = size(rng);
  c.x.assign(static_cast<std::size_t>(c.n) + 1, 0.0);
  c.y.assign(static_cast<std::size_t>(c.n) + 1, 0.0);
  for (int i = 1; i <= c.n; ++i) {
    const double t = i + 0.3 * noise(rng);
    c.x[static_cast<std::size_t>(i)] = centre + step * t;
    // Y is a quadratic in t plus noise, scaled and then lifted by the offset.
    c.y[static_cast<std::size_t>(i)] = offset + scale * (2 * t + 0.1 * t * t + noise(rng));
  }
  return c;
}

TEST(ShownFigures, OneVariableFormsOnClusteredAndOffsetData) {
  // A fixed seed gives the same twelve cases on every run.
  std::mt19937_64 rng(18);
  int mended = 0, kept = 0;
  for (int trial = 0; trial < 12; ++trial) {
    const Case c = MakeCase(rng);
    TermColumns terms(c.n, c.x);
    double s8 = 0;
    for (int j = 1; j <= std::min(c.n, 8); ++j) s8 += c.y[static_cast<std::size_t>(j)];
    // The level that decides each point's branch sign below: the mean of the first eight Y, or of
    // all Y when there are fewer than eight.
    const double level = c.n >= 8 ? s8 / 8 : MeanOf(c.n, c.y);
    for (int mode = 0; mode <= 1; ++mode) {
      for (int form = 1; form <= 28; ++form) {
        const OneVariableFit fit = FitOneVariable(form, mode, c.n, c.y, c.x, true, 0.15);
        if (!fit.ok) continue;
        ASSERT_TRUE(std::isfinite(fit.quality.R) && std::isfinite(fit.quality.S)) << form;
        // The design as the engine builds it.
        const FormTerms ft = TermsOfForm(std::max(form, 2));
        const bool line = form == 1;
        const bool two = !line && ft.two;
        // The line's design is X alone. Other forms have one or two term columns, preceded by X in
        // mode 1: a two-term form in mode 1 has p = 3, namely X, g1, g2.
        const int p = line ? 1 : (two ? 2 : 1) + mode;
        // Two-valued forms carry their branch on g1, which is the column right after X when X is
        // present.
        const int branch = !line && IsTwoValuedForm(form) ? mode + 1 : 0;
        Matrix design(c.n + 1, p + 1);
        const TermColumn g1 = line ? TermColumn{} : terms.Get(ft.g1, 0);
        const TermColumn g2 = two ? terms.Get(ft.g2, 1) : TermColumn{};
        for (int j = 1; j <= c.n; ++j) {
          const auto sj = static_cast<std::size_t>(j);
          int col = 1;
          if (line || mode == 1) design(j, col++) = c.x[sj];
          if (line) continue;
          // Points below the level get g1 negated, so the normal equations see a signed branch
          // column.
          design(j, col++) = branch > 0 && c.y[sj] < level ? -g1.values[sj] : g1.values[sj];
          if (two) design(j, col) = g2.values[sj];
        }
        const Exact e = ExactFit(c.n, p, c.y, design, branch, 0.15);
        ASSERT_FALSE(e.singular) << "form " << form << " mode " << mode;
        Shown s;
        // Shown coefficients follow the design columns: A for the constant, B for X, C for g1, D
        // for g2.
        s.c.push_back(fit.params.A);
        if (line || mode == 1) s.c.push_back(fit.params.B);
        if (!line) s.c.push_back(fit.params.C);
        if (two) s.c.push_back(fit.params.D);
        s.R = fit.quality.R;
        s.S = fit.quality.S;
        s.T = fit.quality.T;
        const std::string what = "trial " + std::to_string(trial) + " form " + std::to_string(form) + " mode " +
                                 std::to_string(mode);
        if (fit.mended) {
          ++mended;
          ExpectExact(s, e, what);
        } else {
          ++kept;
          std::string why;
          EXPECT_TRUE(PassesRule(s, e, c.n, p, design, branch, why)) << what << ": " << why;
        }
      }
    }
  }
  // Each path must be taken often enough under this seed, so neither check passes without being
  // exercised.
  EXPECT_GT(mended, 20);
  EXPECT_GT(kept, 20);
}

TEST(ShownFigures, MultivariatePolynomialsNoticeExactlyWhenTheRuleFails) {
  std::mt19937_64 rng(5);
  int mended = 0, kept = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const Case c = MakeCase(rng);
    // Degree from 2 to 6, one column for each power of X.
    const int p = 2 + static_cast<int>(rng() % 5);  // X .. X^2..X^6
    // Cases with fewer than p + 2 points are skipped, which leaves at least one degree of freedom
    // for S.
    if (c.n < p + 2) continue;
    Matrix x(c.n + 1, p + 1);
    for (int i = 1; i <= c.n; ++i) {
      double v = 1;
      // v carries the running product, so column l holds X^l as a double.
      for (int l = 1; l <= p; ++l) x(i, l) = v *= c.x[static_cast<std::size_t>(i)];
    }
    std::vector<double> seen;
    MultivariateCallbacks callbacks;
    // Records every coefficient reported, in order; a mend reports 2·(p + 1) of them.
    callbacks.coefficient = [&](int, double v) { seen.push_back(v); };
    const MultivariateFitResult fit = MultivariateFit(c.n, p, c.y, x, 0.15, callbacks);
    const Exact e = ExactFit(c.n, p, c.y, x, 0, 0.15);
    const std::string what = "trial " + std::to_string(trial) + " degree " + std::to_string(p);
    // An exactly singular design must be refused, and a nonsingular one must be fitted.
    if (e.singular) {
      EXPECT_FALSE(fit.ok) << what;
      continue;
    }
    ASSERT_TRUE(fit.ok) << what;
    const Shown s{fit.coefficients, fit.R, fit.S, fit.T};
    const auto order = static_cast<std::size_t>(p) + 1;
    if (!fit.mended) {
      ++kept;
      std::string why;
      EXPECT_TRUE(PassesRule(s, e, c.n, p, x, 0, why)) << what << ": " << why;
      continue;
    }
    ++mended;
    ExpectExact(s, e, what);
    // The prescribed coefficients came first: their figures must fail.
    if (seen.size() == 2 * order) {
      Shown prescribed;
      prescribed.c.assign(seen.begin(), seen.begin() + static_cast<long>(order));
      Vector fitted(static_cast<std::size_t>(c.n) + 1, 0.0);
      bool finite = true;
      for (int i = 1; i <= c.n; ++i) {
        double f = prescribed.c[0];
        // Rebuilds the fitted values from the prescribed coefficients in doubles, one term at a
        // time.
        for (int l = 1; l <= p; ++l) f = x(i, l) * prescribed.c[static_cast<std::size_t>(l)] + f;
        fitted[static_cast<std::size_t>(i)] = f;
        finite = finite && std::isfinite(f);
      }
      // Non-finite fitted values cannot be rated, so such cases are left unchecked.
      if (!finite) continue;
      const FitQuality q = RateFit(c.n, c.y, fitted, p, 0.15, ComputeObservedSpread(c.n, c.y));
      prescribed.R = q.R;
      prescribed.S = q.S;
      prescribed.T = q.T;
      std::string why;
      // A mend is justified only by prescribed figures that break the rule.
      EXPECT_FALSE(PassesRule(prescribed, e, c.n, p, x, 0, why)) << what << ": mended figures that pass";
    }
  }
  EXPECT_GT(mended, 20);
  EXPECT_GT(kept, 10);
}

TEST(ShownFigures, CombinationOfPowers) {
  std::mt19937_64 rng(9);
  int mended = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const Case c = MakeCase(rng);
    Workspace ws;
    ws.RowCount = c.n;
    // Two columns: Y in column 1, X in column 2.
    ws.ValidColumnCount = ws.MaxColumnCount = 2;
    for (int i = 1; i <= c.n; ++i) {
      ws.ValueMatrix(i, 1) = c.y[static_cast<std::size_t>(i)];
      ws.ValueMatrix(i, 2) = c.x[static_cast<std::size_t>(i)];
    }
    CombinationSetup setup;
    setup.y = {1, 0};
    setup.term_count = 3;
    // Three terms, each one transform g = 0, 1, 2 of column 2; with the constant this makes four
    // coefficients.
    for (int g = 0; g < 3; ++g) setup.groups[static_cast<std::size_t>(g)].terms[0] = {2, g};  // X, then two transforms of X
    const CombinationResult r = RunCombinationFit(ws, setup, 0.15);
    Matrix x(c.n + 1, 4);
    bool domain = true;
    for (int i = 1; i <= c.n; ++i) {
      for (int g = 0; g < 3; ++g) {
        // The same transforms, computed here, give the columns of the exact design.
        x(i, g + 1) = TransformValue(c.x[static_cast<std::size_t>(i)], g, 0);
        domain = domain && std::isfinite(x(i, g + 1)) && std::fabs(x(i, g + 1)) < 1e300;
      }
    }
    // There is no exact fit to compare when a transform leaves the doubles, or when the
    // combination reports a domain or assembly fault.
    if (!domain || r.outcome == CombinationOutcome::kDomain || r.outcome == CombinationOutcome::kAssembleFault) continue;
    const Exact e = ExactFit(c.n, 3, c.y, x, 0, 0.15);
    const std::string what = "trial " + std::to_string(trial);
    if (e.singular) {
      // Exact singularity must show as kSingular, and anything else must be solved.
      EXPECT_EQ(r.outcome, CombinationOutcome::kSingular) << what;
      continue;
    }
    ASSERT_EQ(r.outcome, CombinationOutcome::kSolved) << what;
    const Shown s{{r.coefficients[0], r.coefficients[1], r.coefficients[2], r.coefficients[3]}, r.R, r.S, r.T};
    if (r.mended) {
      ++mended;
      ExpectExact(s, e, what);
    } else {
      std::string why;
      EXPECT_TRUE(PassesRule(s, e, c.n, 3, x, 0, why)) << what << ": " << why;
    }
  }
  EXPECT_GT(mended, 20);
}

TEST(ShownFigures, SystemsWithUnknownsOfUnequalSize) {
  std::mt19937_64 rng(24);
  int mended = 0, kept = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // Order from 2 to 12, with entries that are digits times 1, 10 or 100.
    const int n = 2 + static_cast<int>(rng() % 11);
    std::uniform_int_distribution<int> digit(-9, 9);
    Matrix a = Matrix::Square(n);
    for (int r = 1; r <= n; ++r) {
      for (int k = 1; k <= n; ++k) a(r, k) = digit(rng) * std::pow(10.0, static_cast<int>(rng() % 3));
    }
    // The last row nearly the sum of the first two.
    if (n >= 3) {
      // For n ≥ 3 the last row is the sum of rows 1 and 2, with one entry raised by 10^0 down to
      // 10^-7. The system is then nonsingular but nearly dependent.
      for (int k = 1; k <= n; ++k) a(n, k) = a(1, k) + a(2, k);
      a(n, 1 + static_cast<int>(rng() % n)) += std::pow(10.0, -static_cast<int>(rng() % 8));
    }
    Vector unknowns(static_cast<std::size_t>(n) + 1, 0.0), y(static_cast<std::size_t>(n) + 1, 0.0);
    // Unknowns are (d + 0.5)·10^j with j up to 9. They are never zero, and their sizes differ by
    // up to ten orders.
    for (int k = 1; k <= n; ++k) unknowns[static_cast<std::size_t>(k)] = (digit(rng) + 0.5) * std::pow(10.0, static_cast<int>(rng() % 10));
    for (int r = 1; r <= n; ++r) {
      double v = 0;
      // y is summed in doubles, so the exact answer belongs to the rounded y and is solved afresh
      // below rather than taken from the unknowns.
      for (int k = 1; k <= n; ++k) v += a(r, k) * unknowns[static_cast<std::size_t>(k)];
      y[static_cast<std::size_t>(r)] = v;
    }
    const EquationSolveResult s = SolveEquationSystem(n, y, a);
    // The exact solution.
    fmpq_mat_t aq, bq, xq;
    fmpq_mat_init(aq, n, n), fmpq_mat_init(bq, n, 1), fmpq_mat_init(xq, n, 1);
    for (int r = 1; r <= n; ++r) {
      // FLINT's matrices count from 0, the test's vectors from 1.
      fmpq_set(fmpq_mat_entry(bq, r - 1, 0), Q(y[static_cast<std::size_t>(r)]).get());
      for (int k = 1; k <= n; ++k) fmpq_set(fmpq_mat_entry(aq, r - 1, k - 1), Q(a(r, k)).get());
    }
    const bool singular = fmpq_mat_solve_fraction_free(xq, aq, bq) == 0;
    std::vector<Q> exact;
    for (int k = 0; k < n && !singular; ++k) {
      Q q;
      fmpq_set(q.get(), fmpq_mat_entry(xq, k, 0));
      exact.push_back(q);
    }
    fmpq_mat_clear(aq), fmpq_mat_clear(bq), fmpq_mat_clear(xq);
    const std::string what = "trial " + std::to_string(trial) + " order " + std::to_string(n);
    if (singular) {
      EXPECT_FALSE(s.ok) << what;
      continue;
    }
    ASSERT_TRUE(s.ok) << what;
    double max_term = 0;
    for (int r = 1; r <= n; ++r) {
      // The largest single term |a_rk·x_k| in the system, which scales the absolute floor.
      for (int k = 1; k <= n; ++k) max_term = std::max(max_term, std::fabs(a(r, k) * Nearest(exact[static_cast<std::size_t>(k) - 1])));
    }
    bool passes = true;
    for (int k = 1; k <= n; ++k) {
      const double xk = Nearest(exact[static_cast<std::size_t>(k) - 1]);
      double max_a = 0;
      for (int r = 1; r <= n; ++r) max_a = std::max(max_a, std::fabs(a(r, k)));
      // The floor lets unknown k move by the amount that changes the largest term by 1e-12 through
      // its largest coefficient in any row.
      const double floor = max_a > 0 ? 1e-12 * max_term / max_a : 0;
      const double shown = s.solution.x[static_cast<std::size_t>(k)];
      if (s.mended) {
        // A mended solution must equal the correctly rounded exact one; a kept one must lie within
        // 1e-6 relative plus the floor.
        EXPECT_EQ(shown, xk) << what << " unknown " << k;
      } else {
        passes = passes && std::fabs(shown - xk) <= 1e-6 * std::fabs(xk) + floor;
      }
    }
    EXPECT_TRUE(s.mended || passes) << what;
    s.mended ? ++mended : ++kept;
  }
  EXPECT_GT(mended, 20);
  EXPECT_GT(kept, 20);
}

TEST(ShownFigures, TheCheckKeepsWhatPassesAndMendsWhatFails) {
  // Figures given to the check directly: the exact ones rounded, and the
  // same with one coefficient moved just inside and just outside the rule.
  std::mt19937_64 rng(3);
  for (int trial = 0; trial < 60; ++trial) {
    const Case c = MakeCase(rng);
    // Degree 1 to 3, in powers of X − X1, so the first row's columns are all zero.
    const int p = 1 + static_cast<int>(rng() % 3);
    Matrix x(c.n + 1, p + 1);
    for (int i = 1; i <= c.n; ++i) {
      for (int l = 1; l <= p; ++l) x(i, l) = std::pow(c.x[static_cast<std::size_t>(i)] - c.x[1], l);
    }
    const Exact e = ExactFit(c.n, p, c.y, x, 0, 0.15);
    if (e.singular) continue;
    PrescribedFit pf;
    pf.solved = true;
    // The check's input is built from the exact fit: coefficients and fitted values rounded once,
    // and R, S and T as ExactFit gave them.
    for (const Q& q : e.c) pf.coefficients.push_back(Nearest(q));
    pf.quality = FitQuality{e.R, e.S, e.T};
    Vector fitted(static_cast<std::size_t>(c.n) + 1, 0.0);
    for (int i = 1; i <= c.n; ++i) fitted[static_cast<std::size_t>(i)] = Nearest(e.fitted[static_cast<std::size_t>(i)]);
    pf.fitted = fitted;
    const ObservedRange observed = DescribeObserved(c.n, c.y, ComputeObservedSpread(c.n, c.y));
    const FitDesign design{c.n, p, c.y, &x, 0, 0.15, false};
    const std::string what = "trial " + std::to_string(trial);
    // Correctly rounded exact figures must be kept.
    EXPECT_EQ(CheckFit(design, pf, observed).verdict, FitVerdict::kKeep) << what;
    // Moving the constant by ten times the curve's tolerance breaks the curve.
    pf.coefficients[0] += 10e-6 * e.spread + 1e-3 * std::fabs(pf.coefficients[0]);
    EXPECT_EQ(CheckFit(design, pf, observed).verdict, FitVerdict::kMend) << what;
  }
}

}  // namespace
}  // namespace chengheng
