// Speed and memory of the determinant and the Cramer solve on dense
// matrices. Peak memory is the process's maximum resident size so far, so
// the benchmarks run from the smallest to the largest footprint; run one
// alone (--benchmark_filter=CramerSolve/24) for a figure of its own.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include <benchmark/benchmark.h>

#include "linalg/cramer.h"
#include "linalg/determinant.h"
#include "linalg/exact_linear_algebra.h"
#include "linalg/solve_check.h"

namespace chengheng {
namespace {

// Entries in (-1, 1), none zero, so that no term of the expansion is skipped.
double Entry(std::mt19937_64& rng) {
  const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
  const double v = 2.0 * u - 1.0;
  return v == 0.0 ? 0.5 : v;
}

Matrix DenseMatrix(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Matrix a = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) a(r, c) = Entry(rng);
  }
  return a;
}

Vector DenseVector(int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Vector b(static_cast<std::size_t>(n) + 1, 0.0);
  for (int r = 1; r <= n; ++r) b[static_cast<std::size_t>(r)] = Entry(rng);
  return b;
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_Determinant(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = DenseMatrix(n, 1);
  for (auto _ : state) benchmark::DoNotOptimize(Determinant(n, a));
  state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_CramerSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = DenseMatrix(n, 2);
  const Vector b = DenseVector(n, 3);
  for (auto _ : state) {
    const CramerSolution s = CramerSolve(n, a, b);
    if (s.outcome != CramerOutcome::kSolved) state.SkipWithError("the dense system did not solve");
    benchmark::DoNotOptimize(s.x.data());
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
}

// A banded system of order 24 (band half-width given): the plain expansion
// reaches few distinct minors and keeps each, where the table would take
// seconds and 200 MB.
void BM_BandedCramerSolve(benchmark::State& state) {
  constexpr int n = 24;
  const int band = static_cast<int>(state.range(0));
  Matrix a = DenseMatrix(n, 4);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) {
      if (std::abs(r - c) > band) a(r, c) = 0.0;
    }
  }
  const Vector b = DenseVector(n, 5);
  for (auto _ : state) {
    const CramerSolution s = CramerSolve(n, a, b);
    if (s.outcome != CramerOutcome::kSolved) state.SkipWithError("the banded system did not solve");
    benchmark::DoNotOptimize(s.x.data());
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_BandedCramerSolve)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The exact check of an equation solve (the equation window, order 24):
// the exact solution and its comparison with the prescribed one. Target:
// under 50 ms.
void BM_ExactCheckOfEquationSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = DenseMatrix(n, 2);
  const Vector b = DenseVector(n, 3);
  PrescribedSolve prescribed;
  prescribed.solved = true;
  prescribed.shown = ExactLinearSolve(n, a, b).x;
  for (auto _ : state) benchmark::DoNotOptimize(CheckLinearSolve(n, a, b, prescribed));
}
BENCHMARK(BM_ExactCheckOfEquationSolve)->Arg(9)->Arg(24)->Unit(benchmark::kMillisecond);

// The fitting engine's systems: small and solved thousands of times, and a
// dense order-9 system of the equation window. Target: order 9 under 0.2 ms.
BENCHMARK(BM_CramerSolve)->Arg(4)->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Determinant)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Determinant)->Arg(20)->Unit(benchmark::kMillisecond);
// The large cases share each level of the table among the processor cores:
// the Time column is wall time, CPU the whole process's processor time.
// Targets on a 2-core machine: the order-24 solve under 3 s and 256 MB, the
// order-25 determinant under 1.5 s and 100 MB.
BENCHMARK(BM_CramerSolve)
    ->Arg(24)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Determinant)
    ->Arg(25)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace chengheng

BENCHMARK_MAIN();
