#pragma once

#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// Keep or mend: every linear solve and determinant of the program is first
// computed by the prescribed double arithmetic (cofactor expansion,
// Cramer's rule). Where that arithmetic is right its figures are kept, bit
// for bit; where rounding has destroyed them, the exact figures
// (exact_linear_algebra.h) replace them and the caller shows a notice. The
// figures of least-squares fits are checked as a whole by CheckFit
// (fitting/fit_check.h); this file gives it the bounds of the normal
// equations' arithmetic.
//
// The rule for a linear system A·x = b, unknown by unknown: x(k) is kept
// when |x(k) − x*(k)| <= 1e-6·|x*(k)| + floor(k), x* the exact solution
// rounded to the nearest double and
//   floor(k) = 1e-12·max(i, j)|a(i, j)·x*(j)| / max(i)|a(i, k)|
// (0 where the column is 0): an unknown matters as long as its terms do,
// whatever the size of the right-hand side. One unknown that fails mends
// them all.

inline constexpr double kKeepRelative = 1e-6;
inline constexpr double kSystemFloorFactor = 1e-12;

// True when the prescribed figure passes |prescribed − exact| <= 1e-6·|exact| + floor.
bool AgreesWithExact(double prescribed, double exact, double floor);

enum class SolveCheck {
  kKeep,        // the prescribed figures stand
  kMend,        // show the exact figures (with the notice)
  kSingular,    // the exact determinant is 0: the solve fails, whatever the expansion gave
  kOutOfRange,  // the exact figures lie beyond the double range: the solve fails as on overflow
};

struct CheckedSolution {
  SolveCheck verdict = SolveCheck::kKeep;
  Vector exact;  // kMend: the exact solution, at the same indices as PrescribedSolve::shown
};

// What the Cramer procedure gave for a system of order n.
struct PrescribedSolve {
  bool solved = false;  // false: the quick test or D = 0 called the system singular, or the arithmetic overflowed
  double det = 0;       // D, when solved
  Vector numerators;    // D1..Dn at indices 1..n, when solved
  Vector shown;         // the solution as shown, when solved (it may be rounded further than Dk / D)
  Matrix normal;        // least squares: the normal equations N(1..n, 1..n) and
  Vector rhs;           // their right-hand side B(1..n) as summed in doubles
};

// Least squares of Y = A + B1*X1 + ... + Bp*Xp over rows 1..m, solved by
// the normal equations summed in doubles and Cramer's rule (shown holds A,
// B1..Bp at 0..p; numerator k belongs to coefficient k − 1): bounds on
// |shown(j) − c*(j)|, c* the exact least-squares coefficient, at 0..p, from
// the sizes of the terms of the normal equations and of the expansion. Up
// to three regressors; empty when there are more, when the arithmetic is
// too close to underflow for the bound, or when the bound cannot separate
// D from 0.
Vector LeastSquaresErrorBounds(int m, int p, std::span<const double> y, const Matrix& x, const PrescribedSolve& s);

// A(1..n, 1..n)·x = b(1..n): shown holds x(1..n) at 1..n.
CheckedSolution CheckLinearSolve(int n, const Matrix& a, const Vector& b, const PrescribedSolve& prescribed);

struct CheckedDeterminant {
  double value = 0;     // the figure to show
  bool mended = false;  // the exact value replaced the expansion's
};

// The expansion's determinant d of A(1..n, 1..n) against the exact one: d is
// kept unless the exact value is 0 and d is not, or |d − d*| > 1e-6·|d*|.
// An expansion that overflowed (NumericErrorValue) gets the exact value
// (mended) when that is a finite double; an exact value beyond the double
// range shows as NumericErrorValue, not mended.
CheckedDeterminant CheckDeterminant(int n, const Matrix& a, double d);

}  // namespace chengheng
