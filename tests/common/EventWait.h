#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

// How many times the release build's time a wait gets in this tree: the sanitizer trees run the
// tests several times as slowly, and CTest's bounds there are scaled by the same figure (the build
// sets it, ZELVIOR_TEST_TIME_SCALE). Every fixed wait for an event scales by it, here, once.
inline constexpr int kBuildTimeScale = ZELVIOR_TEST_TIME_SCALE;

// How long a test waits for something that must happen (a delivery, a reply, a layout, a thread's
// end): long enough that a loaded machine running a sanitizer build is never taken for a fault. A
// wait returns as soon as its event came, so a passing test never waits this long; a test that
// means "nothing came" passes a time of its own.
inline constexpr int kEventWaitMs = 30000 * kBuildTimeScale;

// Follows a piece of the program's work by its progress (bytes read, a position, a count), for a
// wait whose length follows the machine's speed: the work stalls only once its progress stood still
// for stallMs, and then Stall() says what stood still, at what, for how long, and after how long a
// wait in all.
class CProgressWatch {
 public:
  CProgressWatch(std::function<std::uint64_t()> progress, std::string what, int stallMs)
      : m_progress(std::move(progress)), m_strWhat(std::move(what)), m_nStallMs(stallMs), m_nFirst(m_progress()),
        m_nLast(m_nFirst) {}

  std::uint64_t Last() const { return m_nLast; }
  // Reads the progress once more: true once it stood still for the bound.
  bool Stalled() {
    const auto now = Clock::now();
    if (const std::uint64_t moved = m_progress(); moved != m_nLast) {
      m_nLast = moved;
      m_stillSince = now;
      return false;
    }
    return now - m_stillSince >= std::chrono::milliseconds(m_nStallMs);
  }
  ::testing::AssertionResult Stall() const {
    // Tenths of a second, written as such (a test's message prints a double at full precision).
    const auto seconds = [](Clock::duration d) {
      const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    };
    const auto now = Clock::now();
    return ::testing::AssertionFailure() << m_strWhat << " stood still at " << m_nLast << " for " << seconds(now - m_stillSince)
                                         << " s (moved from " << m_nFirst << " in the " << seconds(now - m_start)
                                         << " s waited in all)";
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::function<std::uint64_t()> m_progress;
  std::string m_strWhat;
  int m_nStallMs;
  std::uint64_t m_nFirst;
  std::uint64_t m_nLast;
  Clock::time_point m_start = Clock::now();
  Clock::time_point m_stillSince = m_start;
};

// The progress of work that shows only in what a window shows (a status line, a bar, a log): how
// many times shown() has changed since the first look.
template <typename Shown>
std::function<std::uint64_t()> ChangesOf(Shown shown) {
  using Value = decltype(shown());
  struct Seen {
    Value last;
    std::uint64_t changes = 0;
  };
  auto seen = std::make_shared<Seen>(Seen{shown(), 0});
  return [seen, shown = std::move(shown)]() mutable {
    Value now = shown();
    if (!(now == seen->last)) {
      seen->last = std::move(now);
      ++seen->changes;
    }
    return seen->changes;
  };
}

// Waits, handling nothing, until done() holds, for as long as progress() keeps moving; fails, saying
// what stood still (what), only once progress stood still for stallMs. For work whose length follows
// the machine's speed (a flood of megabytes read and framed under a sanitizer on a loaded machine),
// so that a slow machine makes it take longer, never fail, while a stall still fails in the usual
// time.
inline ::testing::AssertionResult WaitWhileMoving(const std::function<bool()>& done,
                                                  const std::function<std::uint64_t()>& progress, std::string_view what,
                                                  int stallMs = kEventWaitMs) {
  CProgressWatch watch(progress, std::string(what), stallMs);
  while (!done()) {
    if (watch.Stalled()) return watch.Stall();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionSuccess();
}
