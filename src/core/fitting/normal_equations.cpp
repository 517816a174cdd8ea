#include "fitting/normal_equations.h"

#include <cmath>

namespace chengheng {

bool BuildNormalEquations(int m, int p, std::span<const double> y, const Matrix& x, Vector& b,
                          Matrix& n) {
  b.assign(static_cast<std::size_t>(p) + 2, 0.0);
  n = Matrix(p + 2, p + 2);
  if (m < 0 || p < 0 || static_cast<std::size_t>(m) >= y.size() || (m > 0 && (x.Rows() <= m || x.Cols() <= p))) {
    return false;
  }
  auto yi = [&](int i) { return y[static_cast<std::size_t>(i)]; };

  double s = 0;
  for (int i = 1; i <= m; ++i) s += yi(i);
  b[1] = s;
  bool finite = std::isfinite(s);
  for (int j = 1; j <= p; ++j) {
    s = 0;
    for (int i = 1; i <= m; ++i) s += yi(i) * x(i, j);
    b[static_cast<std::size_t>(j) + 1] = s;
    finite = finite && std::isfinite(s);
  }
  n(1, 1) = m;
  for (int j = 1; j <= p; ++j) {
    s = 0;
    for (int i = 1; i <= m; ++i) s += x(i, j);
    n(1, j + 1) = s;
    n(j + 1, 1) = s;
    finite = finite && std::isfinite(s);
  }
  for (int k = 1; k <= p; ++k) {
    for (int l = k; l <= p; ++l) {
      s = 0;
      for (int i = 1; i <= m; ++i) s += x(i, k) * x(i, l);
      n(k + 1, l + 1) = s;
      n(l + 1, k + 1) = s;
      finite = finite && std::isfinite(s);
    }
  }
  return finite;
}

}  // namespace chengheng
