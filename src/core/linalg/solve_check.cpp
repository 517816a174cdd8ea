#include "linalg/solve_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "linalg/exact_linear_algebra.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

constexpr double kUnitRoundoff = 0x1p-53;

// Largest order of the normal equations that the a-priori bound serves;
// larger systems go straight to the exact solve, which costs far less than
// their expansion.
constexpr int kBoundOrder = 4;

using Small = std::array<std::array<double, kBoundOrder>, kBoundOrder>;

// The permanent of the n x n block of s (n <= 4): the sum of the magnitudes
// of all n! terms of the determinant expansion when s holds magnitudes.
double Permanent(const Small& s, int n, int row = 0, unsigned used = 0) {
  if (row == n) return 1.0;
  double sum = 0;
  for (int c = 0; c < n; ++c) {
    if ((used & (1u << c)) != 0 || s[row][c] == 0) continue;
    sum += s[row][c] * Permanent(s, n, row + 1, used | (1u << c));
  }
  return sum;
}

bool WithinMagnitudes(double v, double low) { return v == 0 || std::fabs(v) >= low; }

// The upper triangle of S (S(0,0) = m) and Sb of the bound below, for P
// regressors, summed row by row; false when a value is so small that a
// product of two could underflow. The sums live in locals through the rows
// so that the loops over the regressors unroll.
template <int P>
bool SumMagnitudes(int m, std::span<const double> y, const Matrix& x, Small& sm,
                   std::array<double, kBoundOrder>& sb) {
  const double tiny_data = 0x1p-511;  // the product of two such numbers is still normal
  std::array<std::array<double, P + 1>, P + 1> s{};
  std::array<double, P + 1> b{};
  for (int i = 1; i <= m; ++i) {
    const double yi = std::fabs(y[static_cast<std::size_t>(i)]);
    if (!WithinMagnitudes(yi, tiny_data)) return false;
    b[0] += yi;
    const double* row = x.RowData(i) + 1;
    std::array<double, P + 1> ax{};
    for (int k = 0; k < P; ++k) {
      ax[k] = std::fabs(row[k]);
      if (!WithinMagnitudes(ax[k], tiny_data)) return false;
    }
    for (int k = 0; k < P; ++k) {
      s[0][k + 1] += ax[k];
      b[k + 1] += yi * ax[k];
      for (int l = k; l < P; ++l) s[k + 1][l + 1] += ax[k] * ax[l];
    }
  }
  sm[0][0] = m;
  for (int k = 0; k <= P; ++k) {
    sb[k] = b[k];
    for (int l = std::max(k, 1); l <= P; ++l) sm[k][l] = s[k][l];
  }
  return true;
}

}  // namespace

// Bounds, without exact arithmetic, |shown(k) − c*(k)| for every coefficient
// of a least-squares fit of order n = p + 1 <= 4 (c* the exact one).
//
// Let S(k, l) = Σ|Xk·Xl| (X0 = 1) and Sb(k) = Σ|Y·Xk|. Each normal-equation
// sum of m products is within γm·S of its exact value (γm = m·u / (1 − m·u),
// u = 2^-53), and each expansion term passes at most K = n(n+1)/2 + 5
// roundings, so the expansion's D differs from the exact determinant by at
// most eD = θ·per(S) with θ = (1 + γK)(1 + γm)^n − 1 ≈ (K + n·m)·u; likewise
// Dk, with column k of S replaced by Sb. Then
//   |Dk/D − Dk*/D*| <= (ek + |c*|·eD) / |D|,  |c*| <= (|Dk| + ek) / (|D| − eD),
// plus the rounding of the quotient, of the exact value and of the shown
// figure. θ takes 1 % more against the higher-order terms and the rounding
// of the bound's own evaluation (both below 1e-9 relative here).
// The rows of S are scaled by powers of two (exactly) so that the
// permanents cannot overflow. The error terms are relative, so they hold
// only while no product underflows: the data and the normal equations must
// not hold numbers so small that a product of them could, otherwise the
// exact check decides.

Vector LeastSquaresErrorBounds(int m, int p, std::span<const double> y, const Matrix& x, const PrescribedSolve& s) {
  const int n = p + 1;
  if (!s.solved || n > kBoundOrder || s.normal.Rows() <= n || s.normal.Cols() <= n || static_cast<int>(s.rhs.size()) <= n) return {};
  Small sm{};
  std::array<double, kBoundOrder> sb{};
  bool summed = false;
  switch (p) {
    case 0: summed = SumMagnitudes<0>(m, y, x, sm, sb); break;
    case 1: summed = SumMagnitudes<1>(m, y, x, sm, sb); break;
    case 2: summed = SumMagnitudes<2>(m, y, x, sm, sb); break;
    case 3: summed = SumMagnitudes<3>(m, y, x, sm, sb); break;
    default: break;
  }
  if (!summed) return {};
  // A product of n normal-equation entries stays normal when each is at
  // least 2^(-1022/n).
  const double tiny_entry = std::ldexp(1.0, -1022 / n + 1);
  for (int k = 1; k <= n; ++k) {
    if (!WithinMagnitudes(s.rhs[static_cast<std::size_t>(k)], tiny_entry)) return {};
    for (int l = 1; l <= n; ++l) {
      if (!WithinMagnitudes(s.normal(k, l), tiny_entry)) return {};
    }
  }
  // Complete the symmetric S and scale each row r (with Sb(r)) by 2^-t(r).
  int scale = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    double row_max = sb[k];
    for (std::size_t l = 0; l < static_cast<std::size_t>(n); ++l) {
      if (l < k) sm[k][l] = sm[l][k];
      row_max = std::max(row_max, sm[k][l]);
    }
    if (!std::isfinite(row_max) || row_max == 0) return {};
    int t = 0;
    std::frexp(row_max, &t);
    for (std::size_t l = 0; l < static_cast<std::size_t>(n); ++l) sm[k][l] = std::ldexp(sm[k][l], -t);
    sb[k] = std::ldexp(sb[k], -t);
    scale += t;
  }

  Vector bounds(static_cast<std::size_t>(n), 0.0);
  const double terms = static_cast<double>(n) * (n + 1) / 2 + 5 + static_cast<double>(n) * m;
  const double theta = terms * kUnitRoundoff * 1.01;
  const double e_d = theta * Permanent(sm, n);
  const double d = std::ldexp(std::fabs(s.det), -scale);
  if (!(d > 2 * e_d) || d < 0x1p-900) return {};
  for (int k = 1; k <= n; ++k) {
    Small replaced = sm;
    for (std::size_t r = 0; r < static_cast<std::size_t>(n); ++r) replaced[r][static_cast<std::size_t>(k) - 1] = sb[r];
    const double e_k = theta * Permanent(replaced, n);
    const double dk = std::ldexp(std::fabs(s.numerators[static_cast<std::size_t>(k)]), -scale);
    const double quotient = std::fabs(s.numerators[static_cast<std::size_t>(k)] / s.det);
    const double shown = s.shown[static_cast<std::size_t>(k) - 1];
    const double c_max = (dk + e_k) / (d - e_d);
    double err = (e_k + c_max * e_d) / d + kUnitRoundoff * (quotient + c_max) +
                 std::fabs(shown - s.numerators[static_cast<std::size_t>(k)] / s.det) * (1 + kUnitRoundoff);
    err *= 1.001;
    if (!std::isfinite(err)) return {};
    bounds[static_cast<std::size_t>(k) - 1] = err;
  }
  return bounds;
}

bool AgreesWithExact(double prescribed, double exact, double floor) {
  return std::fabs(prescribed - exact) <= kKeepRelative * std::fabs(exact) + floor;
}

CheckedSolution CheckLinearSolve(int n, const Matrix& a, const Vector& b, const PrescribedSolve& prescribed) {
  CheckedSolution out;
  ExactSolution exact = ExactLinearSolve(n, a, b);
  if (exact.status == ExactStatus::kSingular) {
    out.verdict = SolveCheck::kSingular;
    return out;
  }
  if (exact.status == ExactStatus::kOutOfRange) {
    out.verdict = SolveCheck::kOutOfRange;
    return out;
  }
  if (prescribed.solved && static_cast<int>(prescribed.shown.size()) > n) {
    // Unknown k matters as long as its terms do: its floor is a trillionth
    // of the largest term a(i, j)·x*(j), over the largest |a(i, k)|.
    double max_term = 0;
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) max_term = std::max(max_term, std::fabs(a(r, c) * exact.x[static_cast<std::size_t>(c)]));
    }
    bool agree = true;
    for (int k = 1; agree && k <= n; ++k) {
      double max_a = 0;
      for (int r = 1; r <= n; ++r) max_a = std::max(max_a, std::fabs(a(r, k)));
      const double floor = max_a > 0 ? kSystemFloorFactor * max_term / max_a : 0.0;
      agree = AgreesWithExact(prescribed.shown[static_cast<std::size_t>(k)], exact.x[static_cast<std::size_t>(k)], floor);
    }
    if (agree) return out;
  }
  out.verdict = SolveCheck::kMend;
  out.exact = std::move(exact.x);
  return out;
}

CheckedDeterminant CheckDeterminant(int n, const Matrix& a, double d) {
  CheckedDeterminant out{d, false};
  const ExactDeterminantValue exact = ExactDeterminant(n, a);
  if (exact.zero) {
    if (d != 0) out = {0.0, true};
    return out;
  }
  if (exact.out_of_range) return {NumericErrorValue, false};
  // An expansion that overflowed gets the exact value too.
  if (IsNumericError(d) || std::fabs(d - exact.value) > kKeepRelative * std::fabs(exact.value)) out = {exact.value, true};
  return out;
}

}  // namespace chengheng
