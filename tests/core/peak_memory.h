#pragma once

// The peak resident memory of the test process, for tests that bound what a
// reading holds at once. Big blocks are taken from and given back to the
// system directly, so the peak shows what is held, not what malloc keeps.

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>

namespace chengheng::testing {

// Prepares malloc for measuring; false where the peak cannot be reset (the
// test is then skipped).
inline bool PeakCanBeMeasured() {
  if (!std::ofstream("/proc/self/clear_refs")) return false;
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  return true;
}

// Sets the peak to the memory held now, freed memory given back first.
inline void ResetPeak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory since the last reset, in KB.
inline long PeakKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace chengheng::testing
