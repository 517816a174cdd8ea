#pragma once

#include <array>
#include <string_view>

#include "data/workspace.h"
#include "fitting/transform_catalogue.h"
#include "numeric/matrix.h"
#include "numeric/run_control.h"

namespace chengheng {

// a (op) b for the operator text "1" or "*", "2" or "/", "3" or "+", "4" or
// "-" (surrounding blanks ignored); any other text gives 0. Overflow or a
// division by zero gives NumericErrorValue.
double ApplyOperator(double a, double b, std::string_view op);

// One term: a workspace column (1-based) through a transform.
struct CombinationTerm {
  int column = 1;
  int transform = 0;
};

// A group U, V or W: up to three terms joined by two operators applied from
// top to bottom. An operator is its list item: 0 none, 1 " * ", 2 " / ",
// 3 " + ", 4 " - "; -1 stands for typed text, which counts as set but gives 0.
struct CombinationGroup {
  std::array<CombinationTerm, 3> terms{};
  int op1 = 0;
  int op2 = 0;
};

struct CombinationSetup {
  CombinationTerm y;
  std::array<CombinationGroup, 3> groups{};  // U, V, W
  int term_count = 3;                        // 1: U; 2: U, V; 3: U, V, W
};

// The value of a group in row r of the workspace; NumericErrorValue when a
// term or an operator fails.
double GroupValue(const Workspace& ws, int row, const CombinationGroup& group);

enum class CombinationOutcome {
  kSolved,
  kAssembleFault,         // a transformed value, an operator or a group value failed
  kNormalEquationsFault,  // the sums overflowed
  kSingular,              // quick test, zero or failed determinant
  kConstantFault,         // the numerator of A failed
  kCoefficientFault,      // the numerator of B, C or D failed (A is known)
  kOtherFault,            // any other floating-point fault in the fit
  kDomain,                // a term or Y whose transform is 线性函数 meets a value beyond its range
  kStopped,               // the caller's stop ended the run
};

struct CombinationResult {
  CombinationOutcome outcome = CombinationOutcome::kOtherFault;
  std::array<double, 4> coefficients{};  // A, B, C, D rounded to 13 decimals (unrounded when mended)
  bool constant_known = false;           // A was computed (also after kCoefficientFault)
  double R = 0;
  double S = 0;
  double T = 0;  // a fraction, rounded to 12 decimals
  bool mended = false;  // the coefficients are the exact least-squares ones (solve_check.h)
  int domain_column = 0;     // kDomain: the column, and its failing row and value
  DomainCheckResult domain;
  // kSolved: the least-squares problem solved, Y(1..rows) and U, V, W in
  // columns 1..p of terms.
  int rows = 0;
  int p = 0;
  Vector y;
  Matrix terms;
};

// Fits Y = A + B*U [+ C*V [+ D*W]] over the workspace rows 1..RowCount with
// error baseline k. The rounded coefficients are checked against the exact
// least-squares ones (solve_check.h): where the rule fails, or the quick
// test or D = 0 called a system singular whose exact determinant is not 0,
// the exact coefficients, unrounded, give the fitted values, R, S and T
// (mended); an exact determinant of 0 is kSingular. Before anything is
// computed, every column used through 线性函数 (Y and the terms in use) is
// checked against that transform's range (other transforms are checked when
// they are chosen): kDomain names the first failing column. The control's
// stop is polled after the columns are assembled and before the exact
// check (kStopped); progress is not reported (a fit takes milliseconds).
CombinationResult RunCombinationFit(const Workspace& ws, const CombinationSetup& setup, double k,
                                    const RunControl& control = {});

}  // namespace chengheng
