#pragma once
// Clocks and the system's error texts.

#include <cstdint>
#include <ctime>
#include <string>

// Milliseconds from a monotonic clock; never goes back.
std::uint64_t GetTickCount64();

// Suspends the calling thread.
void Sleep(std::uint32_t milliseconds);

// The local calendar time now, with its milliseconds.
struct LocalTime {
  std::tm tm{};
  int milliseconds = 0;
};
LocalTime GetLocalTime();

// The system's text for an errno value, in English, without a trailing line end.
std::string SystemErrorText(int error);
