/*
 * Represents finite doubles exactly as FLINT integers scaled by powers of two, rounds exact
 * rationals back to the nearest double, and solves least-squares normal equations without
 * rounding. Decompose splits a double into an odd integer mantissa and an exponent. CommonExponent
 * and SetScaled then turn a column of such values into integers over one shared power of two.
 * SolveIntegerLeastSquares builds the scaled design, forms Z'Z exactly and solves the normal
 * equations. RationalRounder and its wrappers map w/den·2^exp2 back to a double. Each entry point
 * first calls FreeCacheAtThreadEnd so FLINT's per-thread cache is released when the thread exits.
 */
#include "linalg/exact_integers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

namespace chengheng {
namespace {

// Its only instance is thread_local, so this destructor runs flint_cleanup once on each thread
// that reached FreeCacheAtThreadEnd.
struct ThreadCache {
  ~ThreadCache() { flint_cleanup(); }
};
}  // namespace

Binary Decompose(double v) {
  Binary b;
  // Both signed zeros give the default {0, 0}, since -0 == 0.
  if (v == 0) return b;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const auto biased = static_cast<long>((bits >> 52) & 0x7FF);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
  long exp = -1074;  // subnormal: mant * 2^-1074
  if (biased != 0) {
    mant |= std::uint64_t{1} << 52;
    exp = biased - 1075;
  }
  // Shifting out the trailing zeros makes the mantissa odd: 0.75 has biased exponent 1022 and
  // mantissa 3·2^51, exponent −53, and 51 trailing zeros, so the result is 3·2^−2.
  const int zeros = std::countr_zero(mant);
  mant >>= zeros;  // exact: the bits shifted out are zero
  b.mantissa = (bits >> 63) != 0 ? -static_cast<std::int64_t>(mant) : static_cast<std::int64_t>(mant);
  b.exponent = exp + zeros;
  return b;
}

long CommonExponent(std::span<const Binary> values) {
  // LONG_MAX marks that no non-zero value has been seen yet, and an all-zero span then yields 0.
  long e = LONG_MAX;
  for (const Binary& b : values) {
    if (b.mantissa != 0) e = std::min(e, b.exponent);
  }
  return e == LONG_MAX ? 0 : e;
}

void SetScaled(fmpz* z, const Binary& b, long common) {
  if (b.mantissa == 0) {
    fmpz_zero(z);
    return;
  }
  const long shift = b.exponent - common;
  const auto magnitude = static_cast<std::uint64_t>(b.mantissa < 0 ? -b.mantissa : b.mantissa);
  // The product fits in a signed word when its bit length stays within 62; for example, 3·2^−2
  // with common −5 gives shift 3 and the integer 24.
  if (shift + std::bit_width(magnitude) <= 62) {
    fmpz_set_si(z, static_cast<long>(b.mantissa) * (long{1} << shift));  // fits one word
    return;
  }
  fmpz_set_si(z, static_cast<long>(b.mantissa));
  // Larger results are built by a big-integer shift, which cannot overflow.
  fmpz_mul_2exp(z, z, static_cast<ulong>(shift));
}

double RationalRounder::Round(const fmpz* num, const fmpz* den, long exp2, bool& out_of_range) {
  out_of_range = false;
  if (fmpz_is_zero(num)) return 0.0;
  const bool negative = fmpz_sgn(num) != fmpz_sgn(den);
  Integer& a = a_;
  Integer& b = b_;
  Integer& q = q_;
  Integer& r = r_;
  fmpz_abs(a.get(), num);
  fmpz_abs(b.get(), den);
  // a / b lies in [2^(k-1), 2^(k+1)); scale it to [2^54, 2^56) and take the
  // integer part, so that 55 or 56 bits and a sticky remainder remain.
  const long k = static_cast<long>(fmpz_bits(a.get())) - static_cast<long>(fmpz_bits(b.get()));
  // Example: 1/3 has k = 1 − 2 = −1, so s = 56, and a = 2^56 divided by 3 gives a 55-bit quotient.
  const long s = 55 - k;
  if (s >= 0) {
    fmpz_mul_2exp(a.get(), a.get(), static_cast<ulong>(s));
  } else {
    fmpz_mul_2exp(b.get(), b.get(), static_cast<ulong>(-s));
  }
  fmpz_tdiv_qr(q.get(), r.get(), a.get(), b.get());
  const std::uint64_t quotient = fmpz_get_ui(q.get());
  const bool sticky = !fmpz_is_zero(r.get());
  const long length = static_cast<long>(std::bit_width(quotient));
  // For 1/3 with exp2 = 0, lsb = −56, ulp = −56 + 55 − 1 − 52 = −54, and drop = 2.
  const long lsb = exp2 - s;  // weight of the quotient's bit 0
  // The weight of the result's last bit: 53 significant bits, or fewer in
  // the subnormal range whose last bit weighs 2^-1074.
  const long ulp = std::max(lsb + length - 1 - 52, -1074L);
  const long drop = ulp - lsb;  // >= 2
  std::uint64_t kept = 0;
  // When drop exceeds length, the whole quotient lies below half a step and kept stays 0.
  if (drop <= length) {
    kept = drop >= 64 ? 0 : quotient >> drop;
    const std::uint64_t rest = drop >= 64 ? quotient : quotient & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    // Round to nearest: above half rounds up; exactly half rounds up only if the remainder was
    // non-zero or kept is odd, which gives ties to even.
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  }
  // Below half the smallest step the result is 0.
  const double magnitude = std::ldexp(static_cast<double>(kept), static_cast<int>(std::clamp(ulp, -2000L, 2000L)));
  if (!std::isfinite(magnitude)) {
    out_of_range = true;
    return 0.0;
  }
  return negative ? -magnitude : magnitude;
}

double RoundRational(const fmpz* num, const fmpz* den, long exp2, bool& out_of_range) {
  RationalRounder rounder;
  return rounder.Round(num, den, exp2, out_of_range);
}

double RationalMagnitude(const fmpz* num, const fmpz* den, long exp2) {
  bool out_of_range = false;
  const double v = std::fabs(RoundRational(num, den, exp2, out_of_range));
  return out_of_range ? std::numeric_limits<double>::infinity() : v;
}

void FreeCacheAtThreadEnd() {
  // Constructed on the first call in each thread and destroyed at that thread's exit.
  thread_local ThreadCache cache;
  static_cast<void>(cache);
}


bool SolveIntegerLeastSquares(std::span<const double> y, const Matrix& x, IntegerLeastSquares& ls) {
  FreeCacheAtThreadEnd();
  const int m = ls.m;
  const int p = ls.p;
  // The bounds checks need y and x to hold index m and x to hold column p, because rows 1..m and
  // columns 1..p are read.
  if (m < 1 || p < 0 || p > 24 || static_cast<std::size_t>(m) >= y.size() || x.Rows() <= m || x.Cols() <= p) return false;
  const int cols = p + 2;
  IntegerMatrix zt(cols, m);
  std::vector<Binary> column(static_cast<std::size_t>(m));
  for (int j = 0; j < cols; ++j) {
    for (int i = 1; i <= m; ++i) {
      // Column 0 is the constant 1, and column p+1 is y; row i is stored at index i−1.
      const double v = j == 0 ? 1.0 : (j == p + 1 ? y[static_cast<std::size_t>(i)] : x(i, j));
      column[static_cast<std::size_t>(i) - 1] = Decompose(v);
    }
    const long common = CommonExponent(column);
    ls.exponent[static_cast<std::size_t>(j)] = common;
    for (int i = 0; i < m; ++i) {
      SetScaled(zt.at(j, i), column[static_cast<std::size_t>(i)], common);
      // zt holds the transpose, so zt·z below is Z'Z.
      fmpz_set(ls.z.at(i, j), zt.at(j, i));
    }
  }
  fmpz_mat_mul(ls.gram.get(), zt.get(), ls.z.get());
  IntegerMatrix& g = ls.gram;

  // The normal equations G w = g of the scaled columns: w(l) = c(l) *
  // 2^(E(l) - E(y)).
  const int n = p + 1;
  IntegerMatrix normal(n, n);
  IntegerMatrix rhs(n, 1);
  for (int k = 0; k < n; ++k) {
    // The leading (p+1)×(p+1) block of Z'Z is the system matrix, and the last column, Z'y, is its
    // right-hand side.
    for (int l = 0; l < n; ++l) fmpz_set(normal.at(k, l), g.at(k, l));
    fmpz_set(rhs.at(k, 0), g.at(k, p + 1));
  }
  ls.solved = fmpz_mat_solve(ls.w.get(), ls.den.get(), normal.get(), rhs.get()) != 0;
  // A negative denominator is flipped together with w, so den > 0 holds for callers.
  if (ls.solved && fmpz_sgn(ls.den.get()) < 0) {
    fmpz_neg(ls.den.get(), ls.den.get());
    for (int l = 0; l < n; ++l) fmpz_neg(ls.w.at(l, 0), ls.w.at(l, 0));
  }
  // True even when singular; callers read ls.solved.
  return true;
}

}  // namespace chengheng
