/*
 * Reads time from an injected clock when one is set, otherwise from steady_clock.
 */
#include "dialogs/base/StateClock.h"

#include <chrono>

namespace {

// The function-local static is built on first use, so a clock can be set even during static
// initialization.
std::function<std::int64_t()>& InjectedClock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

}  // namespace

std::int64_t StateClockMs() {
  if (const std::function<std::int64_t()>& clock = InjectedClock()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Integer division drops the remainder: 1999 ms gives 1.
std::int64_t StateClockSeconds() { return StateClockMs() / 1000; }

void SetStateClock(std::function<std::int64_t()> milliseconds) { InjectedClock() = std::move(milliseconds); }
