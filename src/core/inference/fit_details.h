#pragma once

#include <memory>
#include <span>
#include <vector>

#include "numeric/matrix.h"

namespace chengheng {

// How sure a linear least-squares fit is: the standard errors, tests and
// intervals of its parameters, the figures of the whole fit, and the
// figures of each point. Everything is computed from the exact normal
// equations of the doubles held (no rounding on the way) and each figure is
// rounded once at the end; a square root or a distribution's tail is taken
// of an exactly computed argument, correctly rounded.

// The model y = [c0 +] c1*X1 + ... + cp*Xp over rows 1..m of y and x
// (columns 1..p). Without the constant the first parameter is c1.
struct LinearModel {
  int m = 0;
  int p = 0;
  bool constant = true;
  std::span<const double> y;  // y(1..m)
  const Matrix* x = nullptr;  // rows 1..m, columns 1..p
};

enum class DetailsStatus {
  kReady,
  kNoDegreesOfFreedom,  // n <= number of parameters: estimates only
  kSingular,            // the normal equations have no unique solution
  kOutOfRange,          // an estimate lies beyond the double range
  kInvalid,             // the arguments do not describe a model
};

// One parameter. With a perfect fit (RSS = 0) the standard error is 0 and
// t, p and the limits are not figures (has_test false).
struct ParameterDetails {
  double estimate = 0;
  double std_error = 0;
  bool has_test = false;
  double t = 0;
  double p_value = 0;  // two-sided, Student's t with n − parameters degrees of freedom
  double lower = 0;    // the confidence interval at the chosen level
  double upper = 0;
  bool has_vif = false;  // a regressor of a model with a constant and at least two regressors
  double vif = 0;        // variance inflation factor
};

struct FitSummary {
  int n = 0;
  int parameters = 0;
  int degrees_of_freedom = 0;  // n − parameters
  double rss = 0;              // residual sum of squares
  double sigma = 0;            // residual standard deviation √(RSS / df)
  double r_squared = 0;        // 1 − RSS/TSS, TSS about the mean (about 0 without a constant)
  double adjusted_r_squared = 0;
  bool has_f = false;          // a model with a constant, at least one regressor, RSS > 0
  double f = 0;
  double f_p_value = 0;
  bool has_likelihood = false;  // RSS > 0 (a perfect fit's log-likelihood is +∞)
  double log_likelihood = 0;    // of the normal linear model, σ estimated by maximum likelihood
  double aic = 0;               // −2 logL + 2(parameters + 1)
  double bic = 0;               // −2 logL + ln(n)(parameters + 1)
};

// One point (row i).
struct PointDetails {
  double fitted = 0;
  double residual = 0;
  double leverage = 0;
  bool has_standardized = false;  // RSS > 0 and leverage < 1
  double standardized = 0;        // residual / (σ √(1 − leverage))
  double cooks_distance = 0;
};

// What the intervals at a new point need of the exact solution (kept only
// when the details are ready).
struct ExactSolutionState;

// The fitted value at a new point with the confidence interval of the mean
// response and the prediction interval of one new observation there.
struct PointIntervals {
  bool ok = false;  // false: the details were not ready, the row not finite, or a figure beyond range
  double fitted = 0;
  double confidence_lower = 0;
  double confidence_upper = 0;
  double prediction_lower = 0;
  double prediction_upper = 0;
};

struct FitDetails {
  DetailsStatus status = DetailsStatus::kInvalid;
  double level = 0.95;
  std::vector<ParameterDetails> parameters;  // c0 (when the model has it), c1..cp
  FitSummary summary;
  std::vector<PointDetails> points;  // rows 1..m at indices 0..m−1 (when asked for)
  std::shared_ptr<const ExactSolutionState> exact;  // for IntervalsAt
};

// The details at confidence level `level` (0 < level < 1); with_points adds
// the figures of every point.
FitDetails ComputeFitDetails(const LinearModel& model, double level, bool with_points);

// The pieces shared by every fit's details: Student's t quantile of a
// two-sided interval at `level` with df degrees of freedom, the two-sided
// p of a t value, and the log-likelihood, AIC and BIC from n, the number of
// parameters (both set in s) and ln RSS (RSS > 0).
double CriticalT(int df, double level);
double TwoSidedP(int df, double t);
void SetLikelihood(FitSummary& s, double log_rss);

// The intervals at the level of the details for the regressor values
// x(1..p) of a new point (element 0 unused): ŷ ± t·s·√(x'(X'X)⁻¹x) and
// ŷ ± t·s·√(1 + x'(X'X)⁻¹x), the quadratic form and ŷ computed exactly.
PointIntervals IntervalsAt(const FitDetails& details, std::span<const double> x);

}  // namespace chengheng
