// What the benchmarks that time ours beside a library's reference in pairs
// share: the heap settled between sides, the median of the pairs' ratios,
// the thread's processor time, and the heap's thresholds fixed.
#pragma once
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// Ours and the reference timed in pairs, in turns (the order swapped every
// pair, so that neither side always inherits the other's heap), after one
// untimed pair (the page cache, the heap and the code page's converter at
// their working state); one timed pair per iteration. Each side returns its
// wall time and leaves its processor time in `cpu`; `failed` stops the run
// with `failure`. The counters: "ratio" the median of the pairs' ratios,
// "ratio_lo" and "ratio_hi" their least and greatest, "cpu_ratio" (with
// "cpu_lo", "cpu_hi") the same of the processor times, "ours_ms" and
// "<reference>_ms" each side's median time. Gives our median time.
template <class Ours, class Reference>
double TimePairs(benchmark::State& state, Ours&& ours, Reference&& reference, const double& cpu, const bool& failed,
                 const char* failure, const std::string& referenceName) {
  ours();
  reference();
  std::vector<double> ratios, cpuRatios, oursTimes, referenceTimes;
  for (auto _ : state) {
    double t, r, tc, rc;
    if (ratios.size() % 2 == 0) {
      t = ours();
      tc = cpu;
      r = reference();
      rc = cpu;
    } else {
      r = reference();
      rc = cpu;
      t = ours();
      tc = cpu;
    }
    if (failed) {
      state.SkipWithError(failure);
      break;
    }
    ratios.push_back(t / r);
    cpuRatios.push_back(tc / rc);
    oursTimes.push_back(t);
    referenceTimes.push_back(r);
    state.SetIterationTime(t);
  }
  state.counters["ours_ms"] = Median(oursTimes) * 1e3;
  state.counters[referenceName + "_ms"] = Median(referenceTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["cpu_ratio"] = Median(cpuRatios);
  if (!ratios.empty()) {
    state.counters["ratio_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_hi"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cpu_lo"] = *std::min_element(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_hi"] = *std::max_element(cpuRatios.begin(), cpuRatios.end());
  }
  return Median(oursTimes);
}

}  // namespace qzbench
