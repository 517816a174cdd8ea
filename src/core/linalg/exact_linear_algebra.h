#pragma once

#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// Exact linear algebra on the doubles the program holds. Every double is a
// rational number (an integer times a power of two), so sums, products,
// determinants and the solutions of linear systems built from them are
// rational numbers too. These routines compute them without any rounding
// (through the FLINT library's big integers) and round only the final
// results, each once, to the nearest double (ties to even).
//
// They check, and where needed mend, the figures of the prescribed double
// arithmetic (normal equations summed in doubles, determinants by cofactor
// expansion), which can lose every digit on ill-conditioned data. All inputs
// must be finite.

enum class ExactStatus {
  kSolved,
  kSingular,    // the exact determinant is 0: no unique solution
  kOutOfRange,  // a result lies beyond the largest finite double
};

struct ExactSolution {
  ExactStatus status = ExactStatus::kSingular;
  // kSolved: the solution, each entry the exact value rounded to the nearest
  // double; the index range is the one stated by each routine.
  Vector x;
};

// A(1..n, 1..n)·x = b(1..n) solved exactly; x(1..n) at indices 1..n. n must
// be 1..25 and the matrix and vector must reach n (otherwise kSingular).
ExactSolution ExactLinearSolve(int n, const Matrix& a, const Vector& b);

// The least-squares coefficients of Y = c0 + c1*X1 + ... + cp*Xp over the
// rows i = 1..m of y and x (columns 1..p): the normal equations summed
// exactly, solved exactly. x holds c0..cp at indices 0..p.
ExactSolution ExactLeastSquares(int m, int p, std::span<const double> y, const Matrix& x);

struct ExactDeterminantValue {
  bool zero = true;           // the determinant is exactly 0
  bool out_of_range = false;  // its magnitude rounds beyond the largest double
  double value = 0.0;         // rounded to the nearest double (when in range)
};

// det A(1..n, 1..n), n = 1..25.
ExactDeterminantValue ExactDeterminant(int n, const Matrix& a);

}  // namespace chengheng
