/*
 * Exact linear solves, least-squares fits and determinants for the Matrix and Vector types, built
 * on the integer scaling and rounding helpers. Each routine decomposes its doubles, scales rows or
 * columns by powers of two into FLINT integer matrices, and solves or takes the determinant there.
 * It rounds each final entry once through RoundRational. A default ExactSolution, meaning
 * kSingular with an empty x, is returned for bad sizes as well as for singular systems.
 */
#include "linalg/exact_linear_algebra.h"

#include <vector>

#include "linalg/exact_integers.h"

namespace chengheng {
namespace {

// The solution w(i) / den · 2^shift(i), i = 0..n-1, each rounded into
// x(offset + i); kOutOfRange when one passes the double range.
ExactSolution RoundSolution(const IntegerMatrix& w, const fmpz* den, int n, const std::vector<long>& shift, int offset) {
  ExactSolution out;
  // With offset 1, index 0 stays 0.0, and entries start at index 1.
  out.x.assign(static_cast<std::size_t>(offset + n), 0.0);
  for (int i = 0; i < n; ++i) {
    bool out_of_range = false;
    out.x[static_cast<std::size_t>(offset + i)] = RoundRational(w.at(i, 0), den, shift[static_cast<std::size_t>(i)], out_of_range);
    if (out_of_range) {
      out.status = ExactStatus::kOutOfRange;
      // On overflow no partial solution is returned.
      out.x.clear();
      return out;
    }
  }
  out.status = ExactStatus::kSolved;
  return out;
}

bool Reaches(int n, const Matrix& a) { return n >= 1 && n <= 25 && a.Reaches(n); }

}  // namespace

ExactSolution ExactLinearSolve(int n, const Matrix& a, const Vector& b) {
  FreeCacheAtThreadEnd();
  // Returning {} reports kSingular with an empty x, also when b is too short.
  if (!Reaches(n, a) || static_cast<int>(b.size()) <= n) return {};
  // Scaling each equation by a power of two makes it integral and leaves
  // the solution as it is.
  IntegerMatrix ai(n, n);
  IntegerMatrix bi(n, 1);
  std::vector<Binary> row(static_cast<std::size_t>(n) + 1);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) row[static_cast<std::size_t>(c) - 1] = Decompose(a(r, c));
    row[static_cast<std::size_t>(n)] = Decompose(b[static_cast<std::size_t>(r)]);
    // Row and right-hand side share one exponent; dividing a whole equation by 2^common leaves x
    // unchanged, so the shifts below are all 0.
    const long common = CommonExponent(row);
    for (int c = 1; c <= n; ++c) SetScaled(ai.at(r - 1, c - 1), row[static_cast<std::size_t>(c) - 1], common);
    SetScaled(bi.at(r - 1, 0), row[static_cast<std::size_t>(n)], common);
  }
  IntegerMatrix w(n, 1);
  Integer den;
  // A zero return from fmpz_mat_solve means there is no unique solution.
  if (!fmpz_mat_solve(w.get(), den.get(), ai.get(), bi.get())) return {};  // singular
  return RoundSolution(w, den.get(), n, std::vector<long>(static_cast<std::size_t>(n), 0), 1);
}

ExactSolution ExactLeastSquares(int m, int p, std::span<const double> y, const Matrix& x) {
  // These checks run before ls sizes its matrices from p.
  if (m < 1 || p < 0 || p > 24) return {};
  IntegerLeastSquares ls(m, p);
  if (!SolveIntegerLeastSquares(y, x, ls) || !ls.solved) return {};
  std::vector<long> shift(static_cast<std::size_t>(p) + 1);
  for (int l = 0; l <= p; ++l) {
    // From c(l) = w(l)/den·2^(E(y) − E(l)).
    shift[static_cast<std::size_t>(l)] = ls.exponent[static_cast<std::size_t>(p) + 1] - ls.exponent[static_cast<std::size_t>(l)];
  }
  return RoundSolution(ls.w, ls.den.get(), p + 1, shift, 0);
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
    // Scaling row r by 2^−common divides det by that factor, so the exponents add. For example,
    // rows [0.5, 0.25] and [1, 3] become [2, 1] and [1, 3], with a total of −2; det 5·2^−2 = 1.25.
    total += common;
    for (int c = 1; c <= n; ++c) SetScaled(ai.at(r - 1, c - 1), row[static_cast<std::size_t>(c) - 1], common);
  }
  Integer det, one;
  fmpz_mat_det(det.get(), ai.get());
  // An exactly zero determinant leaves zero = true and value 0.0.
  if (fmpz_is_zero(det.get())) return out;
  out.zero = false;
  fmpz_one(one.get());
  // A denominator of one makes the rounding a pure scaling by 2^total.
  out.value = RoundRational(det.get(), one.get(), total, out.out_of_range);
  return out;
}

}  // namespace chengheng
