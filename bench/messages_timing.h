#pragma once
// Timing for the message benchmarks: the best of several runs of the thread's own CPU time, so
// that a figure and the baseline it is compared with do not swing with the other load on a
// shared machine.

#include <ctime>

// Seconds of CPU time this thread spent in the fastest of runs calls of fn.
template <typename Fn>
double BestSeconds(int runs, Fn&& fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    fn();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
    if (seconds < best) best = seconds;
  }
  return best;
}
