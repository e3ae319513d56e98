/*
 * Drives the calling thread's messages from inside a test until something holds or time runs out.
 * The pumping loops share one order: handle messages, test the condition, check the limit, then
 * wait briefly. PumpPosted builds on PumpUntil with a marker message, while WaitQueued only polls
 * the queue's length.
 */
#include "tests/common/PumpUntil.h"

#include <algorithm>
#include <thread>

#include "platform/Time.h"

namespace {

constexpr UINT WM_POSTED_MARKER = WM_USER + 1;

}  // namespace

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  // A negative time-out counts as 0, which still gives one pump and one test of the condition.
  const std::uint64_t deadline = GetTickCount64() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    const std::uint64_t now = GetTickCount64();
    if (now >= deadline) return false;
    // The wait is capped at 5 ms and at what remains: with 200 ms left it is 5, with 3 ms left it
    // is 3.
    WaitMessage(static_cast<int>(std::min<std::uint64_t>(deadline - now, 5)));
  }
}

::testing::AssertionResult PumpWhileMoving(const std::function<bool()>& condition,
                                           const std::function<std::uint64_t()>& progress, std::string_view what,
                                           int stallMs) {
  CProgressWatch watch(progress, std::string(what), stallMs);
  for (;;) {
    PumpMessages();
    if (condition()) return ::testing::AssertionSuccess();
    if (watch.Stalled()) return watch.Stall();
    WaitMessage(5);
  }
}

PostedMarker::PostedMarker()
    : m_hWnd(CreateWindowHandle([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_POSTED_MARKER) m_bArrived = true;
        return 0;
      })) {
  PostMessage(m_hWnd, WM_POSTED_MARKER, 0, 0);
}

PostedMarker::~PostedMarker() { DestroyWindowHandle(m_hWnd); }

bool PumpPosted(int timeoutMs) {
  const PostedMarker marker;
  return PumpUntil([&] { return marker.Arrived(); }, timeoutMs);
}

bool WaitQueued(HWND window, std::size_t count, int timeoutMs) {
  const std::uint64_t deadline = GetTickCount64() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  while (GetQueuedMessageCount(window) < count) {
    if (GetTickCount64() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
