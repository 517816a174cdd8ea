// Speed of the axis scaling that every run of the graph window does twice.
#include <benchmark/benchmark.h>

#include "axis/axis_scaling.h"

namespace {

using chengheng::AxisScale;

void BM_ScaleAxisFromData(benchmark::State& state) {
  AxisScale axis;
  double low = 1.3;
  double high = 9.7;
  for (auto _ : state) {
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
    const bool ok = chengheng::ScaleAxisFromData(low, high, 1.1, 8, axis);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(axis);
  }
}
BENCHMARK(BM_ScaleAxisFromData);

void BM_ScaleAxisFromEnds(benchmark::State& state) {
  AxisScale axis;
  double low = 0.123456;
  double high = 9.87;
  for (auto _ : state) {
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
    const bool ok = chengheng::ScaleAxisFromEnds(low, high, 8, axis);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(axis);
  }
}
BENCHMARK(BM_ScaleAxisFromEnds);

// Large data extremes take the plain double path of the decimal product.
void BM_ScaleAxisFromDataLarge(benchmark::State& state) {
  AxisScale axis;
  double low = -3.5E+20;
  double high = 7.25E+22;
  for (auto _ : state) {
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
    const bool ok = chengheng::ScaleAxisFromData(low, high, 1.1, 10, axis);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(axis);
  }
}
BENCHMARK(BM_ScaleAxisFromDataLarge);

// Both axes, the layout and the labelled ticks: the computing part of one
// drawing of the canvas, without the curve.
void BM_AxesLayoutAndTicks(benchmark::State& state) {
  for (auto _ : state) {
    AxisScale y_axis, x_axis;
    chengheng::ScaleAxisFromData(1.3, 9.7, 1.1, 8, y_axis);
    chengheng::ScaleAxisFromEnds(0, 100, 16, x_axis);
    const auto layout = chengheng::ComputeCanvasLayout(12000, 9000, y_axis, x_axis);
    auto v = chengheng::VerticalAxisTicks(layout, y_axis);
    auto h = chengheng::HorizontalAxisTicks(layout, x_axis);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_AxesLayoutAndTicks);

}  // namespace

BENCHMARK_MAIN();
