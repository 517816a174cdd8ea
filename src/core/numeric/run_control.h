#pragma once

#include <functional>

namespace chengheng {

// How a caller follows a computation and asks it to end early. Both members
// may be empty: a computation nobody watches pays one test per check.
struct RunControl {
  // Called with the work done so far out of total (units chosen by the
  // computation and documented where it takes a RunControl).
  std::function<void(int done, int total)> progress;
  // Polled between steps; true ends the computation, which then reports
  // that it stopped and leaves its results unset.
  std::function<bool()> stop;

  bool StopRequested() const { return stop && stop(); }
  void Report(int done, int total) const {
    if (progress) progress(done, total);
  }
};

}  // namespace chengheng
