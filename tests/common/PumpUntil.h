#pragma once
// Pumps the calling thread's message queue until a condition holds or a deadline passes.

#include <functional>

// Handles the calling thread's messages and timers and re-tests condition after each pass (and at
// least every few milliseconds, for conditions other threads make true without a message).
// Answers true as soon as condition holds, false when timeoutMs passed first.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
