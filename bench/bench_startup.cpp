// The program's start against a minimal Qt window in the same font: each
// is started, left for a second and a half (by then it shows its window
// and waits for input) and stopped, and the processor time it took (user
// and system, from its rusage) is what it cost to start. The two are
// started in turn, so a machine that slows down slows both. Under a
// display (xvfb-run -a) the windows are drawn as on a desktop; without one
// they use the offscreen platform.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace {

double Milliseconds(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// The processor time, in ms, a program takes in its first 1.5 s; -1 when
// it could not be started.
double StartCost(const char* path) {
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return -1.0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1.0;
  return Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_StartAgainstMinimalWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  std::vector<double> program, minimal, ratio;
  for (auto _ : state) {
    const double m = StartCost(MINIMAL_WINDOW);
    const double p = StartCost(PROGRAM);
    if (m <= 0.0 || p < 0.0) {
      state.SkipWithError("could not start the programs");
      return;
    }
    minimal.push_back(m);
    program.push_back(p);
    ratio.push_back(p / m);
  }
  // Medians over the pairs: one pair disturbed by other work moves them
  // little.
  state.counters["program_ms"] = Median(program);
  state.counters["minimal_ms"] = Median(minimal);
  state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_StartAgainstMinimalWindow)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
