// Speed of the fitting engine: one fit, the 28 fits of the function-by-function
// report, and multivariate fits of a full 1000-row table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fitting/fit_check.h"
#include "fitting/multivariate.h"
#include "fitting/one_variable.h"
#include "inference/fit_details.h"
#include "linalg/exact_linear_algebra.h"
#include "numeric/matrix.h"
#include "reports/fit_details_report.h"
#include "reports/function_report.h"

namespace {

using chengheng::Matrix;
using chengheng::Vector;

// 1000 points of a noisy curve with positive X, so every form can be fitted.
struct Points {
  Vector x, y;
  Points() : x(1001), y(1001) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (int i = 1; i <= 1000; ++i) {
      x[static_cast<std::size_t>(i)] = 0.05 * i;
      y[static_cast<std::size_t>(i)] = 3 + 2 * std::sqrt(0.05 * i) + noise(rng);
    }
  }
};

const Points& Data() {
  static const Points p;
  return p;
}

// The fastest repetition, beside the mean and median that the library gives
// (--benchmark_repetitions=N).
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

void BM_FitOneVariable(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto fit = chengheng::FitOneVariable(form, 1, 1000, Data().y, Data().x, true, 0.15);
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_FitOneVariable)->Arg(1)->Arg(2)->Arg(10)->Arg(16)->Arg(25)->Unit(benchmark::kMicrosecond);

void BM_AllFormsOf1000Points(benchmark::State& state) {
  for (auto _ : state) {
    for (int form = 1; form <= 28; ++form) {
      auto fit = chengheng::FitOneVariable(form, 1, 1000, Data().y, Data().x, true, 0.15);
      benchmark::DoNotOptimize(fit);
    }
  }
}
BENCHMARK(BM_AllFormsOf1000Points)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

// The function-by-function report on the same points: the 28 fits, each
// checked against the exact least squares, and the whole text, in linear-term
// mode 0 and 1. Target: under 1.5 ms.
void BM_FunctionReportOf1000Points(benchmark::State& state) {
  chengheng::FunctionReportInput in;
  in.linear_term_mode = static_cast<int>(state.range(0));
  in.point_count = 1000;
  in.y = Data().y;
  in.x = Data().x;
  in.y_axis_name = "Y";
  in.x_axis_name = "X";
  in.y_column = 2;
  in.x_column = 1;
  for (auto _ : state) benchmark::DoNotOptimize(chengheng::BuildFunctionReport(in).text.size());
}
BENCHMARK(BM_FunctionReportOf1000Points)
    ->Arg(0)
    ->Arg(1)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

// Y and p regressors over 1000 rows of dense random values, Y close to
// 1 + 1*X1 + 2*X2 + ... + p*Xp.
struct DenseTable {
  Vector y = Vector(1001);
  Matrix x;
  explicit DenseTable(int p) : x(1001, p + 1) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 1; i <= 1000; ++i) {
      double v = 1;
      for (int j = 1; j <= p; ++j) {
        x(i, j) = u(rng);
        v += j * x(i, j);
      }
      y[static_cast<std::size_t>(i)] = v + u(rng) * 0.01;
    }
  }
};

// The exact least squares of a 23-regressor fit over 1000 rows: the exact
// part of the multivariate check. Target: under 200 ms.
void BM_ExactLeastSquares(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const DenseTable t(p);
  for (auto _ : state) benchmark::DoNotOptimize(chengheng::ExactLeastSquares(1000, p, t.y, t.x));
}
BENCHMARK(BM_ExactLeastSquares)->Arg(3)->Arg(23)->Unit(benchmark::kMillisecond);

// The whole check of a 23-regressor fit over 1000 rows (coefficients,
// curve, R, S and T against the exact fit): what the multivariate fit pays
// beyond its solve. Compare with BM_ExactLeastSquares/23, the check of the
// coefficients alone. Target: at most 20 ms more.
void BM_FitCheck(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const DenseTable t(p);
  chengheng::PrescribedFit prescribed;
  prescribed.solved = true;
  prescribed.coefficients = chengheng::ExactLeastSquares(1000, p, t.y, t.x).x;
  Vector fitted(1001, 0.0);
  for (int i = 1; i <= 1000; ++i) {
    double f = prescribed.coefficients[0];
    for (int j = 1; j <= p; ++j) f = t.x(i, j) * prescribed.coefficients[static_cast<std::size_t>(j)] + f;
    fitted[static_cast<std::size_t>(i)] = f;
  }
  const chengheng::ObservedSpread spread = chengheng::ComputeObservedSpread(1000, t.y);
  prescribed.fitted = fitted;
  prescribed.quality = chengheng::RateFit(1000, t.y, fitted, p, 0.15, spread, &prescribed.margins);
  const chengheng::ObservedRange observed = chengheng::DescribeObserved(1000, t.y, spread);
  const chengheng::FitDesign design{1000, p, t.y, &t.x, 0, 0.15, true};
  for (auto _ : state) benchmark::DoNotOptimize(chengheng::CheckFit(design, prescribed, observed));
}
BENCHMARK(BM_FitCheck)->Arg(3)->Arg(23)->Unit(benchmark::kMillisecond);

// The fit details of a p-regressor fit over 1000 rows, the per-point figures
// included, all from the exact normal equations. Target: 23 regressors
// within 150 ms.
void BM_FitDetails(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const DenseTable t(p);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chengheng::ComputeFitDetails({1000, p, true, t.y, &t.x}, 0.95, true));
  }
}
BENCHMARK(BM_FitDetails)->Arg(3)->Arg(23)->Unit(benchmark::kMillisecond);

// The details of a one-variable form over 1000 points. Target: within 2 ms.
void BM_OneVariableDetails(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(chengheng::OneVariableDetails(form, 1, 1000, Data().y, Data().x, true, 0.95, true, "X"));
  }
}
BENCHMARK(BM_OneVariableDetails)->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_MultivariateFit(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const DenseTable t(p);
  for (auto _ : state) {
    auto fit = chengheng::MultivariateFit(1000, p, t.y, t.x, 0.15);
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_MultivariateFit)->Arg(7)->Unit(benchmark::kMillisecond);
// Target: 23 regressors under 3 s. The table of minors shares its levels
// among the processor cores: Time is wall time, CPU the whole process's.
BENCHMARK(BM_MultivariateFit)
    ->Arg(23)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Fastest)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
