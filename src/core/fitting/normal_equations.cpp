#include "fitting/normal_equations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace chengheng {
namespace {

// The sums of the normal equations, packed: sum Y, then sum Y*Xj and sum Xj
// for j = 1..p, then sum Xk*Xl for k = 1..p, l = k..p.
constexpr std::size_t SumCount(std::size_t p) { return 1 + 2 * p + p * (p + 1) / 2; }

// Adds one row's terms to every sum (p regressors, sums packed as above).
// Each sum takes one term per row, so the rows stay in order for each.
inline void AddRow(std::size_t p, double yi, const double* row, double* acc) {
  double* syx = acc + 1;
  double* sx = syx + p;
  double* sxx = sx + p;
  acc[0] += yi;
#pragma GCC unroll 4
  for (std::size_t j = 0; j < p; ++j) {
    syx[j] += yi * row[j];
    sx[j] += row[j];
#pragma GCC unroll 4
    for (std::size_t l = j; l < p; ++l) *sxx++ += row[j] * row[l];
  }
}

// Any number of regressors: the sums live in acc.
void SumRows(int m, std::size_t p, std::span<const double> y, const Matrix& x, double* acc) {
  for (int i = 1; i <= m; ++i) AddRow(p, y[static_cast<std::size_t>(i)], x.RowData(i) + 1, acc);
}

// A few regressors: the loops over the regressors unroll and the sums stay
// in registers through the rows.
template <std::size_t P>
void SumRows(int m, std::span<const double> y, const Matrix& x, double* acc) {
  std::array<double, SumCount(P)> local{};
  for (int i = 1; i <= m; ++i) AddRow(P, y[static_cast<std::size_t>(i)], x.RowData(i) + 1, local.data());
  std::copy(local.begin(), local.end(), acc);
}

}  // namespace

bool BuildNormalEquations(int m, int p, std::span<const double> y, const Matrix& x, Vector& b,
                          Matrix& n) {
  b.assign(static_cast<std::size_t>(p) + 2, 0.0);
  n = Matrix(p + 2, p + 2);
  if (m < 0 || p < 0 || static_cast<std::size_t>(m) >= y.size() || (m > 0 && (x.Rows() <= m || x.Cols() <= p))) {
    return false;
  }
  // One pass over the rows. Each sum has an accumulator of its own that
  // takes its terms in row order, so it is the same double as a sum formed
  // in a pass of its own.
  const auto up = static_cast<std::size_t>(p);
  std::vector<double> acc(SumCount(up), 0.0);
  switch (p) {
    case 1: SumRows<1>(m, y, x, acc.data()); break;
    case 2: SumRows<2>(m, y, x, acc.data()); break;
    case 3: SumRows<3>(m, y, x, acc.data()); break;
    default: SumRows(m, up, y, x, acc.data()); break;
  }
  const double* syx = acc.data() + 1;
  const double* sx = syx + up;
  const double* sxx = sx + up;

  bool finite = true;
  auto store = [&](double v) {
    finite = finite && std::isfinite(v);
    return v;
  };
  b[1] = store(acc[0]);
  n(1, 1) = m;
  const double* cell = sxx;
  for (int j = 1; j <= p; ++j) {
    const auto sj = static_cast<std::size_t>(j);
    b[sj + 1] = store(syx[sj - 1]);
    n(1, j + 1) = n(j + 1, 1) = store(sx[sj - 1]);
    for (int l = j; l <= p; ++l) n(j + 1, l + 1) = n(l + 1, j + 1) = store(*cell++);
  }
  return finite;
}

}  // namespace chengheng
