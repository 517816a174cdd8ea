#pragma once

#include <span>

#include "fitting/fit_quality.h"
#include "linalg/solve_check.h"
#include "numeric/matrix.h"

namespace chengheng {

// Keep or mend, for everything a least-squares fit shows: its coefficients,
// its curve and its R, S and T.
//
// Every fit is first computed as the program has always computed it
// (normal equations summed in doubles or the centred straight line,
// Cramer's rule, R, S and T from the fitted values in doubles). Those
// figures stand, bit for bit, when all of these hold against the exact
// least-squares fit on the doubles held (c* its coefficients, ŷ* its fitted
// values, R*, S*, T* the rules of ComputeRS and ComputeT evaluated exactly
// on ŷ* and rounded as they round):
//   each coefficient  |c − c*| <= 1e-6·|c*| + 1e-9·spread / max|Xj|
//                     (max|X0| = 1 for the constant);
//   the curve         |ŷ − ŷ*| <= 1e-6·spread + Σ r(c*j)·|Xj| at every point,
//                     ŷ the exact value of the shown coefficients, r(c) =
//                     2^-53·|c| + 2^-1074 what rounding c to a double may
//                     cost (so that the exact coefficients, rounded, pass);
//                     a square-root form compares both branches;
//   R                 |R − R*| <= 1e-8;
//   S                 |S − S*| <= 1e-6·S* + 1e-9·spread + 1e-10;
//   T                 the count of points in the band equals that of T*,
//                     where a point within 1e-9·spread of the exact band's
//                     edge may count either way;
// spread = max Y − min Y (max|Y| when all Y are equal). Otherwise every
// figure is replaced by the exact one, each rounded once to the nearest
// double (R and S to 10 decimals, T from the exact count).

// What the checks of all fits to the same observed y(1..m) share.
struct ObservedRange {
  double spread = 0;   // max Y − min Y, or max|Y| when all Y are equal
  double max_abs = 0;  // max|Y|
  double sum_abs = 0;  // Σ|Y|
  ObservedSpread computed;  // the mean and sum of squares as the fits computed them
};
ObservedRange DescribeObserved(int m, std::span<const double> y, const ObservedSpread& computed);

// The linear model as fitted: Y = c0 + c1*X1 + ... + cp*Xp over rows 1..m.
// branch (1..p, or 0 for none) names the column of a square-root form: its
// values are ±√X, and each point's fitted value takes the sign that brings
// it nearer to Y (+ on a tie) whatever sign the column holds.
struct FitDesign {
  int m = 0;
  int p = 0;
  std::span<const double> y;
  const Matrix* x = nullptr;
  int branch = 0;
  double k = 0;                // the error baseline of T
  bool want_fitted = false;    // a mend also gives the exact fitted values
};

// What the prescribed arithmetic showed.
struct PrescribedFit {
  bool solved = false;          // false: a fault or a singular verdict left no figures
  Vector coefficients;          // c0..cp as shown
  std::span<const double> fitted;  // 1..m, the fitted values R, S and T came from
  FitQuality quality;
  // Bounds on |coefficients(j) − c*j| that the rounding analysis of the
  // arithmetic gives, or empty. With them, the margins of the fitted values
  // and upper bounds on the columns' norms √Σ Xj² (j = 0..p, the constant's
  // √m first) the check usually proves the figures without exact work.
  Vector error_bounds;
  FitMargins margins;
  Vector column_norms;
};

// Upper bounds on the norms √Σ Xj² of the columns (j = 0..p, the constant
// first) from the diagonal of normal equations summed in doubles (N(1, 1) =
// m, N(j + 1, j + 1) = Σ Xj²), raised past the rounding of the sums.
Vector ColumnNorms(const Matrix& normal, int m, int p);

enum class FitVerdict {
  kKeep,        // the prescribed figures stand
  kMend,        // show the exact ones (with the notice)
  kSingular,    // the exact normal equations are singular: the fit fails
  kOutOfRange,  // an exact figure lies beyond the double range: the fit fails
};

struct CheckedFit {
  FitVerdict verdict = FitVerdict::kKeep;
  // kMend: the exact figures.
  Vector coefficients;  // 0..p
  FitQuality quality;
  Vector fitted;        // 1..m, each the exact fitted value rounded (when wanted)
};

CheckedFit CheckFit(const FitDesign& design, const PrescribedFit& prescribed, const ObservedRange& observed);

// The prescribed figures of Y = c0 + c1*X1 + ... + cp*Xp over rows 1..m
// solved by the normal equations and Cramer's rule (solve.shown = c0..cp):
// the fitted values F(i) = c0, then F(i) = X(i, j)·cj + F(i) for j = 1..p
// (into `fitted`, which must outlive the result), R, S and T (those of
// ComputeRS and ComputeT, by RateFit) and the bounds of the arithmetic.
// Not solved when the solve was not or a fitted value is not finite.
PrescribedFit PrescribeLinearFit(int m, int p, std::span<const double> y, const Matrix& x, const PrescribedSolve& solve,
                                 double k, const ObservedSpread& spread, Vector& fitted);

}  // namespace chengheng
