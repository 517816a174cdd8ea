#include "linalg/cramer.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "numeric/numeric_error.h"

namespace chengheng {

CramerSolver::CramerSolver(int n, const Matrix& a)
    : n_(n), evidently_singular_(chengheng::IsEvidentlySingular(n, a)), minors_(n, a) {}

double CramerSolver::Determinant() {
  if (n_ < 1) return 0.0;
  return minors_.Determinant();
}

double CramerSolver::Numerator(int k, const Vector& b) { return minors_.ReplacedColumnDeterminant(k, b); }

CramerSolution CramerSolve(int n, const Matrix& a, const Vector& b, const CramerCallbacks& callbacks) {
  CramerSolution solution;
  CramerSolver solver(n, a);
  if (solver.IsEvidentlySingular()) {
    solution.outcome = CramerOutcome::kEvidentlySingular;
    return solution;
  }
  const int total = n + 1;
  auto progress = [&](int done) {
    if (callbacks.progress) callbacks.progress(done, total);
  };

  progress(0);
  const double d = solver.Determinant();
  solution.determinant = d;
  progress(1);
  if (d == 0.0) {
    solution.outcome = CramerOutcome::kZeroDeterminant;
    return solution;
  }
  if (IsNumericError(d)) {
    solution.outcome = CramerOutcome::kDeterminantFault;
    return solution;
  }

  Vector x(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    const double dk = solver.Numerator(k, b);
    const double xk = dk / d;
    if (IsNumericError(dk) || !std::isfinite(xk)) {
      solution.outcome = CramerOutcome::kNumeratorFault;
      solution.failed_column = k;
      return solution;
    }
    x[static_cast<std::size_t>(k)] = xk;
    if (callbacks.unknown_solved) callbacks.unknown_solved(k, xk);
    progress(k + 1);
  }
  solution.outcome = CramerOutcome::kSolved;
  solution.x = std::move(x);
  return solution;
}

}  // namespace chengheng
