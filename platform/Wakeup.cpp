/*
 * Blocks a thread in poll on a descriptor and an eventfd together, so that another thread can end
 * the wait. The public functions check their arguments and pass them to one shared Wait loop,
 * which turns poll's flags into a WaitResult. Signal makes the eventfd readable, and the wait that
 * reports Woken consumes the signal.
 */
#include "platform/Wakeup.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Non-blocking, so that Consume answers false instead of hanging when no signal is pending.
CWakeup::CWakeup() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CWakeup::~CWakeup() {
  if (m_fd >= 0) close(m_fd);
}

void CWakeup::Signal() {
  const std::uint64_t one = 1;
  if (m_fd >= 0) {
    // Adds one to the eventfd's counter. A write refused because the counter is full loses
    // nothing, as a signal is then pending anyway.
    [[maybe_unused]] const ssize_t ignored = write(m_fd, &one, sizeof one);
  }
}

bool CWakeup::Consume() {
  std::uint64_t count = 0;
  // The read resets the counter to zero, so three Signals before one Consume count as a single
  // wake-up.
  return m_fd >= 0 && read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

namespace {

// fd < 0 waits for the wake-up alone; wakeup null waits for the descriptor alone. events holds
// POLLIN, POLLOUT or both; seen, when given, gets the ones that came.
WaitResult Wait(int fd, short events, CWakeup* wakeup, int timeoutMs, int& error, short* seen = nullptr) {
  error = 0;
  // Made once, outside the loop, so that an interrupted poll or a signal taken by another waiter
  // does not restart the time limit.
  const CWaitDeadline deadline(timeoutMs);
  const int wakeFd = wakeup != nullptr ? wakeup->Fd() : -1;
  for (;;) {
    // poll passes over entries with a negative descriptor.
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int wait = -1;
    deadline.Left(wait);
    const int n = poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return WaitResult::Error;
    }
    // Looked at before the descriptor, so a stop request gets through even while data keeps
    // arriving.
    if (fds[1].revents & POLLIN) {
      if (wakeup->Consume()) return WaitResult::Woken;
      continue;  // another waiter took it
    }
    if (n == 0) return WaitResult::TimedOut;
    const short revents = fds[0].revents;
    if (revents & POLLNVAL) {
      error = EBADF;
      return WaitResult::Error;
    }
    if (seen != nullptr) *seen = static_cast<short>(revents & events);
    // Comes before the hang-up test so that remaining data is read first: POLLIN with POLLHUP is
    // Ready, POLLHUP alone is EIO.
    if (revents & events) return WaitResult::Ready;
    if (revents & POLLERR) return WaitResult::Ready;  // the next read or write collects the error
    if (revents & POLLHUP) {
      error = EIO;
      return WaitResult::Error;
    }
  }
}

short Events(bool forWrite) { return forWrite ? POLLOUT : POLLIN; }

}  // namespace

WaitResult WaitForDescriptor(int fd, bool forWrite, CWakeup& wakeup, int timeoutMs, int& error) {
  if (fd < 0) {
    error = EBADF;
    return WaitResult::Error;
  }
  return Wait(fd, Events(forWrite), &wakeup, timeoutMs, error);
}

WaitResult WaitForDescriptor(int fd, bool forWrite, int timeoutMs, int& error) {
  if (fd < 0) {
    error = EBADF;
    return WaitResult::Error;
  }
  return Wait(fd, Events(forWrite), nullptr, timeoutMs, error);
}

WaitResult WaitForRoomOrInput(int fd, CWakeup& wakeup, int timeoutMs, int& error, bool& readable) {
  readable = false;
  if (fd < 0) {
    error = EBADF;
    return WaitResult::Error;
  }
  short seen = 0;
  const WaitResult result = Wait(fd, POLLIN | POLLOUT, &wakeup, timeoutMs, error, &seen);
  readable = result == WaitResult::Ready && (seen & POLLIN) != 0;
  return result;
}

WaitResult WaitForWakeup(CWakeup& wakeup, int timeoutMs) {
  // With neither a descriptor nor a time limit, poll would have nothing that could end it.
  if (wakeup.Fd() < 0 && timeoutMs < 0) return WaitResult::Error;
  int error = 0;
  return Wait(-1, POLLIN, &wakeup, timeoutMs, error);
}

CWaitDeadline::CWaitDeadline(int timeoutMs)
    : m_bLimited(timeoutMs >= 0),
      m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}

bool CWaitDeadline::Left(int& left) const {
  left = -1;
  if (!m_bLimited) return true;
  // Rounded up: with 0.4 ms left the answer is 1, where rounding down would give 0 and end the
  // wait early.
  const auto remaining =
      std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
  left = remaining > 0 ? static_cast<int>(remaining) : 0;
  return remaining > 0;
}
