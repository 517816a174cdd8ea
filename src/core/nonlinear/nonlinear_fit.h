#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "inference/fit_details.h"
#include "nonlinear/formula.h"

namespace chengheng {

// The least-squares fit of a typed model y = f(x; b) on the original scale:
// Levenberg–Marquardt with the model's exact derivatives, finished by
// Gauss–Newton steps while they lower the residual sum of squares, and
// judged by the relative-offset criterion (the Gauss–Newton step's share of
// the residual, free of the data's and the parameters' scales). A run that
// ends anywhere but at a minimum whose parameters the data determine says
// so; it never looks like a success.
enum class NonlinearOutcome {
  kConverged,
  kIterationLimit,  // not converged within the iteration limit
  kStalled,         // the steps stopped making progress away from a minimum
  kDiverged,        // the parameters ran off beyond any finite answer
  kSingular,        // the Jacobian at the end is singular: parameters not identifiable
  kBadStart,        // the model has no value at some point for the start values
  kBadDerivative,   // a derivative is not finite where the model has a value
  kStopped,         // the run was asked to stop
  kInvalid,         // the arguments do not describe a fit (too few points, start values missing)
};

struct NonlinearFitResult {
  NonlinearOutcome outcome = NonlinearOutcome::kInvalid;
  std::vector<double> parameters;  // where the run ended (the start values when it could not begin)
  double rss = 0;                  // at parameters, when finite
  int iterations = 0;              // Jacobian evaluations of the damped steps
  int polish_steps = 0;            // Gauss–Newton steps taken at the end
  double relative_offset = 0;      // at parameters (0 with no degrees of freedom)
  int failed_point = 0;            // kBadStart, kBadDerivative: the row (1-based) where the model failed
  std::string message;             // one line, Chinese: the outcome and its reason
};

inline constexpr int kDefaultNonlinearIterations = 1000;
// A run counts as converged when the relative offset is at most this.
inline constexpr double kRelativeOffsetLimit = 1e-3;

// Fits model to the points (x(i), y(i)), i = 1..n (element 0 unused), from
// start (one value per model parameter), with at most max_iterations damped
// steps. stop, when given, is polled between evaluations.
NonlinearFitResult FitNonlinear(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                                std::span<const double> start, int max_iterations = kDefaultNonlinearIterations,
                                const std::function<bool()>& stop = {});

// The fit's details at its parameters (a converged run): standard errors
// from the Jacobian there (s²·(J'J)⁻¹, s² = RSS/(n − p)), t, p and the
// interval at `level`, the fit's figures (R² about the mean, no F) and, with
// with_points, each point's fitted value, residual, leverage (the diagonal
// of J(J'J)⁻¹J'), standardised residual and Cook's distance. Any other
// outcome has no details (status kInvalid).
FitDetails NonlinearFitDetails(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                               const NonlinearFitResult& fit, double level, bool with_points);

// The built-in models: a caption for lists, a key for the companion's
// option, the formula, and start values computed from the data.
struct NonlinearTemplate {
  const char* key;
  const char* caption;
  const char* formula;
};
std::span<const NonlinearTemplate> NonlinearTemplates();
// Start values of template t (index into NonlinearTemplates()) for the
// points (x(i), y(i)), i = 1..n, from a linearised fit where the model has
// one; empty when the data do not allow any (e.g. a power model with x <= 0).
std::vector<double> TemplateStartValues(int t, int n, std::span<const double> y, std::span<const double> x);

}  // namespace chengheng
