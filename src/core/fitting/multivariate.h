#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "fitting/transform_catalogue.h"
#include "numeric/matrix.h"

namespace chengheng {

// The private copy of the workspace the multivariate window works on, taken
// when it opens.
struct MultivariateTable {
  Matrix TableValues;  // rows 0..TableRows, columns 0..TableColumns
  int TableRows = 1;
  int TableColumns = 1;
  std::vector<std::string> TableNames = std::vector<std::string>(Workspace::kColumnLimit + 1);
};

// Copies the workspace: rows min(RowCount, 1000) and columns
// min(ValidColumnCount, 24), each raised to 1 when it would be 0 or less;
// names of the remaining columns up to 24 empty.
MultivariateTable PrepareMultivariateData(const Workspace& ws);

// What the window chose for one column: whether it takes part, its transform
// (catalogue index) and its pre-treatment.
struct ColumnChoice {
  bool selected = false;
  int transform = 0;
  int pretreatment = 0;
};
using ColumnChoices = std::array<ColumnChoice, Workspace::kColumnLimit + 1>;  // 1..24 used

// The model data of a run: Y (1..m) the transformed Y column, X (1..m by
// 1..p) the transformed regressors, ColumnMap(j) the table column of
// regressor j in increasing column order.
struct MultivariateModel {
  int m = 0;
  int p = 0;
  Vector Y;
  Matrix X;
  std::vector<int> ColumnMap;  // 1..p
};

// The regressors: columns i <= TableColumns that are selected and are not the
// Y column.
int CountRegressors(const MultivariateTable& table, int y_column, const ColumnChoices& choices);

// The table columns of the regressors 1..p in increasing column order
// (element 0 unused): the ColumnMap a model gets.
std::vector<int> RegressorColumns(const MultivariateTable& table, int y_column, const ColumnChoices& choices);

// Fills the model from the table; false when a transform gives
// NumericErrorValue (or the Y column is out of range).
bool AssembleModelData(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                       MultivariateModel& model);

// The stages a run passes, reported so a window can show that it is busy.
enum class FitStage { kNormalEquations, kQuickTest, kDeterminant, kCoefficient, kFittedValues, kQuality };

struct MultivariateFitResult {
  bool ok = false;
  Vector coefficients;  // 0..p: A, then B1..Bp
  Vector fitted;        // 1..m
  double R = -2;
  double S = 0;
  double T = 0;
  double y_mean = 0;    // mean of Y, for the report
  bool mended = false;  // the coefficients are the exact ones (solve_check.h)
  bool stopped = false;  // the callbacks' stop ended the fit (ok is false)
};

struct MultivariateCallbacks {
  std::function<void(FitStage)> stage;
  // Each coefficient as soon as it is known: j = 0 for A, then 1..p. When
  // the exact check mends the solution, the exact coefficients follow, again
  // j = 0..p.
  std::function<void(int j, double value)> coefficient;
  // Polled while the determinants are evaluated (every few milliseconds)
  // and between the stages; true ends the fit with stopped set. Empty:
  // never stops.
  std::function<bool()> stop;
};

// Least squares of Y = A + B1*X1 + ... + Bp*Xp: the normal equations, solved
// by Cramer's rule (A first, then B1..Bp), fitted values F(i) = A, then
// F(i) = X(i, j) * Bj + F(i) for j = 1..p; R and S with p regressors (a
// failed computation gives R = -2, S = 0, shown as they are) and T with the
// error baseline k. ok is false when the normal equations or the solve fail.
// The solution is checked against the exact least-squares one
// (solve_check.h): when the rule fails, or the quick test or D = 0 called a
// system singular whose exact determinant is not 0, the exact coefficients
// are used (mended); an exact determinant of 0 fails the fit.
MultivariateFitResult MultivariateFit(int m, int p, std::span<const double> y, const Matrix& x,
                                      double k, const MultivariateCallbacks& callbacks = {});

// ---------------------------------------------------------------------------
// One run of the multivariate analysis, as the window and chengheng-cli make
// it.

enum class MultivariateOutcome {
  kSolved,
  kNoRegressor,  // no column besides Y is selected
  kNoY,          // no Y column
  kDomain,       // a value outside what 线性函数 itself accepts (beyond ±9.99999999999999E+300)
  kReadFault,    // a transform gave NumericErrorValue while the model was assembled
  kFitFault,     // normal equations, a singular system or any other fault
  kStopped,      // the caller asked the run to stop
};

// The checks made before anything is computed, in this order: a regressor,
// a Y column (y_column 0: none), and the range of 线性函数 on every used
// column whose transform is 线性函数 (other transforms are checked when they
// are chosen). kSolved when all pass; domain holds the failing column's
// check for kDomain.
MultivariateOutcome CheckMultivariateRun(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                                         int& domain_column, DomainCheckResult& domain);

struct MultivariateRun {
  MultivariateOutcome outcome = MultivariateOutcome::kFitFault;
  int domain_column = 0;     // kDomain: the column and its failing row and value
  DomainCheckResult domain;
  MultivariateModel model;   // from kReadFault on: the model as assembled
  MultivariateFitResult fit;  // kSolved: the fit
};

// CheckMultivariateRun, then the model (AssembleModelData) and the fit
// (MultivariateFit with the callbacks). `stop`, when given and set, ends the
// run with kStopped within milliseconds (it serves as the fit's stop when
// the callbacks have none).
MultivariateRun RunMultivariateAnalysis(const MultivariateTable& table, int y_column, const ColumnChoices& choices,
                                        double k, const MultivariateCallbacks& callbacks = {},
                                        const std::function<bool()>& stop = {});

}  // namespace chengheng
