#include "fitting/combination.h"

#include <cmath>
#include <string>

#include "fitting/fit_quality.h"
#include "fitting/normal_equations.h"
#include "fitting/transform_catalogue.h"
#include "linalg/cramer.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {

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
  if (g.op2 != 0 && g.op1 != 0) {
    const double inner = ApplyOperator(e1, e2, o1);
    if (IsNumericError(inner)) return NumericErrorValue;
    return ApplyOperator(inner, e3, o2);
  }
  if (g.op2 != 0) return ApplyOperator(e1, e3, o2);
  if (g.op1 != 0) return ApplyOperator(e1, e2, o1);
  return e1;
}

CombinationResult RunCombinationFit(const Workspace& ws, const CombinationSetup& setup, double k) {
  CombinationResult out;
  const int rows = ws.RowCount;
  const int p = setup.term_count < 1 ? 1 : (setup.term_count > 3 ? 3 : setup.term_count);
  auto column_ok = [&](const CombinationTerm& t) { return t.column >= 1 && t.column <= Workspace::kColumnLimit; };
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

  Matrix normal;
  Vector rhs;
  if (!BuildNormalEquations(rows, p, y, terms, rhs, normal)) {
    out.outcome = CombinationOutcome::kNormalEquationsFault;
    return out;
  }
  const int order = p + 1;
  CramerSolver solver(order, normal);
  const double det = solver.IsEvidentlySingular() ? 0.0 : solver.Determinant();
  if (det == 0 || IsNumericError(det)) {
    out.outcome = CombinationOutcome::kSingular;
    return out;
  }
  const double da = solver.Numerator(1, rhs);
  if (IsNumericError(da)) {
    out.outcome = CombinationOutcome::kConstantFault;
    return out;
  }
  const double a = da / det;
  if (!std::isfinite(a)) {
    out.outcome = CombinationOutcome::kOtherFault;
    return out;
  }
  out.coefficients[0] = RoundHalfEven(a, 13);
  out.constant_known = true;
  for (int c = 1; c <= p; ++c) {
    const double dc = solver.Numerator(c + 1, rhs);
    if (IsNumericError(dc)) {
      out.outcome = CombinationOutcome::kCoefficientFault;
      return out;
    }
    const double v = dc / det;
    if (!std::isfinite(v)) {
      out.outcome = CombinationOutcome::kOtherFault;
      return out;
    }
    out.coefficients[static_cast<std::size_t>(c)] = RoundHalfEven(v, 13);
  }

  Vector fitted(static_cast<std::size_t>(rows) + 1, 0.0);
  for (int r = 1; r <= rows; ++r) {
    double f = out.coefficients[0];
    for (int c = 1; c <= p; ++c) f = terms(r, c) * out.coefficients[static_cast<std::size_t>(c)] + f;
    if (!std::isfinite(f)) {
      out.outcome = CombinationOutcome::kOtherFault;
      return out;
    }
    fitted[static_cast<std::size_t>(r)] = f;
  }
  const RSResult rs = ComputeRS(rows, y, fitted, p);
  out.R = rs.R;
  out.S = rs.S;
  out.T = RoundHalfEven(ComputeT(rows, y, fitted, k), 12);
  out.outcome = CombinationOutcome::kSolved;
  return out;
}

}  // namespace chengheng
