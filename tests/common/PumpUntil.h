#pragma once
// Pumps the calling thread's message queue until a condition holds or a deadline passes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Window.h"
#include "tests/common/EventWait.h"

// Handles the calling thread's messages and timers and re-tests condition after each pass (and at
// least every few milliseconds, for conditions other threads make true without a message).
// Answers true as soon as condition holds, false when timeoutMs passed first.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs);

// The same for work whose length follows the machine's speed (a flood handed to this thread's
// windows under a sanitizer on a loaded machine): it pumps for as long as progress() keeps moving,
// and fails, saying what stood still (what), only once progress stood still for stallMs.
::testing::AssertionResult PumpWhileMoving(const std::function<bool()>& condition,
                                           const std::function<std::uint64_t()>& progress, std::string_view what,
                                           int stallMs = kEventWaitMs);

// A message posted to the calling thread's queue on construction, behind everything posted there
// before: once it arrived, all of that has been handled. For a test that shows something did not
// happen without waiting a fixed time for it.
class PostedMarker {
 public:
  PostedMarker();
  ~PostedMarker();
  PostedMarker(const PostedMarker&) = delete;
  PostedMarker& operator=(const PostedMarker&) = delete;
  bool Arrived() const { return m_bArrived; }

 private:
  bool m_bArrived = false;
  HWND m_hWnd;
};

// Pumps until every message posted to the calling thread before the call has been handled (what
// the handlers post meanwhile may wait); false when that took longer than timeoutMs.
bool PumpPosted(int timeoutMs = kEventWaitMs);

// Waits, handling nothing, until the queue of the window's thread holds at least count posted
// messages; false after timeoutMs. The thread's timers queue their ticks only when it pumps, so
// a reply that arrived this way is handled before any tick of a time-out, however late it came.
bool WaitQueued(HWND window, std::size_t count, int timeoutMs = kEventWaitMs);
