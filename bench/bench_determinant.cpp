// Speed and memory of the determinant and the Cramer solve: dense
// matrices, and the kinds users type (some zeros, small integers). Peak
// memory is the process's maximum resident size so far, so
// the benchmarks run from the smallest to the largest footprint; run one
// alone (--benchmark_filter=CramerSolve/24) for a figure of its own.
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include "linalg/cramer.h"
#include "linalg/determinant.h"
#include "linalg/exact_linear_algebra.h"
#include "linalg/solve_check.h"
#include "reports/equation_report.h"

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

// The entries of a system: kDense as above; kZeros with 15 % of them 0
// (the others as kDense); kIntegers drawn from -9..9, 0 included.
enum Kind : int { kDense = 0, kZeros = 1, kIntegers = 2 };

Matrix KindMatrix(int n, Kind kind, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Matrix a = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) {
      const double dense = Entry(rng);
      const std::uint64_t draw = rng();
      switch (kind) {
        case kDense:
          a(r, c) = dense;
          break;
        case kZeros:
          a(r, c) = draw % 100 < 15 ? 0.0 : dense;
          break;
        case kIntegers:
          a(r, c) = static_cast<double>(static_cast<int>(draw % 19) - 9);
          break;
      }
    }
  }
  return a;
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

// Times CramerSolve(n, a, b), which must solve, and notes the peak memory.
void TimeCramerSolve(benchmark::State& state, int n, const Matrix& a, const Vector& b) {
  for (auto _ : state) {
    const CramerSolution s = CramerSolve(n, a, b);
    if (s.outcome != CramerOutcome::kSolved) state.SkipWithError("the system did not solve");
    benchmark::DoNotOptimize(s.x.data());
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_CramerSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TimeCramerSolve(state, n, DenseMatrix(n, 2), DenseVector(n, 3));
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
  TimeCramerSolve(state, n, a, DenseVector(n, 5));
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

// The fitting engine's systems: small and solved thousands of times, a
// dense order-9 system of the equation window (target: under 0.2 ms), and
// the middle orders on the way to the large ones.
BENCHMARK(BM_CramerSolve)->Arg(4)->Arg(8)->Arg(9)->Arg(12)->Arg(14)->Arg(16)->Arg(18)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Determinant)->Arg(9)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Determinant)->Arg(20)->Unit(benchmark::kMillisecond);
// Solves of the kinds users type, orders 22 and 24: with a few zeros the
// table costs what a dense one does.
void BM_CramerSolveOfKind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TimeCramerSolve(state, n, KindMatrix(n, static_cast<Kind>(state.range(1)), 6), DenseVector(n, 7));
}

// The equation window's and the companion's entry: the solve and its exact
// check.
void BM_SolveEquationSystem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = KindMatrix(n, static_cast<Kind>(state.range(1)), 6);
  const Vector y = DenseVector(n, 7);
  for (auto _ : state) {
    const EquationSolveResult s = SolveEquationSystem(n, y, a);
    if (!s.ok) state.SkipWithError("the system did not solve");
    benchmark::DoNotOptimize(s);
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
}

// D and the numerators of a dense solve with a given number of workers
// (second argument): the wall time against one worker's is the gain of the
// second core.
void BM_CramerSolverWorkers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = DenseMatrix(n, 2);
  const Vector b = DenseVector(n, 3);
  for (auto _ : state) {
    CramerSolver solver(n, a, {}, static_cast<int>(state.range(1)));
    double sum = solver.Determinant();
    for (int k = 1; k <= n; ++k) sum += solver.Numerator(k, b);
    benchmark::DoNotOptimize(sum);
  }
}

// For scale: the same dense system by Gaussian elimination with partial
// pivoting (Eigen's LU, as numerical libraries solve it; not the program's
// rule, whose figures are those of the expansion).
void BM_LuSolveForScale(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Matrix a = DenseMatrix(n, 2);
  const Vector b = DenseVector(n, 3);
  Eigen::MatrixXd m(n, n);
  Eigen::VectorXd v(n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) m(r, c) = a(r + 1, c + 1);
    v(r) = b[static_cast<std::size_t>(r) + 1];
  }
  for (auto _ : state) {
    const Eigen::VectorXd x = m.partialPivLu().solve(v);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_LuSolveForScale)->Arg(24)->Unit(benchmark::kMicrosecond);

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
// Arguments: order, kind (0 dense, 1 15 % zeros, 2 integers -9..9).
BENCHMARK(BM_CramerSolveOfKind)
    ->ArgsProduct({{22, 24}, {kDense, kZeros, kIntegers}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SolveEquationSystem)
    ->ArgsProduct({{24}, {kDense, kZeros, kIntegers}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
// Arguments: order, workers.
BENCHMARK(BM_CramerSolverWorkers)
    ->ArgsProduct({{24}, {1, 2}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace chengheng

BENCHMARK_MAIN();
