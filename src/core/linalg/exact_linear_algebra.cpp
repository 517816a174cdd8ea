#include "linalg/exact_linear_algebra.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace chengheng {
namespace {

// Owners of FLINT's integers and integer matrices.
class Integer {
 public:
  Integer() { fmpz_init(v_); }
  ~Integer() { fmpz_clear(v_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  fmpz* get() { return v_; }
  const fmpz* get() const { return v_; }

 private:
  fmpz_t v_;
};

class IntegerMatrix {
 public:
  IntegerMatrix(long rows, long cols) { fmpz_mat_init(m_, rows, cols); }
  ~IntegerMatrix() { fmpz_mat_clear(m_); }
  IntegerMatrix(const IntegerMatrix&) = delete;
  IntegerMatrix& operator=(const IntegerMatrix&) = delete;
  fmpz_mat_struct* get() { return m_; }
  const fmpz_mat_struct* get() const { return m_; }
  fmpz* at(long i, long j) { return fmpz_mat_entry(m_, i, j); }

 private:
  fmpz_mat_t m_;
};

// A finite double as mantissa * 2^exponent with an odd mantissa (0 for 0).
struct Binary {
  std::int64_t mantissa = 0;
  long exponent = 0;
};

Binary Decompose(double v) {
  Binary b;
  if (v == 0) return b;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const auto biased = static_cast<long>((bits >> 52) & 0x7FF);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
  long exp = -1074;  // subnormal: mant * 2^-1074
  if (biased != 0) {
    mant |= std::uint64_t{1} << 52;
    exp = biased - 1075;
  }
  const int zeros = std::countr_zero(mant);
  mant >>= zeros;  // exact: the bits shifted out are zero
  b.mantissa = (bits >> 63) != 0 ? -static_cast<std::int64_t>(mant) : static_cast<std::int64_t>(mant);
  b.exponent = exp + zeros;
  return b;
}

// The smallest exponent of the non-zero values (0 when all are zero), so
// that every value is an integer multiple of 2^result.
long CommonExponent(const std::vector<Binary>& values) {
  long e = LONG_MAX;
  for (const Binary& b : values) {
    if (b.mantissa != 0) e = std::min(e, b.exponent);
  }
  return e == LONG_MAX ? 0 : e;
}

// z = b / 2^common, an integer.
void SetScaled(fmpz* z, const Binary& b, long common) {
  if (b.mantissa == 0) {
    fmpz_zero(z);
    return;
  }
  const long shift = b.exponent - common;
  const auto magnitude = static_cast<std::uint64_t>(b.mantissa < 0 ? -b.mantissa : b.mantissa);
  if (shift + std::bit_width(magnitude) <= 62) {
    fmpz_set_si(z, static_cast<long>(b.mantissa) * (long{1} << shift));  // fits one word
    return;
  }
  fmpz_set_si(z, static_cast<long>(b.mantissa));
  fmpz_mul_2exp(z, z, static_cast<ulong>(shift));
}

// num / den * 2^exp2 rounded to the nearest double, ties to even, with
// gradual underflow. Sets out_of_range (and returns 0) when the rounded
// magnitude passes the largest finite double.
double RoundRational(const fmpz* num, const fmpz* den, long exp2, bool& out_of_range) {
  out_of_range = false;
  if (fmpz_is_zero(num)) return 0.0;
  const bool negative = fmpz_sgn(num) != fmpz_sgn(den);
  Integer a, b, q, r;
  fmpz_abs(a.get(), num);
  fmpz_abs(b.get(), den);
  // a / b lies in [2^(k-1), 2^(k+1)); scale it to [2^54, 2^56) and take the
  // integer part, so that 55 or 56 bits and a sticky remainder remain.
  const long k = static_cast<long>(fmpz_bits(a.get())) - static_cast<long>(fmpz_bits(b.get()));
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
  const long lsb = exp2 - s;  // weight of the quotient's bit 0
  // The weight of the result's last bit: 53 significant bits, or fewer in
  // the subnormal range whose last bit weighs 2^-1074.
  const long ulp = std::max(lsb + length - 1 - 52, -1074L);
  const long drop = ulp - lsb;  // >= 2
  std::uint64_t kept = 0;
  if (drop <= length) {
    kept = drop >= 64 ? 0 : quotient >> drop;
    const std::uint64_t rest = drop >= 64 ? quotient : quotient & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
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

// Solves the integer system a·w = rhs (order n); the solution w(i) =
// num(i) / den, scaled by 2^shift(i), rounded into x(offset + i).
ExactSolution SolveInteger(IntegerMatrix& a, IntegerMatrix& rhs, int n, const std::vector<long>& shift, int offset) {
  ExactSolution out;
  IntegerMatrix w(n, 1);
  Integer den;
  if (!fmpz_mat_solve(w.get(), den.get(), a.get(), rhs.get())) return out;  // singular
  out.x.assign(static_cast<std::size_t>(offset + n), 0.0);
  for (int i = 0; i < n; ++i) {
    bool out_of_range = false;
    out.x[static_cast<std::size_t>(offset + i)] =
        RoundRational(w.at(i, 0), den.get(), shift[static_cast<std::size_t>(i)], out_of_range);
    if (out_of_range) {
      out.status = ExactStatus::kOutOfRange;
      out.x.clear();
      return out;
    }
  }
  out.status = ExactStatus::kSolved;
  return out;
}

bool Reaches(int n, const Matrix& a) { return n >= 1 && n <= 25 && a.Reaches(n); }

// FLINT keeps a cache of integers for each thread. A thread that did exact
// work frees its cache when it ends, or a window's worker thread would leave
// it behind on every run.
struct ThreadCache {
  ~ThreadCache() { flint_cleanup(); }
};
void FreeCacheAtThreadEnd() {
  thread_local ThreadCache cache;
  static_cast<void>(cache);
}

}  // namespace

ExactSolution ExactLinearSolve(int n, const Matrix& a, const Vector& b) {
  FreeCacheAtThreadEnd();
  if (!Reaches(n, a) || static_cast<int>(b.size()) <= n) return {};
  // Scaling each equation by a power of two makes it integral and leaves
  // the solution as it is.
  IntegerMatrix ai(n, n);
  IntegerMatrix bi(n, 1);
  std::vector<Binary> row(static_cast<std::size_t>(n) + 1);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) row[static_cast<std::size_t>(c) - 1] = Decompose(a(r, c));
    row[static_cast<std::size_t>(n)] = Decompose(b[static_cast<std::size_t>(r)]);
    const long common = CommonExponent(row);
    for (int c = 1; c <= n; ++c) SetScaled(ai.at(r - 1, c - 1), row[static_cast<std::size_t>(c) - 1], common);
    SetScaled(bi.at(r - 1, 0), row[static_cast<std::size_t>(n)], common);
  }
  return SolveInteger(ai, bi, n, std::vector<long>(static_cast<std::size_t>(n), 0), 1);
}

ExactSolution ExactLeastSquares(int m, int p, std::span<const double> y, const Matrix& x) {
  FreeCacheAtThreadEnd();
  if (m < 1 || p < 0 || p > 24 || static_cast<std::size_t>(m) >= y.size() || x.Rows() <= m || x.Cols() <= p) return {};
  // Columns 0 (the constant 1), 1..p (the regressors) and p+1 (Y), each
  // scaled by its own power of two 2^E(j) to integers z(i, j); the products
  // of columns k and l then sum exactly to G(k, l) = Z'Z, and the normal
  // equations N c = B read G w = g with w(l) = c(l) * 2^(E(l) - E(y)).
  const int cols = p + 2;
  IntegerMatrix zt(cols, m);
  IntegerMatrix z(m, cols);
  std::vector<long> exponent(static_cast<std::size_t>(cols), 0);
  std::vector<Binary> column(static_cast<std::size_t>(m));
  for (int j = 0; j < cols; ++j) {
    for (int i = 1; i <= m; ++i) {
      const double v = j == 0 ? 1.0 : (j == p + 1 ? y[static_cast<std::size_t>(i)] : x(i, j));
      column[static_cast<std::size_t>(i) - 1] = Decompose(v);
    }
    const long common = CommonExponent(column);
    exponent[static_cast<std::size_t>(j)] = common;
    for (int i = 0; i < m; ++i) {
      SetScaled(zt.at(j, i), column[static_cast<std::size_t>(i)], common);
      fmpz_set(z.at(i, j), zt.at(j, i));
    }
  }
  IntegerMatrix g(cols, cols);
  fmpz_mat_mul(g.get(), zt.get(), z.get());

  const int n = p + 1;
  IntegerMatrix normal(n, n);
  IntegerMatrix rhs(n, 1);
  for (int k = 0; k < n; ++k) {
    for (int l = 0; l < n; ++l) fmpz_set(normal.at(k, l), g.at(k, l));
    fmpz_set(rhs.at(k, 0), g.at(k, p + 1));
  }
  std::vector<long> shift(static_cast<std::size_t>(n));
  for (int l = 0; l < n; ++l) {
    shift[static_cast<std::size_t>(l)] = exponent[static_cast<std::size_t>(p) + 1] - exponent[static_cast<std::size_t>(l)];
  }
  return SolveInteger(normal, rhs, n, shift, 0);
}

ExactDeterminantValue ExactDeterminant(int n, const Matrix& a) {
  FreeCacheAtThreadEnd();
  ExactDeterminantValue out;
  if (!Reaches(n, a)) return out;
  // det A = det(rows scaled to integers) * 2^(sum of the row exponents).
  IntegerMatrix ai(n, n);
  std::vector<Binary> row(static_cast<std::size_t>(n));
  long total = 0;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) row[static_cast<std::size_t>(c) - 1] = Decompose(a(r, c));
    const long common = CommonExponent(row);
    total += common;
    for (int c = 1; c <= n; ++c) SetScaled(ai.at(r - 1, c - 1), row[static_cast<std::size_t>(c) - 1], common);
  }
  Integer det, one;
  fmpz_mat_det(det.get(), ai.get());
  if (fmpz_is_zero(det.get())) return out;
  out.zero = false;
  fmpz_one(one.get());
  out.value = RoundRational(det.get(), one.get(), total, out.out_of_range);
  return out;
}

}  // namespace chengheng
