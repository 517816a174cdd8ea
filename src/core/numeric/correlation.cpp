#include "numeric/correlation.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>
#include <vector>

#include "numeric/number_text.h"

namespace chengheng {
namespace {

// Boost.Math reports its errors through errno instead of exceptions: a
// failed evaluation then gives a value that is not finite, which the caller
// tests.
using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>>;

double At(std::span<const double> a, int i) { return a[static_cast<std::size_t>(i)]; }

double Mean(int n, std::span<const double> a) {
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += At(a, i);
  return sum / n;
}

}  // namespace

bool IsConstantColumn(int n, std::span<const double> a) {
  for (int i = 2; i <= n; ++i) {
    if (At(a, i) != At(a, 1)) return false;
  }
  return true;
}

std::optional<double> PearsonCorrelation(int n, std::span<const double> x, std::span<const double> y) {
  if (n < 2 || IsConstantColumn(n, x) || IsConstantColumn(n, y)) return std::nullopt;
  const double mx = Mean(n, x);
  const double my = Mean(n, y);
  double sxy = 0;
  double sxx = 0;
  double syy = 0;
  for (int i = 1; i <= n; ++i) {
    const double dx = At(x, i) - mx;
    const double dy = At(y, i) - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // One square root of the product (two points then give exactly +-1), or
  // the roots apart where the product leaves the normal doubles.
  const double product = sxx * syy;
  const double r = sxy / (std::isnormal(product) ? std::sqrt(product) : std::sqrt(sxx) * std::sqrt(syy));
  if (!std::isfinite(sxy) || !std::isfinite(sxx) || !std::isfinite(syy) || !std::isfinite(r)) return std::nullopt;
  return std::clamp(r, -1.0, 1.0);
}

Vector AverageRanks(int n, std::span<const double> a) {
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return At(a, i) < At(a, j); });
  // The row at position k (from 1) of the sorted order, and its value.
  const auto row_at = [&](int k) { return order[static_cast<std::size_t>(k - 1)]; };
  const auto value_at = [&](int k) { return At(a, row_at(k)); };
  Vector ranks(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0);
  // Positions first..last hold one value; they share the mean of their ranks.
  for (int first = 1; first <= n;) {
    int last = first;
    while (last < n && value_at(last + 1) == value_at(first)) ++last;
    const double shared = (first + last) / 2.0;
    for (int k = first; k <= last; ++k) ranks[static_cast<std::size_t>(row_at(k))] = shared;
    first = last + 1;
  }
  return ranks;
}

CorrelationTest TestCorrelation(double r, int n) {
  CorrelationTest test;
  if (n <= 2) return test;
  if (RoundHalfEven(std::fabs(r), 12) == 1) {
    test.p = 0.0;
    return test;
  }
  const double t = r * std::sqrt((n - 2) / ((1 - r) * (1 + r)));
  if (!std::isfinite(t)) return test;
  test.t = t;
  const boost::math::students_t_distribution<double, QuietPolicy> student(n - 2);
  const double p = 2 * boost::math::cdf(boost::math::complement(student, std::fabs(t)));
  if (std::isfinite(p)) test.p = std::min(p, 1.0);
  return test;
}

}  // namespace chengheng
