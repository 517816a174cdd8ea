#pragma once

#include <functional>

#include "linalg/determinant.h"
#include "numeric/matrix.h"

namespace chengheng {

// Cramer's rule for A·x = B of order n, A(1..n, 1..n), B(1..n):
//   1. the quick test IsEvidentlySingular fails the solve;
//   2. D = Determinant(n, A); D = 0 or NumericErrorValue fails the solve;
//   3. for k = 1..n: Dk = the determinant of A with column k replaced by B,
//      NumericErrorValue fails the solve, otherwise x(k) = Dk / D.

// CramerNumerator, the numerator of step 3 on its own, is declared with the
// determinants.

// The steps of Cramer's rule for one matrix, to be driven one at a time (a
// window reports each failing step in its own words). All numerators share
// the table of A's minors that D is read from, and neighbouring numerators
// share half of their own, so a full solve of order 24 costs about as much
// as five determinants of that order, not 25. Each result is bit for bit
// the one of the free routine named beside it.
class CramerSolver {
 public:
  // Copies A(1..n, 1..n) and runs the quick test; nothing else is evaluated
  // yet.
  CramerSolver(int n, const Matrix& a);

  int Order() const { return n_; }

  // IsEvidentlySingular(n, a).
  bool IsEvidentlySingular() const { return evidently_singular_; }

  // Determinant(n, a). The first call (or the first Numerator) evaluates the
  // minors: for order 24, under a second and 128 MiB held until the solver
  // is destroyed.
  double Determinant();

  // CramerNumerator(n, b, a, k), for any k in any order; asking for k = 1..n
  // in turn with the same b is the cheap order. Above order 10 the first
  // call allocates a second table of half the size, reused by later calls.
  double Numerator(int k, const Vector& b);

 private:
  int n_;
  bool evidently_singular_;
  MinorTable minors_;
};

enum class CramerOutcome {
  kSolved,
  kEvidentlySingular,  // step 1: the quick test proved A singular
  kZeroDeterminant,    // step 2: D = 0 exactly
  kDeterminantFault,   // step 2: D is NumericErrorValue
  kNumeratorFault,     // step 3: Dk is NumericErrorValue, or Dk / D is not finite
};

struct CramerSolution {
  CramerOutcome outcome = CramerOutcome::kEvidentlySingular;
  double determinant = 0.0;  // D, once step 2 has evaluated it
  int failed_column = 0;     // k of a numerator fault
  Vector x;                  // x(1..n) at indices 1..n when solved, else empty
};

struct CramerCallbacks {
  // Called with each x(k) as soon as it is known, k = 1..n in order. A later
  // failure still leaves the solution empty.
  std::function<void(int k, double xk)> unknown_solved;
  // Called with done = 0 before D and after each determinant evaluated,
  // total = n + 1 (D and the n numerators), so a window can show that it is
  // busy.
  std::function<void(int done, int total)> progress;
};

// Solves A·x = B by the three steps above. x(k) is Dk / D; a quotient that
// is not finite (overflow, possible only for a tiny D) counts as a fault of
// numerator k. Every figure equals what IsEvidentlySingular, Determinant and
// CramerNumerator give one at a time.
CramerSolution CramerSolve(int n, const Matrix& a, const Vector& b, const CramerCallbacks& callbacks = {});

}  // namespace chengheng
