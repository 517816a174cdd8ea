#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "linalg/cramer.h"
#include "numeric/matrix.h"

namespace chengheng {

// The texts of the linear equation system window (n = 2..24 unknowns).

inline constexpr int kMinEquationOrder = 2;
inline constexpr int kMaxEquationOrder = 24;

// A user cell as the layout rewrites it: the general conversion of the
// number the numeric-prefix rule reads from its text ("1.50" -> "1.5", an
// empty or non-numeric cell -> "0"; a number beyond the double range reads
// as 0 too).
std::string NormalizeEquationCell(std::string_view text);

// The order list entries: "02 项方程组" .. "24 项方程组" (index i means
// n = i + 2).
std::string EquationOrderEntry(int n);

// Header cell of variable k in row 1: "A * X1" for k = 1, otherwise "﹢ " +
// the k-th capital letter + " * X" + k ("﹢ B * X2" .. "﹢ X * X24").
std::string EquationHeaderText(int k);

// Label after the coefficient of Xk in an equation row: "* X" + k.
std::string EquationVariableLabel(int k);

// The result label's texts: the placeholder after a layout (two line breaks
// + "　　此处显示方程组的解。。。。。。  ..."), the waiting text of a solve
// (one line break + "　　请等待。。。。。。正在计算中。。。。。。"), the mark
// appended after each step ("。。。。"), and the error ending (two line
// breaks + "　　Error -- 除数为零或数据溢出，无法得到方程组的唯一解！！！").
std::string EquationPlaceholderText();
std::string EquationWaitingText();
inline constexpr std::string_view kEquationProgressMark = "。。。。";
std::string EquationErrorText();

// The result text for the unknowns x(1..n): "X" + k + "= " + GeneralText(x(k))
// + " ；　" for k = 1..n, then line breaks put in front: one when the text
// has fewer than 200 characters, and another when it then has fewer than
// 100 (the CR LF counts two). So fewer than 98 characters get two, 98..199
// one, longer texts none.
std::string EquationResultText(int n, const Vector& x);

struct EquationSolveResult {
  bool ok = false;
  bool mended = false;  // the exact check replaced the prescribed solution
  CramerSolution solution;
  // EquationResultText (followed by CR LF and the recomputation notice when
  // mended), or EquationErrorText on failure.
  std::string text;
};

// Solves Y(r) = a(r,1)*X1 + ... + a(r,n)*Xn, r = 1..n, by Cramer's rule: the
// quick singularity test, D (0 or failed: error), then Dk with column k
// replaced by Y and x(k) = Dk / D for k = 1..n (a failed Dk or a quotient
// that is not finite: error). The callbacks report progress to a window as
// CramerSolve does. Every figure equals what IsEvidentlySingular,
// Determinant and CramerNumerator give; each determinant is evaluated by the
// plain expansion when that reaches few minors (sparse last rows: a diagonal
// system of order 24 is immediate, a banded one takes milliseconds) and
// otherwise by the shared table of
// minors of CramerSolver (a dense order-24 system takes seconds).
// The solution is then checked against the exact one (solve_check.h): a
// system whose exact determinant is 0 is an error whatever the expansion
// gave; a prescribed solution that fails the rule, or a system the quick
// test or D = 0 called singular though it is not, gets the exact solution
// (mended); so does a system whose expansion overflowed, when its exact
// solution is finite. An exact solution beyond the double range is an
// error. The callbacks' stop is polled while
// the determinants are evaluated and around the exact check; a stop ends the
// solve with solution.outcome kStopped (ok false, no unknowns).
EquationSolveResult SolveEquationSystem(int n, const Vector& y, const Matrix& a,
                                        const CramerCallbacks& callbacks = {});

// A block pasted into the equation grid, read as equations: lines of Y and
// n coefficients, the fields separated by TAB (or, in a line without TAB,
// by commas; blanks separate nothing, the number reading ignores them),
// every field a plain decimal number. Empty lines and one empty field at a
// line's end are skipped.
struct EquationPaste {
  enum class Kind {
    kNotEquations,  // anything else: the grid pastes it cell by cell
    kEquations,     // 2..24 unknowns, no more lines than unknowns
    kTooWide,       // more than 24 unknowns
    kTooLong,       // more lines than unknowns
  };
  Kind kind = Kind::kNotEquations;
  int unknowns = 0;
  std::vector<std::vector<std::string>> rows;  // each line's fields, Y first (all but kNotEquations)
};
EquationPaste ReadEquationPaste(std::string_view text);

// Why a pasted block of equations was not put in (kTooWide, kTooLong).
std::string EquationPasteRefusal(const EquationPaste& paste);

}  // namespace chengheng
