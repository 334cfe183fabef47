// What the benchmarks that time ours beside a library's reference in pairs
// share: the heap settled between sides, the median of the pairs' ratios,
// the thread's processor time, and the heap's thresholds fixed.
#pragma once
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qzbench {

// The heap's freed small chunks merged now, as the next allocation past the
// small sizes does (not returned to the system), rather than on the next
// side's time.
inline void Settle() {
  void* block = std::malloc(size_t{1} << 16);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t m = values.size() / 2;
  return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// The heap keeps what is freed (fixed trim and mapping thresholds): else
// whether a side finds its pages still mapped or faults them in again
// depends on the largest block the process freed last (glibc raises its
// thresholds after freeing a large mapped block), not on the side's work.
inline void PinHeapThresholds() {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace qzbench
