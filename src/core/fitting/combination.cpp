/*
 * Fits Y, optionally transformed, to a constant plus up to three coefficients. Each coefficient
 * multiplies a group that combines up to three transformed columns with arithmetic operators.
 * RunCombinationFit checks the domain of the columns used linearly and builds the Y vector and the
 * group-value matrix row by row through GroupValue and ApplyOperator. It then solves the normal
 * equations by Cramer's rule with rounded coefficients and hands this prescribed fit to CheckFit.
 * The verdict decides whether those figures stand, are replaced by exact ones, or give way to a
 * fault outcome. A stop request is honoured after assembly and after the solve.
 */
#include "fitting/combination.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit_check.h"
#include "fitting/fit_quality.h"
#include "fitting/normal_equations.h"
#include "fitting/transform_catalogue.h"
#include "linalg/cramer.h"
#include "linalg/solve_check.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {

// Operators come as the codes 1 to 4 or as their symbols. Any other text leaves r at 0, which is
// then passed to FiniteOrError like any result.
double ApplyOperator(double a, double b, std::string_view op_text) {
  const std::string op = TrimBlanks(op_text);
  double r = 0;
  if (op == "1" || op == "*") {
    r = a * b;
  } else if (op == "2" || op == "/") {
    r = a / b;
  } else if (op == "3" || op == "+") {
    r = a + b;
  } else if (op == "4" || op == "-") {
    r = a - b;
  }
  return FiniteOrError(r);
}

double GroupValue(const Workspace& ws, int row, const CombinationGroup& g) {
  auto term = [&](const CombinationTerm& t) {
    return TransformValue(ws.ValueMatrix(row, t.column), t.transform, 0);
  };
  const double e1 = term(g.terms[0]);
  const double e2 = g.op1 >= 1 ? term(g.terms[1]) : 0.0;
  const double e3 = g.op2 >= 1 ? term(g.terms[2]) : 0.0;
  if (IsNumericError(e1) || IsNumericError(e2) || IsNumericError(e3)) return NumericErrorValue;
  const std::string o1 = std::to_string(g.op1);
  const std::string o2 = std::to_string(g.op2);
  // Operators apply left to right, without precedence: terms 2, 3 and 4 with op1 3 (+) and op2 1
  // (*) give (2 + 3) × 4 = 20. A zero operator drops its term, so op1 0 with op2 set combines the
  // first and third terms.
  if (g.op2 != 0 && g.op1 != 0) {
    const double inner = ApplyOperator(e1, e2, o1);
    if (IsNumericError(inner)) return NumericErrorValue;
    return ApplyOperator(inner, e3, o2);
  }
  if (g.op2 != 0) return ApplyOperator(e1, e3, o2);
  if (g.op1 != 0) return ApplyOperator(e1, e2, o1);
  return e1;
}

CombinationResult RunCombinationFit(const Workspace& ws, const CombinationSetup& setup, double k,
                                    const RunControl& control) {
  CombinationResult out;
  const int rows = ws.RowCount;
  // The group count is clamped to 1..3: a term_count of 0 fits one group and a term_count of 5
  // fits three.
  const int p = setup.term_count < 1 ? 1 : (setup.term_count > 3 ? 3 : setup.term_count);
  auto column_ok = [&](const CombinationTerm& t) { return t.column >= 1 && t.column <= Workspace::kColumnLimit; };
  // Columns used through 线性函数: Y, and each group's terms that are in use.
  std::vector<CombinationTerm> linear;
  if (setup.y.transform == 0) linear.push_back(setup.y);
  for (int g = 0; g < p; ++g) {
    const CombinationGroup& group = setup.groups[static_cast<std::size_t>(g)];
    const bool used[] = {true, group.op1 != 0, group.op2 != 0};
    for (std::size_t t = 0; t < 3; ++t) {
      if (used[t] && group.terms[t].transform == 0) linear.push_back(group.terms[t]);
    }
  }
  for (const CombinationTerm& t : linear) {
    if (!column_ok(t)) continue;  // reported as an assembly fault below
    const DomainCheckResult d = CheckTransformDomain(ws.ValueMatrix, t.column, rows, 0, 0);
    if (d.Failure != DomainFailure::None) {
      out.outcome = CombinationOutcome::kDomain;
      out.domain_column = t.column;
      out.domain = d;
      return out;
    }
  }

  Vector y(static_cast<std::size_t>(rows) + 1, 0.0);
  Matrix terms(rows + 1, p + 1);
  for (int r = 1; r <= rows; ++r) {
    if (!column_ok(setup.y)) {
      out.outcome = CombinationOutcome::kAssembleFault;
      return out;
    }
    y[static_cast<std::size_t>(r)] = TransformValue(ws.ValueMatrix(r, setup.y.column), setup.y.transform, 0);
    if (IsNumericError(y[static_cast<std::size_t>(r)])) {
      out.outcome = CombinationOutcome::kAssembleFault;
      return out;
    }
    for (int g = 0; g < p; ++g) {
      const CombinationGroup& group = setup.groups[static_cast<std::size_t>(g)];
      // Every term of a group must name a valid column, even a term its operators leave unused.
      for (const CombinationTerm& t : group.terms) {
        if (!column_ok(t)) {
          out.outcome = CombinationOutcome::kAssembleFault;
          return out;
        }
      }
      const double v = GroupValue(ws, r, group);
      if (IsNumericError(v)) {
        out.outcome = CombinationOutcome::kAssembleFault;
        return out;
      }
      terms(r, g + 1) = v;
    }
  }

  if (control.StopRequested()) {
    out.outcome = CombinationOutcome::kStopped;
    return out;
  }
  // The prescribed solve: the quick test and D, then A and B, C, D each
  // rounded to 13 decimals. A fault (an overflow of the sums, a failed D
  // or numerator) is remembered and the figures are left to the exact
  // check below, as is a system called singular; the fault stands only
  // when the exact figures lie beyond the double range.
  PrescribedSolve solve;
  CombinationOutcome fault = CombinationOutcome::kSolved;
  // There is one unknown per group plus the constant, so order is p + 1, e.g. 3 for two groups.
  const int order = p + 1;
  if (!BuildNormalEquations(rows, p, y, terms, solve.rhs, solve.normal)) {
    fault = CombinationOutcome::kNormalEquationsFault;
  } else {
    CramerSolver solver(order, solve.normal);
    // A system that is evidently singular, or whose determinant is zero, leaves solve.solved false
    // without a fault, for CheckFit to judge.
    const double det = solver.IsEvidentlySingular() ? 0.0 : solver.Determinant();
    if (IsNumericError(det)) fault = CombinationOutcome::kSingular;
    if (det != 0 && fault == CombinationOutcome::kSolved) {
      solve.det = det;
      solve.numerators.assign(static_cast<std::size_t>(order) + 1, 0.0);
      solve.shown.assign(static_cast<std::size_t>(order), 0.0);
      for (int c = 0; c <= p && fault == CombinationOutcome::kSolved; ++c) {
        // Numerator column c + 1 gives unknown c: c = 0 is the constant and the others are the
        // group coefficients. The loop stops at the first fault.
        const double dc = solver.Numerator(c + 1, solve.rhs);
        const double v = dc / det;
        if (IsNumericError(dc)) {
          fault = c == 0 ? CombinationOutcome::kConstantFault : CombinationOutcome::kCoefficientFault;
        } else if (!std::isfinite(v)) {
          fault = CombinationOutcome::kOtherFault;
        } else {
          solve.numerators[static_cast<std::size_t>(c) + 1] = dc;
          solve.shown[static_cast<std::size_t>(c)] = RoundHalfEven(v, 13);
          out.coefficients[static_cast<std::size_t>(c)] = solve.shown[static_cast<std::size_t>(c)];
          out.constant_known = true;
        }
      }
      solve.solved = fault == CombinationOutcome::kSolved;
    }
  }
  if (control.StopRequested()) {
    // A stop here also discards the coefficients already stored.
    out = CombinationResult{};
    out.outcome = CombinationOutcome::kStopped;
    return out;
  }

  // The prescribed fitted values, R, S and T (T rounded to 12 decimals),
  // then the check of them all.
  const ObservedSpread spread = ComputeObservedSpread(rows, y);
  Vector fitted;
  PrescribedFit prescribed = PrescribeLinearFit(rows, p, y, terms, solve, k, spread, fitted);
  // T is rounded before the check, so CheckFit judges the value that would be shown.
  prescribed.quality.T = RoundHalfEven(prescribed.quality.T, 12);
  // A solve that succeeded while the fitted values failed counts as a fault of the fit as a whole.
  if (solve.solved && !prescribed.solved) fault = CombinationOutcome::kOtherFault;
  const CheckedFit check = CheckFit(FitDesign{rows, p, y, &terms, 0, k, false}, prescribed, DescribeObserved(rows, y, spread));
  if (check.verdict == FitVerdict::kSingular) {
    out.coefficients = {};
    out.constant_known = false;
    out.outcome = CombinationOutcome::kSingular;
    return out;
  }
  if (check.verdict == FitVerdict::kOutOfRange) {
    // The fault of the prescribed arithmetic, or a fault of the fit as a
    // whole when that had none.
    if (fault == CombinationOutcome::kSolved || fault == CombinationOutcome::kOtherFault) {
      out.coefficients = {};
      out.constant_known = false;
      fault = CombinationOutcome::kOtherFault;
    }
    // A fault from the Cramer arithmetic keeps any coefficients solved before it.
    out.outcome = fault;
    return out;
  }
  // A mend overrides any fault remembered from the prescribed arithmetic: the outcome is kSolved,
  // with the exact figures and their quality.
  if (check.verdict == FitVerdict::kMend) {
    // The exact coefficients, unrounded.
    for (int c = 0; c <= p; ++c) out.coefficients[static_cast<std::size_t>(c)] = check.coefficients[static_cast<std::size_t>(c)];
    out.constant_known = true;
    out.mended = true;
    out.R = check.quality.R;
    out.S = check.quality.S;
    out.T = check.quality.T;
  } else {
    // Otherwise the prescribed figures stand, with coefficients rounded to 13 decimals and T to
    // 12.
    out.R = prescribed.quality.R;
    out.S = prescribed.quality.S;
    out.T = prescribed.quality.T;
  }
  out.outcome = CombinationOutcome::kSolved;
  out.rows = rows;
  out.p = p;
  // Y and the group values are moved into the result, so y and terms are not read after this.
  out.y = std::move(y);
  out.terms = std::move(terms);
  return out;
}

}  // namespace chengheng
