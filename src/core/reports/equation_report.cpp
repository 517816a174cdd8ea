/*
 * Produces the texts of the linear equation window and solves its systems. SolveEquationSystem
 * runs Cramer's rule through CramerSolver and gathers the quotients into a PrescribedSolve. It
 * then hands that to CheckLinearSolve, whose verdict chooses between the prescribed figures, the
 * exact ones and the error text. Progress and stop callbacks are threaded through both stages.
 * ReadEquationPaste splits pasted text into rows of numbers and classifies the block, and
 * EquationPasteRefusal words the refusal for the two oversize kinds.
 */
#include "reports/equation_report.h"

#include <cmath>

#include "linalg/determinant.h"
#include "linalg/solve_check.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"
#include "numeric/numeric_error.h"
#include "reports/report_common.h"

namespace chengheng {

// ToNumber reads the text and GeneralText writes it back, so the cell keeps only the figure the
// solver will see.
std::string NormalizeEquationCell(std::string_view text) { return GeneralText(ToNumber(text)); }

// The "00" pattern pads to two digits, so n = 2 gives "02" and n = 24 gives "24".
std::string EquationOrderEntry(int n) { return FormatByPattern(n, "00") + " 项方程组"; }

std::string EquationHeaderText(int k) {
  if (k == 1) return "A * X1";
  // 'A' + k - 1 yields the k-th capital letter; k = 3 gives 'C' and the text "﹢ C * X3".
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
    // x is indexed from 1; element 0 is not read.
    text += "X" + std::to_string(k) + "= " + GeneralText(x[static_cast<std::size_t>(k)]) + " ；　";
  }
  // The two tests run in order, and the CR LF inserted first adds two characters. So a
  // 97-character text becomes 99 and gets a second break on the next line, while a 98-character
  // text becomes 100 and keeps one.
  if (CharCount(text) < 200) text = std::string(kCrLf) + text;
  if (CharCount(text) < 100) text = std::string(kCrLf) + text;
  return text;
}

EquationSolveResult SolveEquationSystem(int n, const Vector& y, const Matrix& a,
                                        const CramerCallbacks& callbacks) {
  EquationSolveResult r;
  CramerSolution& s = r.solution;
  // fail records the outcome, drops any unknowns and sets the error text; ok stays false.
  auto fail = [&](CramerOutcome outcome) {
    s.outcome = outcome;
    s.x.clear();
    r.text = EquationErrorText();
    return r;
  };
  auto progress = [&](int done) {
    // Progress counts n + 1 steps: the determinant D and one numerator per unknown.
    if (callbacks.progress) callbacks.progress(done, n + 1);
  };

  // The prescribed solve by Cramer's rule; a singular verdict or an overflow
  // is left to the exact check, which answers where the exact solution is
  // finite. Only a stop ends the solve here. The solver takes the plain
  // expansion for sparse systems and the shared table of minors for dense
  // ones.
  PrescribedSolve prescribed;
  // Returns false only when a stop was seen. Every other verdict returns true with s.outcome
  // recording it, so the exact check still runs for singular, zero or faulty results.
  const auto solve = [&]() -> bool {
    CramerSolver solver(n, a, callbacks.stop);
    // An evident singularity skips all determinant work and leaves prescribed.solved false, so the
    // exact check alone decides the answer.
    if (solver.IsEvidentlySingular()) {
      s.outcome = CramerOutcome::kEvidentlySingular;
      return true;
    }
    // stopped both tests the solver's stop flag and records kStopped, so the fail call that
    // follows keeps that outcome.
    auto stopped = [&] {
      if (solver.Stopped()) s.outcome = CramerOutcome::kStopped;
      return solver.Stopped();
    };
    progress(0);
    const double d = solver.Determinant();
    if (stopped()) return false;
    s.determinant = d;
    progress(1);
    if (IsNumericError(d)) {
      s.outcome = CramerOutcome::kDeterminantFault;  // left to the exact check
      return true;
    }
    // Only an exact zero stops here; a tiny nonzero D goes on to the quotients.
    if (d == 0) {
      s.outcome = CramerOutcome::kZeroDeterminant;
      return true;
    }
    // Index 0 is padding so that unknown k sits at shown[k].
    prescribed.shown.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
      const double dk = solver.Numerator(k, y);
      if (stopped()) return false;
      progress(k + 1);
      const double xk = dk / d;
      // The quotient is tested as well as Dk, because a finite Dk over a tiny D can still
      // overflow: 1e300 / 1e-10 is infinite.
      if (IsNumericError(dk) || !std::isfinite(xk)) {
        s.failed_column = k;
        s.outcome = CramerOutcome::kNumeratorFault;  // left to the exact check
        return true;
      }
      prescribed.shown[static_cast<std::size_t>(k)] = xk;
      // unknown_solved fires as each quotient is found, before the exact check may replace it.
      if (callbacks.unknown_solved) callbacks.unknown_solved(k, xk);
    }
    prescribed.solved = true;
    s.outcome = CramerOutcome::kSolved;
    return true;
  };
  // A stop during the expansion ends the solve here with kStopped, and the check does not run.
  if (!solve()) return fail(s.outcome);
  // The stop is polled again between the expansion and the check.
  if (callbacks.stop && callbacks.stop()) return fail(CramerOutcome::kStopped);

  // When a does not reach order n, or y has no element n, the check is skipped and any outcome,
  // kSolved included, ends in the error text.
  if (!a.Reaches(n) || static_cast<int>(y.size()) <= n) return fail(s.outcome);
  CheckedSolution check = CheckLinearSolve(n, a, y, prescribed);
  switch (check.verdict) {
    case SolveCheck::kSingular:
      // If the expansion had solved the system, a singular exact verdict is reported as
      // kZeroDeterminant; otherwise the expansion's own outcome is kept.
      return fail(prescribed.solved ? CramerOutcome::kZeroDeterminant : s.outcome);
    case SolveCheck::kOutOfRange:
      // As above: a solved expansion reports kNumeratorFault, and any other keeps its outcome.
      return fail(prescribed.solved ? CramerOutcome::kNumeratorFault : s.outcome);
    // kMend takes the exact solution and marks the result, so the recomputation notice is appended
    // below.
    case SolveCheck::kMend:
      s.x = std::move(check.exact);
      r.mended = true;
      break;
    case SolveCheck::kKeep:
      s.x = std::move(prescribed.shown);
      break;
  }
  // Kept and mended answers both report kSolved, whatever outcome the expansion left.
  s.outcome = CramerOutcome::kSolved;
  r.ok = true;
  r.text = EquationResultText(n, s.x);
  if (r.mended) r.text += std::string(kCrLf) + std::string(kSolveRecomputedNotice);
  // A stop that arrives after the text is built still discards the answer.
  if (callbacks.stop && callbacks.stop()) return fail(CramerOutcome::kStopped);
  return r;
}

namespace {

// A plain decimal number: an optional sign, digits with at most one point,
// an optional exponent.
bool IsPlainNumber(std::string_view t) {
  // Accepts "-1.5e+3", ".5" and "5."; rejects ".", "1e", "1.2.3" and the empty string. Blanks are
  // not allowed, which is why fields are trimmed before the test.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // An exponent mark must be followed by at least one digit.
    if (i == start) return false;
  }
  return i == t.size();
}

}  // namespace

EquationPaste ReadEquationPaste(std::string_view text) {
  EquationPaste out;
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = 0;
  // Each pass takes one line. CR, LF and CR LF each end a line, and a last line with no break is
  // still read.
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    // Blank lines are skipped anywhere, so they neither end the block nor count as rows.
    if (TrimBlanks(line).empty()) continue;
    // The separator is chosen per line, so the lines of one block may mix TAB and comma
    // separation.
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
      const std::size_t next = line.find(separator, from);
      fields.push_back(TrimBlanks(line.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from)));
      if (next == std::string_view::npos) break;
      from = next + 1;
    }
    // A trailing separator leaves an empty last field, which is dropped: "1,2,3," gives three
    // fields. Only one is dropped, so "1,2,3,," fails the number test.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    for (const std::string& f : fields) {
      // Any non-number makes the whole block kNotEquations, with rows left empty.
      if (!IsPlainNumber(f)) return out;
    }
    // Every line must have as many fields as the first.
    if (!rows.empty() && fields.size() != rows.front().size()) return out;
    rows.push_back(std::move(fields));
  }
  // Three fields per line, Y and two coefficients, match the minimum order of 2; fewer leave
  // kNotEquations.
  if (rows.empty() || rows.front().size() < 3) return out;
  out.unknowns = static_cast<int>(rows.front().size()) - 1;
  if (out.unknowns > kMaxEquationOrder) {
    out.kind = EquationPaste::Kind::kTooWide;
  } else if (static_cast<int>(rows.size()) > out.unknowns) {
    out.kind = EquationPaste::Kind::kTooLong;
  } else {
    out.kind = EquationPaste::Kind::kEquations;
  }
  out.rows = std::move(rows);
  return out;
}

std::string EquationPasteRefusal(const EquationPaste& paste) {
  // The count shown is the number of fields per line, unknowns + 1.
  const std::string numbers = std::to_string(paste.unknowns + 1);
  if (paste.kind == EquationPaste::Kind::kTooWide) {
    return "粘贴的数据每行有 " + numbers + " 个数：方程组最多 24 个未知数，每行至多 25 个数（Y 与 24 个系数）。";
  }
  if (paste.kind == EquationPaste::Kind::kTooLong) {
    return "粘贴了 " + std::to_string(paste.rows.size()) + " 行、每行 " + numbers + " 个数：方程组的方程不能多于未知数（" +
           std::to_string(paste.unknowns) + " 个）。";
  }
  // Other kinds have no refusal text.
  return {};
}

}  // namespace chengheng
