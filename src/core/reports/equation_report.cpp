#include "reports/equation_report.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "linalg/determinant.h"
#include "linalg/solve_check.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"
#include "numeric/numeric_error.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

// Whether the plain expansion of A(1..n, 1..n) reaches at most `budget`
// minors. The expansion of the minor on the top m rows and the column set
// `columns` visits one minor per non-zero A(m, j), j in the set; sets of
// three columns or fewer are evaluated directly.
bool ExpansionWithin(const Matrix& a, int m, std::uint32_t columns, long& budget) {
  if (--budget < 0) return false;
  if (m <= 3) return true;
  for (std::uint32_t rest = columns; rest != 0; rest &= rest - 1) {
    const int j = std::countr_zero(rest) + 1;
    if (a(m, j) != 0 && !ExpansionWithin(a, m - 1, columns & ~(std::uint32_t{1} << (j - 1)), budget)) return false;
  }
  return true;
}

// Sparse systems (zeros in the last rows) are fastest by the plain
// expansion, which skips the minors of zero entries; dense ones by the
// table of minors, whose cost does not depend on the zeros. Both give the
// same doubles.
constexpr long kExpansionBudget = 200000;

bool PlainExpansionIsCheap(int n, const Matrix& a) {
  if (n < 1 || n > kMaxDeterminantOrder || !a.Reaches(n)) return true;  // nothing to evaluate
  long budget = kExpansionBudget;
  return ExpansionWithin(a, n, (std::uint32_t{1} << n) - 1, budget);
}

}  // namespace

std::string NormalizeEquationCell(std::string_view text) { return GeneralText(ToNumber(text)); }

std::string EquationOrderEntry(int n) { return FormatByPattern(n, "00") + " 项方程组"; }

std::string EquationHeaderText(int k) {
  if (k == 1) return "A * X1";
  return std::string("﹢ ") + static_cast<char>('A' + k - 1) + " * X" + std::to_string(k);
}

std::string EquationVariableLabel(int k) { return "* X" + std::to_string(k); }

std::string EquationPlaceholderText() {
  return std::string(kCrLf) + std::string(kCrLf) +
         "　　此处显示方程组的解。。。。。。  显示方程组的解。。。。。。  显示方程组的解。。。。。。";
}

std::string EquationWaitingText() { return std::string(kCrLf) + "　　请等待。。。。。。正在计算中。。。。。。"; }

std::string EquationErrorText() {
  return std::string(kCrLf) + std::string(kCrLf) + "　　Error -- 除数为零或数据溢出，无法得到方程组的唯一解！！！";
}

std::string EquationResultText(int n, const Vector& x) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    text += "X" + std::to_string(k) + "= " + GeneralText(x[static_cast<std::size_t>(k)]) + " ；　";
  }
  if (CharCount(text) < 200) text = std::string(kCrLf) + text;
  if (CharCount(text) < 100) text = std::string(kCrLf) + text;
  return text;
}

EquationSolveResult SolveEquationSystem(int n, const Vector& y, const Matrix& a,
                                        const CramerCallbacks& callbacks) {
  EquationSolveResult r;
  CramerSolution& s = r.solution;
  auto fail = [&](CramerOutcome outcome) {
    s.outcome = outcome;
    s.x.clear();
    r.text = EquationErrorText();
    return r;
  };
  auto progress = [&](int done) {
    if (callbacks.progress) callbacks.progress(done, n + 1);
  };

  // The prescribed solve by Cramer's rule; an overflow ends it, a singular
  // verdict is left to the exact check.
  PrescribedSolve prescribed;
  const auto solve = [&]() -> bool {
    if (IsEvidentlySingular(n, a)) {
      s.outcome = CramerOutcome::kEvidentlySingular;
      return true;
    }
    std::optional<CramerSolver> solver;  // the table of minors, made when first needed
    auto table = [&]() -> CramerSolver& {
      if (!solver) solver.emplace(n, a);
      return *solver;
    };
    progress(0);
    const double d = PlainExpansionIsCheap(n, a) ? DeterminantByExpansion(n, a) : table().Determinant();
    s.determinant = d;
    progress(1);
    if (IsNumericError(d)) {
      s.outcome = CramerOutcome::kDeterminantFault;
      return false;
    }
    if (d == 0) {
      s.outcome = CramerOutcome::kZeroDeterminant;
      return true;
    }
    prescribed.shown.assign(static_cast<std::size_t>(n) + 1, 0.0);
    const bool y_reaches = static_cast<int>(y.size()) > n;
    Matrix replaced = Matrix::Square(n);
    for (int k = 1; k <= n; ++k) {
      double dk = NumericErrorValue;
      if (y_reaches) {
        for (int i = 1; i <= n; ++i) {
          for (int j = 1; j <= n; ++j) replaced(i, j) = j == k ? y[static_cast<std::size_t>(i)] : a(i, j);
        }
        dk = PlainExpansionIsCheap(n, replaced) ? DeterminantByExpansion(n, replaced) : table().Numerator(k, y);
      }
      progress(k + 1);
      const double xk = dk / d;
      if (IsNumericError(dk) || !std::isfinite(xk)) {
        s.failed_column = k;
        s.outcome = CramerOutcome::kNumeratorFault;
        return false;
      }
      prescribed.shown[static_cast<std::size_t>(k)] = xk;
      if (callbacks.unknown_solved) callbacks.unknown_solved(k, xk);
    }
    prescribed.solved = true;
    s.outcome = CramerOutcome::kSolved;
    return true;
  };
  if (!solve()) return fail(s.outcome);

  if (!a.Reaches(n) || static_cast<int>(y.size()) <= n) return fail(s.outcome);
  CheckedSolution check = CheckLinearSolve(n, a, y, prescribed);
  switch (check.verdict) {
    case SolveCheck::kSingular:
      return fail(prescribed.solved ? CramerOutcome::kZeroDeterminant : s.outcome);
    case SolveCheck::kOutOfRange:
      return fail(CramerOutcome::kNumeratorFault);
    case SolveCheck::kMend:
      s.x = std::move(check.exact);
      r.mended = true;
      break;
    case SolveCheck::kKeep:
      s.x = std::move(prescribed.shown);
      break;
  }
  s.outcome = CramerOutcome::kSolved;
  r.ok = true;
  r.text = EquationResultText(n, s.x);
  if (r.mended) r.text += std::string(kCrLf) + std::string(kSolveRecomputedNotice);
  return r;
}

}  // namespace chengheng
