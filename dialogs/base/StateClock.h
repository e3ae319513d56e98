#pragma once
// The clock the dialogs' and loaders' state machines measure their waits by: a monotonic clock in
// milliseconds. Tests put their own in its place, so that waits of seconds or minutes pass at once.

#include <cstdint>
#include <functional>

std::int64_t StateClockMs();
// The same in whole seconds.
std::int64_t StateClockSeconds();
// A clock in milliseconds in place of the monotonic one; null puts the monotonic one back.
void SetStateClock(std::function<std::int64_t()> milliseconds);
