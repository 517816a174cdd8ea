#pragma once

// Sharing the entries of a table level among the processor cores, and the
// stop request as the workers see it. Internal to the determinant routines.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "linalg/determinant.h"

namespace chengheng::minors {

// The number of threads a level is shared among: `workers`, or one per
// processor core for 0, at least 1 and at most 16.
int ResolveWorkers(int workers);

// The stop request as the workers of one evaluation see it: the calling
// thread asks the request, the other workers only see the answer.
class SharedStop {
 public:
  explicit SharedStop(const StopRequest& request) : request_(request) {}

  bool Poll(bool on_caller) {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    if (on_caller && request_ && request_()) {
      stopped_.store(true, std::memory_order_relaxed);
      return true;
    }
    return false;
  }

  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  const StopRequest& request_;
  std::atomic<bool> stopped_{false};
};

// Runs work(i) for the chunks i = 0..chunks−1 of a level of `entries`
// entries. The calling thread and, for a level large enough to be worth
// it, up to workers − 1 threads of a pool kept for the life of the process
// take the chunks one at a time from a shared counter, so a worker slowed
// by another process only takes fewer of them; the stop is polled before
// each chunk. The chunks must be independent: which thread runs one does
// not change what it writes. True when some chunk returned true.
bool RunChunks(std::size_t chunks, std::uint64_t entries, int workers, SharedStop& stop,
               const std::function<bool(std::size_t)>& work);

}  // namespace chengheng::minors
