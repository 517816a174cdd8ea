#pragma once

#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// Keep or mend: every linear solve and determinant of the program is first
// computed by the prescribed double arithmetic (normal equations summed in
// doubles, cofactor expansion, Cramer's rule). Where that arithmetic is
// right its figures are kept, bit for bit; where rounding has destroyed
// them, the exact figures (exact_linear_algebra.h) replace them and the
// caller shows a notice.
//
// The rule, figure by figure: a prescribed figure b is kept when
//   |b − b*| <= 1e-6·|b*| + floor,
// b* being the exact figure rounded to the nearest double. The floor lets a
// coefficient whose exact value is 0 pass on rounding noise:
//   least squares: floor(A) = 1e-9·max|Y|, floor(Bj) = 1e-9·max|Y| / max|Xj|;
//   linear systems: floor(Xk) = 1e-9·max|Y| / max|a(·, k)|;
// (0 where the maximum divided by is 0). One figure that fails mends them all.

inline constexpr double kKeepRelative = 1e-6;
inline constexpr double kKeepFloorFactor = 1e-9;

// True when the prescribed figure passes the rule above against the exact one.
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

// What the Cramer procedure gave for a system of order n. A solve that
// failed on overflow (NumericErrorValue) is not checked: it stays a failure.
struct PrescribedSolve {
  bool solved = false;  // false: the quick test or D = 0 called the system singular
  double det = 0;       // D, when solved
  Vector numerators;    // D1..Dn at indices 1..n, when solved
  Vector shown;         // the solution as shown, when solved (it may be rounded further than Dk / D)
  Matrix normal;        // least squares: the normal equations N(1..n, 1..n) and
  Vector rhs;           // their right-hand side B(1..n) as summed in doubles
};

// Least squares of Y = A + B1*X1 + ... + Bp*Xp over rows 1..m: shown holds
// A, B1..Bp at 0..p and numerator k belongs to coefficient k − 1. For up to
// three regressors a bound on the rounding errors of the normal equations
// and the expansion, from the sizes of their terms, usually proves the
// prescribed figures within the rule without any exact work; otherwise the
// exact solution is computed and compared.
CheckedSolution CheckLeastSquares(int m, int p, std::span<const double> y, const Matrix& x,
                                  const PrescribedSolve& prescribed);

// A(1..n, 1..n)·x = b(1..n): shown holds x(1..n) at 1..n.
CheckedSolution CheckLinearSolve(int n, const Matrix& a, const Vector& b, const PrescribedSolve& prescribed);

struct CheckedDeterminant {
  double value = 0;     // the figure to show
  bool mended = false;  // the exact value replaced the expansion's
};

// The expansion's determinant d of A(1..n, 1..n) against the exact one: d is
// kept unless the exact value is 0 and d is not, or |d − d*| > 1e-6·|d*|. A
// failed expansion (NumericErrorValue) stays as it is; an exact value beyond
// the double range shows as NumericErrorValue.
CheckedDeterminant CheckDeterminant(int n, const Matrix& a, double d);

}  // namespace chengheng
