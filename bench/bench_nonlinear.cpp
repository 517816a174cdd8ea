// Speed of the nonlinear fits: a four-parameter model over 1000 points, and
// every run of the NIST nonlinear reference sets from both starts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "nist_nls.h"
#include "nonlinear/formula.h"
#include "nonlinear/nonlinear_fit.h"

namespace {

using chengheng::Formula;
using chengheng::FormulaError;

Formula Parse(const std::string& text) {
  FormulaError error;
  return *Formula::Parse(text, error);
}

// A logistic curve with an offset over x = 0..999 (integers, zero included),
// y rounded to two decimals as measured data are, from a start 20–30 % off.
void BM_NonlinearFit4(benchmark::State& state) {
  const Formula model = Parse("a/(1+exp(-b*(x-c)))+d");
  std::vector<double> x{0}, y{0};
  for (int i = 0; i < 1000; ++i) {
    x.push_back(i);
    const double v = 80 / (1 + std::exp(-0.012 * (i - 450))) + 5 + 0.8 * std::sin(0.7 * i);
    y.push_back(std::round(v * 100) / 100);
  }
  const std::vector<double> start{100, 0.015, 350, 4};
  for (auto _ : state) {
    const auto fit = chengheng::FitNonlinear(model, 1000, y, x, start);
    if (fit.outcome != chengheng::NonlinearOutcome::kConverged) state.SkipWithError("no convergence");
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_NonlinearFit4)->Unit(benchmark::kMillisecond);

// The 52 runs of the 26 one-predictor sets. Target: within 2 s in all.
void BM_NistNonlinearAll(benchmark::State& state) {
  struct Run {
    Formula model;
    chengheng::NlsSet set;
    std::vector<double> start;
  };
  std::vector<Run> runs;
  for (const auto& c : chengheng::kNist) {
    for (const int s : {0, 1}) {
      Run r{Parse(c.model), chengheng::LoadNlsSet(c.name), {}};
      for (const std::string& name : r.model.Parameters()) r.start.push_back(r.set.b.at(name)[static_cast<std::size_t>(s)]);
      runs.push_back(std::move(r));
    }
  }
  for (auto _ : state) {
    for (const Run& r : runs) {
      const int n = static_cast<int>(r.set.y.size()) - 1;
      benchmark::DoNotOptimize(chengheng::FitNonlinear(r.model, n, r.set.y, r.set.x, r.start));
    }
  }
}
BENCHMARK(BM_NistNonlinearAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
