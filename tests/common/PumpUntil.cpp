#include "tests/common/PumpUntil.h"

#include <algorithm>

#include "platform/Time.h"
#include "platform/Window.h"

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const std::uint64_t deadline = GetTickCount64() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    const std::uint64_t now = GetTickCount64();
    if (now >= deadline) return false;
    WaitMessage(static_cast<int>(std::min<std::uint64_t>(deadline - now, 5)));
  }
}
