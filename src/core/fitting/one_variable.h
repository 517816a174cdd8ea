#pragma once

#include <array>
#include <span>

#include "fitting/fit_check.h"
#include "fitting/fit_quality.h"
#include "fitting/term_columns.h"
#include "numeric/matrix.h"

namespace chengheng {

// The parameters of a one-variable fit; those a form does not use are 0.
struct FitParameters {
  double A = 0;
  double B = 0;
  double C = 0;
  double D = 0;
};

struct OneVariableFit {
  bool ok = false;
  FitParameters params;
  FitQuality quality{-2, 0, 0};
  // The rounding of the normal equations and their expansion had destroyed
  // the prescribed parameters: these are the exact least-squares ones.
  bool mended = false;
};

// Fits catalogue form i (0..28) with linear-term mode `mode` (0: + A,
// otherwise + A + B*X) to the points (x(j), y(j)), j = 1..n, by least squares
// on the form's term columns, solved by Cramer's rule; then R, S and T (k is
// the error baseline fraction). `split` lets the square-root forms fit the
// points below the reference level on the - branch. The solution is checked
// against the exact least-squares one (solve_check.h): figures that fail the
// rule are replaced by the exact ones (mended), a system whose exact
// determinant is 0 fails.
// n = 1 gives A = Y(1), R = 1, S = T = 0 for any form. Failure: ok false,
// R = -2, S = 0, T = 0 and parameters 0, except that forms 0 and 1 keep the A
// and B they had computed.
OneVariableFit FitOneVariable(int i, int mode, int n, std::span<const double> y,
                              std::span<const double> x, bool split, double k);

// Fits of several forms to the same points, each with exactly the figures
// FitOneVariable(i, mode, n, y, x, split, k) gives (FitOneVariable is this
// with one form). What the forms have in common is computed once and shared:
// the term columns (term_columns.h), the mean of Y and its sum of squares,
// the reference level of the square-root forms, the work space. The
// points are viewed, not copied: y and x must outlive the object.
class OneVariableFitter {
 public:
  OneVariableFitter(int mode, int n, std::span<const double> y, std::span<const double> x, bool split,
                    double k);

  OneVariableFit Fit(int i);

  // The least-squares problem form i (1..28) solves, with a constant: its
  // regressors in columns 1..p over rows 1..n (form 1: X; the others: X in
  // mode 1, then the form's term columns, the square-root forms' on the
  // branch the fit puts each point). The matrix is the fitter's work space,
  // valid until the next call. Null for form 0 and when the terms fault.
  const Matrix* Design(int i, int& p);

 private:
  bool BuildDesign(int i, int& p);
  const ObservedSpread& Spread();
  const ObservedRange& Observed();
  // The level that splits the square-root forms' points into the + and -
  // branch: the mean of the first eight Y, or of all when there are fewer.
  struct Level {
    double value = 0;
    bool fault = false;
  };
  const Level& SplitLevel();

  int mode_;
  int n_;
  std::span<const double> y_;
  std::span<const double> x_;
  bool split_;
  double k_;
  TermColumns terms_;
  bool have_observed_ = false;
  ObservedRange observed_;
  bool have_level_ = false;
  Level level_;
  // Work space kept between fits: the design of p = 1..3 regressors and the
  // fitted values.
  std::array<Matrix, 4> design_;
  Vector fit_;
};

// Form 0: A = mean of Y with the horizontal-line figures.
OneVariableFit FitHorizontalLine(int n, std::span<const double> y, double k);

// Form 1: ordinary least squares in centred form; fails when all X are equal.
OneVariableFit FitStraightLine(int n, std::span<const double> y, std::span<const double> x,
                               double k);

// R, S and T of form i with hand-set parameters, without fitting. False (with
// R = -2, S = 0 and T untouched) when there are no points.
bool RateParameters(int i, int mode, int n, std::span<const double> y, std::span<const double> x,
                    const FitParameters& p, double k, FitQuality& quality);

}  // namespace chengheng
