/*
 * Opens a raw pseudo-terminal pair and carries a test's bytes through its master side. The
 * constructor makes the master non-blocking, and the transfer methods rely on that: they wait in
 * poll, where a time limit applies, rather than in read or write. The slave descriptor stays open
 * until CloseSlave, which the destructor also calls.
 */
#include "tests/common/Pty.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Time.h"

Pty::Pty() {
  char name[PATH_MAX] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed: " << SystemErrorText(errno);
    return;
  }
  m_slavePath = name;
  fcntl(m_master, F_SETFD, FD_CLOEXEC);
  fcntl(m_slave, F_SETFD, FD_CLOEXEC);
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  termios masterMode{};
  if (tcgetattr(m_master, &masterMode) == 0) {
    cfmakeraw(&masterMode);
    tcsetattr(m_master, TCSANOW, &masterMode);
  }
}

Pty::~Pty() {
  CloseSlave();
  if (m_master >= 0) close(m_master);
}

void Pty::CloseSlave() {
  if (m_slave >= 0) close(m_slave);
  m_slave = -1;
}

bool Pty::WriteMaster(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(m_master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The line has no room. Each such wait may last kEventWaitMs afresh, so the limit bounds one
      // stall and not the whole write.
      pollfd p{m_master, POLLOUT, 0};
      int ready = 0;
      while ((ready = poll(&p, 1, kEventWaitMs)) < 0 && errno == EINTR) {
      }
      if (ready <= 0) return false;
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string Pty::ReadMaster(std::size_t count, int timeoutMs) {
  std::string result;
  const std::uint64_t deadline = GetTickCount64() + static_cast<std::uint64_t>(timeoutMs);
  while (result.size() < count) {
    const std::uint64_t now = GetTickCount64();
    if (now >= deadline) break;
    pollfd p{m_master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) continue;
    char buffer[4096];
    // Asks for no more than is still missing, so bytes beyond count stay queued for the next read.
    const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - result.size()));
    if (n > 0) {
      result.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: no slave descriptor is open at the moment; wait for the code under test to open one.
      pollfd none{-1, 0, 0};
      // With no descriptors this is a 1 ms sleep; a hung-up master makes the poll above return at
      // once, and the loop would spin.
      poll(&none, 0, 1);
    }
  }
  return result;
}

std::string Pty::DrainMaster(int quietMs) {
  std::string result;
  for (;;) {
    pollfd p{m_master, POLLIN, 0};
    // The quiet time starts again after each chunk: with 20, bytes arriving every 10 ms keep the
    // loop reading.
    const int ready = poll(&p, 1, quietMs);
    // A signal (a look at the threads' stacks) is no quiet.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) return result;
    char buffer[4096];
    const ssize_t n = read(m_master, buffer, sizeof buffer);
    if (n <= 0) return result;
    result.append(buffer, static_cast<std::size_t>(n));
  }
}
