#include "linalg/cramer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "numeric/numeric_error.h"

namespace chengheng {

CramerSolver::CramerSolver(int n, const Matrix& a, StopRequest stop, int workers)
    : n_(n),
      evidently_singular_(chengheng::IsEvidentlySingular(n, a)),
      stop_(stop),
      minors_(n, a, std::move(stop), workers) {}

bool CramerSolver::StopRequested() {
  if (!stopped_ && stop_ && stop_()) stopped_ = true;
  return stopped_;
}

// A determinant goes to the plain expansion when that reaches few minors
// compared with what the table would evaluate for it (PlainExpansionBudget).
double CramerSolver::Determinant() {
  if (n_ < 1) return 0.0;
  if (StopRequested()) return NumericErrorValue;
  if (!tabulated_) {
    const long most = PlainExpansionBudget(n_, TabulatedMinorCount(n_));
    if (const auto d = minors_.DeterminantIfFewMinors(most)) return *d;
    tabulated_ = true;
  }
  const double d = minors_.Determinant();
  stopped_ = minors_.Stopped();
  return stopped_ ? NumericErrorValue : d;
}

double CramerSolver::Numerator(int k, const Vector& b) {
  if (StopRequested()) return NumericErrorValue;
  // Against A's table, and the half of the second table that the
  // neighbouring column does not share. Once A needed its table, the
  // numerators (A with one column replaced) need theirs too: their count
  // would only cost time.
  if (!tabulated_) {
    const long tabulated = TabulatedMinorCount(n_);
    const long most = PlainExpansionBudget(n_, tabulated + tabulated / 4);
    if (const auto dk = minors_.ReplacedColumnDeterminantIfFewMinors(k, b, most)) return *dk;
    tabulated_ = true;
  }
  const double dk = minors_.ReplacedColumnDeterminant(k, b);
  stopped_ = minors_.Stopped();
  return stopped_ ? NumericErrorValue : dk;
}

CramerSolution CramerSolve(int n, const Matrix& a, const Vector& b, const CramerCallbacks& callbacks) {
  CramerSolution solution;
  CramerSolver solver(n, a, callbacks.stop);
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
  if (solver.Stopped()) {
    solution.outcome = CramerOutcome::kStopped;
    return solution;
  }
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
    if (solver.Stopped()) {
      solution.outcome = CramerOutcome::kStopped;
      return solution;
    }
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
