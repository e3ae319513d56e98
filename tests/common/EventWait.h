#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// How long a test waits for something that must happen (a delivery, a reply, a layout, a thread's
// end): long enough that a loaded machine running a sanitizer build is never taken for a fault. A
// wait returns as soon as its event came, so a passing test never waits this long; a test that
// means "nothing came" passes a time of its own.
inline constexpr int kEventWaitMs = 30000;

// Waits, handling nothing, until done() holds, for as long as progress() keeps moving: false only
// once progress stood still for timeoutMs. For work whose length follows the machine's speed (a
// flood of megabytes read and framed under a sanitizer on a loaded machine), so that a slow
// machine makes it take longer, never fail, while a stall still fails in the usual time.
inline bool WaitWhileMoving(const std::function<bool()>& done, const std::function<std::uint64_t()>& progress,
                            int timeoutMs = kEventWaitMs) {
  std::uint64_t last = progress();
  auto stillSince = std::chrono::steady_clock::now();
  while (!done()) {
    const std::uint64_t now = progress();
    if (now != last) {
      last = now;
      stillSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds(timeoutMs)) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
