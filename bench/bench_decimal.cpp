// Speed of the decimal type: the conversions and one multiplication or
// division, as the timing window repeats them 9,990,000 times.
#include <benchmark/benchmark.h>

#include "numeric/decimal96.h"

namespace {

using chengheng::Decimal96;

void BM_DecimalMultiply(benchmark::State& state) {
  double a = -123.456, b = -345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    auto r = Decimal96::Multiply(*Decimal96::FromDouble(a), *Decimal96::FromDouble(b));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecimalMultiply);

void BM_DecimalDivide(benchmark::State& state) {
  double a = -123.456, b = -345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    auto r = Decimal96::Divide(*Decimal96::FromDouble(a), *Decimal96::FromDouble(b));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecimalDivide);

}  // namespace

BENCHMARK_MAIN();
