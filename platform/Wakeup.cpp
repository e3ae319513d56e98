#include "platform/Wakeup.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CWakeup::CWakeup() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CWakeup::~CWakeup() {
  if (m_fd >= 0) close(m_fd);
}

void CWakeup::Signal() {
  const std::uint64_t one = 1;
  if (m_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(m_fd, &one, sizeof one);
  }
}

bool CWakeup::Consume() {
  std::uint64_t count = 0;
  return m_fd >= 0 && read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

WaitResult WaitForDescriptor(int fd, bool forWrite, CWakeup& wakeup, int timeoutMs, int& error) {
  error = 0;
  if (fd < 0) {
    error = EBADF;
    return WaitResult::Error;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {wakeup.Fd(), POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int n = poll(fds, wakeup.Fd() >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return WaitResult::Error;
    }
    if (fds[1].revents & POLLIN) {
      if (wakeup.Consume()) return WaitResult::Woken;
      continue;  // another waiter took it
    }
    if (n == 0) return WaitResult::TimedOut;
    const short revents = fds[0].revents;
    if (revents & POLLNVAL) {
      error = EBADF;
      return WaitResult::Error;
    }
    if (revents & (forWrite ? POLLOUT : POLLIN)) return WaitResult::Ready;
    if (revents & POLLERR) return WaitResult::Ready;  // the next read or write collects the error
    if (revents & POLLHUP) {
      error = EIO;
      return WaitResult::Error;
    }
  }
}
