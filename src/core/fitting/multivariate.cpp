/*
 * Runs a multiple linear regression of one chosen column on the other selected columns of a
 * workspace table. PrepareMultivariateData copies the table within its limits, and
 * CheckMultivariateRun rejects a run with no regressor, an invalid Y column or a value outside a
 * column's domain. AssembleModelData then transforms the chosen columns into Y and X.
 * MultivariateFit builds the normal equations, solves them by Cramer's rule, reporting progress
 * through optional callbacks, and hands every figure to CheckFit, which keeps or replaces them.
 * RunMultivariateAnalysis chains these steps and turns each early exit into an outcome.
 */
#include "fitting/multivariate.h"

#include <algorithm>
#include <cmath>

#include "fitting/fit_check.h"
#include "fitting/fit_quality.h"
#include "fitting/normal_equations.h"
#include "fitting/transform_catalogue.h"
#include "linalg/cramer.h"
#include "linalg/solve_check.h"
#include "numeric/numeric_error.h"
#include "numeric/statistics.h"

namespace chengheng {

MultivariateTable PrepareMultivariateData(const Workspace& ws) {
  MultivariateTable t;
  // Rows and columns are clamped to their limits and to at least 1, so the Matrix always has a
  // data cell beyond its unused row and column 0.
  t.TableRows = std::max(std::min(ws.RowCount, ws.RowLimit), 1);
  t.TableColumns = std::max(std::min(ws.ValidColumnCount, ws.ColumnLimit), 1);
  t.TableValues = Matrix(t.TableRows + 1, t.TableColumns + 1);
  for (int i = 1; i <= t.TableRows; ++i) {
    for (int j = 1; j <= t.TableColumns; ++j) t.TableValues(i, j) = ws.ValueMatrix(i, j);
  }
  // Names beyond the table's columns are cleared, so no name is left from earlier data.
  for (int c = 1; c <= Workspace::kColumnLimit; ++c) {
    t.TableNames[static_cast<std::size_t>(c)] =
        c <= t.TableColumns ? ws.ColumnNames[static_cast<std::size_t>(c)] : std::string();
  }
  return t;
}

int CountRegressors(const MultivariateTable& table, int y_column, const ColumnChoices& choices) {
  int p = 0;
  for (int i = 1; i <= table.TableColumns; ++i) {
    if (choices[static_cast<std::size_t>(i)].selected && i != y_column) ++p;
  }
  return p;
}

std::vector<int> RegressorColumns(const MultivariateTable& table, int y_column, const ColumnChoices& choices) {
  // Slot 0 is a placeholder for the constant, so ColumnMap[j] is the table column of regressor j
  // and p = size − 1.
  std::vector<int> columns{0};
  for (int i = 1; i <= table.TableColumns; ++i) {
    if (choices[static_cast<std::size_t>(i)].selected && i != y_column) columns.push_back(i);
  }
  return columns;
}

bool AssembleModelData(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                       MultivariateModel& model) {
  if (y_column < 1 || y_column > table.TableColumns) return false;
  const int m = table.TableRows;
  model.ColumnMap = RegressorColumns(table, y_column, choices);
  const int p = static_cast<int>(model.ColumnMap.size()) - 1;
  model.m = m;
  model.p = p;
  model.Y.assign(static_cast<std::size_t>(m) + 1, 0.0);
  model.X = Matrix(m + 1, p + 1);
  const ColumnChoice& yc = choices[static_cast<std::size_t>(y_column)];
  for (int r = 1; r <= m; ++r) {
    const double v = TransformValue(table.TableValues(r, y_column), yc.transform, yc.pretreatment);
    // The first value that fails its transform aborts with false and leaves the model partly
    // filled.
    if (IsNumericError(v)) return false;
    model.Y[static_cast<std::size_t>(r)] = v;
  }
  for (int j = 1; j <= p; ++j) {
    const int i = model.ColumnMap[static_cast<std::size_t>(j)];
    const ColumnChoice& c = choices[static_cast<std::size_t>(i)];
    for (int r = 1; r <= m; ++r) {
      const double v = TransformValue(table.TableValues(r, i), c.transform, c.pretreatment);
      if (IsNumericError(v)) return false;
      model.X(r, j) = v;
    }
  }
  return true;
}

MultivariateFitResult MultivariateFit(int m, int p, std::span<const double> y, const Matrix& x,
                                      double k, const MultivariateCallbacks& callbacks) {
  MultivariateFitResult out;
  auto stage = [&](FitStage s) {
    if (callbacks.stage) callbacks.stage(s);
  };
  auto coefficient = [&](int j, double value) {
    if (callbacks.coefficient) callbacks.coefficient(j, value);
  };
  // Latches, so once any stop is seen every later call reports stopped without asking the callback
  // again.
  auto stopped = [&] {
    out.stopped = out.stopped || (callbacks.stop && callbacks.stop());
    return out.stopped;
  };
  // The prescribed solve: the quick test, D, then A, B1..Bp shown as they
  // come. A singular verdict or an overflow of the sums or the expansion
  // leaves the figures to the exact check below.
  PrescribedSolve solve;
  if (BuildNormalEquations(m, p, y, x, solve.rhs, solve.normal)) {
    stage(FitStage::kNormalEquations);
    const int order = p + 1;
    CramerSolver solver(order, solve.normal, callbacks.stop);
    double det = 0;
    // An evidently singular matrix skips the determinant, and det stays 0.
    if (!solver.IsEvidentlySingular()) {
      stage(FitStage::kQuickTest);
      det = solver.Determinant();
      out.stopped = solver.Stopped();
      if (out.stopped) return out;
      // A determinant that failed is treated like a singular one, so CheckFit decides the verdict
      // from exact arithmetic.
      if (IsNumericError(det)) det = 0;
      if (det != 0) stage(FitStage::kDeterminant);
    }
    if (det != 0) {
      solve.det = det;
      solve.numerators.assign(static_cast<std::size_t>(order) + 1, 0.0);
      solve.shown.assign(static_cast<std::size_t>(order), 0.0);
      solve.solved = true;
      for (int col = 1; col <= order && solve.solved; ++col) {
        // Cramer's rule: coefficient col − 1 is the numerator determinant with column col replaced
        // by the right-hand side, divided by D. The first non-finite quotient ends the loop with
        // solved false.
        const double dk = solver.Numerator(col, solve.rhs);
        out.stopped = solver.Stopped();
        if (out.stopped) return out;
        const double c = dk / det;
        solve.solved = !IsNumericError(dk) && std::isfinite(c);
        if (!solve.solved) break;
        solve.numerators[static_cast<std::size_t>(col)] = dk;
        solve.shown[static_cast<std::size_t>(col) - 1] = c;
        coefficient(col - 1, c);
        stage(FitStage::kCoefficient);
      }
    }
  }
  if (stopped()) return out;

  // The prescribed fitted values, R, S and T, then the check of them all.
  const ObservedSpread spread = ComputeObservedSpread(m, y);
  Vector fitted;
  PrescribedFit prescribed = PrescribeLinearFit(m, p, y, x, solve, k, spread, fitted);
  // branch 0 means there is no square-root column, and want_fitted true makes a mend also return
  // the exact fitted values.
  CheckedFit check = CheckFit(FitDesign{m, p, y, &x, 0, k, true}, prescribed, DescribeObserved(m, y, spread));
  if (stopped()) return out;
  if (check.verdict == FitVerdict::kSingular || check.verdict == FitVerdict::kOutOfRange) return out;
  out.mended = check.verdict == FitVerdict::kMend;
  if (out.mended) {
    // A mend reports every coefficient again through the callback, so a display that already shows
    // the prescribed values gets the replaced ones.
    for (int j = 0; j <= p; ++j) coefficient(j, check.coefficients[static_cast<std::size_t>(j)]);
    out.coefficients = std::move(check.coefficients);
    out.fitted = std::move(check.fitted);
    out.R = check.quality.R;
    out.S = check.quality.S;
    out.T = check.quality.T;
  } else {
    out.coefficients = std::move(prescribed.coefficients);
    out.fitted = std::move(fitted);
    out.R = prescribed.quality.R;
    out.S = prescribed.quality.S;
    out.T = prescribed.quality.T;
  }
  stage(FitStage::kFittedValues);
  out.ok = true;
  // y_mean is taken directly from Y, independently of the spread's mean.
  out.y_mean = MeanOf(m, y);
  stage(FitStage::kQuality);
  return out;
}

MultivariateOutcome CheckMultivariateRun(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                                         int& domain_column, DomainCheckResult& domain) {
  domain_column = 0;
  domain = {};
  // The regressor count comes first: with an invalid y_column every selected column counts, so
  // kNoY is returned only when at least one is selected.
  if (CountRegressors(table, y_column, choices) == 0) return MultivariateOutcome::kNoRegressor;
  if (y_column < 1 || y_column > table.TableColumns) return MultivariateOutcome::kNoY;
  for (int c = 1; c <= table.TableColumns; ++c) {
    const ColumnChoice& choice = choices[static_cast<std::size_t>(c)];
    // Only the Y column and selected regressors whose transform is 0 are checked; the first
    // failing column is reported through domain_column.
    if ((!choice.selected && c != y_column) || choice.transform != 0) continue;
    domain = CheckTransformDomain(table.TableValues, c, table.TableRows, 0, choice.pretreatment);
    if (domain.Failure != DomainFailure::None) {
      domain_column = c;
      return MultivariateOutcome::kDomain;
    }
  }
  return MultivariateOutcome::kSolved;
}

MultivariateRun RunMultivariateAnalysis(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                                        double k, const MultivariateCallbacks& callbacks,
                                        const std::function<bool()>& stop) {
  MultivariateRun run;
  auto stopped = [&] { return stop && stop(); };
  run.outcome = CheckMultivariateRun(table, y_column, choices, run.domain_column, run.domain);
  if (run.outcome != MultivariateOutcome::kSolved) return run;
  if (stopped()) {
    run.outcome = MultivariateOutcome::kStopped;
    return run;
  }
  if (!AssembleModelData(table, y_column, choices, run.model)) {
    run.outcome = MultivariateOutcome::kReadFault;
    return run;
  }
  MultivariateCallbacks fit_callbacks = callbacks;
  // The run's stop is used inside the fit only when the caller's callbacks carry none of their
  // own.
  if (!fit_callbacks.stop) fit_callbacks.stop = stop;
  run.fit = MultivariateFit(run.model.m, run.model.p, run.model.Y, run.model.X, k, fit_callbacks);
  // A stop seen after the fit returns still reports kStopped, even when the fit finished.
  if (run.fit.stopped || stopped()) {
    run.outcome = MultivariateOutcome::kStopped;
    return run;
  }
  run.outcome = run.fit.ok ? MultivariateOutcome::kSolved : MultivariateOutcome::kFitFault;
  return run;
}

}  // namespace chengheng
