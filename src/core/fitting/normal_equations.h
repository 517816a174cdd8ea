#pragma once

#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// Forms the least-squares normal equations of Y = A + B1*X1 + ... + Bp*Xp
// from y(1..m) and x (rows 1..m, columns 1..p). N becomes order p + 1 (index
// ranges 0..p+1) with N(1,1) = m, the column sums in row and column 1 and the
// sums of products elsewhere; B(1) = sum Y, B(j+1) = sum Y*Xj. Every sum runs
// i = 1..m in order. False on overflow (N and B must not be used then).
bool BuildNormalEquations(int m, int p, std::span<const double> y, const Matrix& x, Vector& b,
                          Matrix& n);

}  // namespace chengheng
