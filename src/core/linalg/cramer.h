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
// window reports each failing step in its own words). Each determinant is
// evaluated by the plain expansion when that reaches few minors (zeros in
// the last rows: a diagonal system of order 24 is immediate, a banded one
// takes milliseconds), otherwise by
// the table of A's minors (MinorTable), which D and all numerators share;
// neighbouring numerators share half of their own, so a full dense solve of
// order 24 costs about as much as seven determinants of that order, not 25,
// and each large level of the tables is shared among the processor cores.
// Each result is bit for bit the one of the free routine named beside it.
class CramerSolver {
 public:
  // Copies A(1..n, 1..n) and runs the quick test; nothing else is evaluated
  // yet. `stop` is polled on the calling thread before each determinant and
  // every few thousand minors of the tables; `workers` is the number of
  // threads a large level of the tables is shared among (0: one per
  // processor core). Neither changes a result.
  CramerSolver(int n, const Matrix& a, StopRequest stop = {}, int workers = 0);

  int Order() const { return n_; }

  // IsEvidentlySingular(n, a).
  bool IsEvidentlySingular() const { return evidently_singular_; }

  // Determinant(n, a). A dense matrix is evaluated by the table: for order
  // 24 about 0.2 s on two cores and 128 MiB held until the solver is
  // destroyed. NumericErrorValue once stopped.
  double Determinant();

  // CramerNumerator(n, b, a, k), for any k in any order; asking for k = 1..n
  // in turn with the same b is the cheap order. By the table, the first call
  // evaluates A's table if D did not, and above order 10 allocates a second
  // table of half its size, reused by later calls. NumericErrorValue once
  // stopped.
  double Numerator(int k, const Vector& b);

  // True once the stop request ended an evaluation; the call it ended and
  // every later one returned NumericErrorValue, which then means nothing.
  bool Stopped() const { return stopped_; }

 private:
  bool StopRequested();

  int n_;
  bool evidently_singular_;
  StopRequest stop_;
  bool stopped_ = false;
  bool tabulated_ = false;  // A's table is (being) evaluated
  MinorTable minors_;
};

enum class CramerOutcome {
  kSolved,
  kEvidentlySingular,  // step 1: the quick test proved A singular
  kZeroDeterminant,    // step 2: D = 0 exactly
  kDeterminantFault,   // step 2: D is NumericErrorValue
  kNumeratorFault,     // step 3: Dk is NumericErrorValue, or Dk / D is not finite
  kStopped,            // the caller's stop request ended the solve (D is set
                       // if step 2 had finished; x is empty)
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
  // Polled on the calling thread before each determinant and every few
  // thousand minors while one is evaluated (a stop takes effect within
  // milliseconds); true ends the solve with kStopped. Empty: never stops.
  std::function<bool()> stop;
};

// Solves A·x = B by the three steps above. x(k) is Dk / D; a quotient that
// is not finite (overflow, possible only for a tiny D) counts as a fault of
// numerator k. Every figure equals what IsEvidentlySingular, Determinant and
// CramerNumerator give one at a time. A stop from the callbacks ends the
// solve with kStopped; no progress or unknown is reported after it.
CramerSolution CramerSolve(int n, const Matrix& a, const Vector& b, const CramerCallbacks& callbacks = {});

}  // namespace chengheng
