/*
 * Wraps the monotonic clock, sleeping, local calendar time and errno texts; the functions share no
 * state.
 */
#include "platform/Time.h"

#include <chrono>
#include <cstring>
#include <thread>

std::uint64_t GetTickCount64() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

LocalTime GetLocalTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  LocalTime result;
  localtime_r(&seconds, &result.tm);
  // Taken from the same clock reading as the seconds, so both parts describe one moment. A reading
  // of 12345 ms since the epoch gives 345.
  result.milliseconds = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return result;
}

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  // The GNU variant may answer a static string instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text ? std::string(text) : std::string();
}
