/*
 * Drives one serial line through a non-blocking descriptor, with an eventfd beside it that lets
 * another thread end a wait. A line is opened, given its settings with Apply, then served by Wait
 * followed by Read or Write. On a path that is no terminal, Apply, SetBaudRate and Purge answer 0
 * without doing anything. System calls report through errno, so each result is taken before
 * another call can change it.
 */
#include "io/TVXVeviROPortLine.h"

// The kernel's termios2 interface sets any baud rate, standard or not; its header cannot meet
// the C library's termios header, so this file speaks to the line through ioctl alone.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The argument is evaluated first, so errno still belongs to the call passed in.
int Errno(int result) { return result == 0 ? 0 : errno; }

}  // namespace

// Lives as long as the object, not the open line, so Wake can end a Wait while no line is open.
CTVXVeviROPortLine::CTVXVeviROPortLine() { m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

CTVXVeviROPortLine::~CTVXVeviROPortLine() {
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

int CTVXVeviROPortLine::Open(const std::string& path) {
  if (m_fd >= 0) return EBUSY;
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK keeps
  // the open from waiting for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // Another program holding the port is told apart from a free one by an advisory lock, which
  // every well-behaved serial program takes; the terminal's own exclusive mode then keeps out
  // anyone who does not ask.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before the close below, which may overwrite errno.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return error;
  }
  struct termios2 tio {};
  // Reading the terminal settings doubles as the test: it fails on a pipe.
  m_bTerminal = ::ioctl(fd, TCGETS2, &tio) == 0;
  if (m_bTerminal) ::ioctl(fd, TIOCEXCL);
  m_fd = fd;
  return 0;
}

int CTVXVeviROPortLine::Close() {
  if (m_fd < 0) return 0;
  // The exclusive mode outlives this descriptor on a terminal that stays open elsewhere (the
  // master of a pseudo-terminal); drop it so the port can be opened again.
  if (m_bTerminal) ::ioctl(m_fd, TIOCNXCL);
  const int error = Errno(::close(m_fd));
  m_fd = -1;
  m_bTerminal = false;
  // Linux has released the descriptor even when close was interrupted, so EINTR counts as closed.
  // A second close could hit a descriptor another thread has just been given.
  return error == EINTR ? 0 : error;
}

int CTVXVeviROPortLine::Apply(int baud, char parity, bool dtr, bool rts) {
  if (m_fd < 0) return EBADF;
  if (!m_bTerminal) return 0;
  struct termios2 tio {};
  if (::ioctl(m_fd, TCGETS2, &tio) != 0) return errno;
  // With these off, carriage returns, newlines and the XON and XOFF characters arrive as plain
  // data.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                        IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The speed bits are a field, not single flags, so the old value must be cleared before BOTHER
  // is set. The shifted copy is the input speed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  // BOTHER makes the kernel take the rates from c_ispeed and c_ospeed; CLOCAL makes it ignore the
  // carrier line.
  tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  if (parity == 'E') tio.c_cflag |= PARENB;
  if (parity == 'O') tio.c_cflag |= PARENB | PARODD;
  tio.c_ispeed = static_cast<speed_t>(baud);
  tio.c_ospeed = static_cast<speed_t>(baud);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::ioctl(m_fd, TCSETS2, &tio) != 0) return errno;
  // A line without modem control lines (a pseudo-terminal) keeps DTR and RTS to itself.
  if (const int error = SetDtr(dtr); error != 0 && error != ENOTTY && error != EINVAL) return error;
  if (const int error = SetRts(rts); error != 0 && error != ENOTTY && error != EINVAL) return error;
  return 0;
}

int CTVXVeviROPortLine::GetBaudRate() const {
  if (m_fd < 0 || !m_bTerminal) return 0;
  struct termios2 tio {};
  if (::ioctl(m_fd, TCGETS2, &tio) != 0) return 0;
  return static_cast<int>(tio.c_ospeed);
}

int CTVXVeviROPortLine::SetBaudRate(int baud) {
  if (m_fd < 0) return EBADF;
  if (!m_bTerminal) return 0;
  struct termios2 tio {};
  if (::ioctl(m_fd, TCGETS2, &tio) != 0) return errno;
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = static_cast<speed_t>(baud);
  tio.c_ospeed = static_cast<speed_t>(baud);
  return Errno(::ioctl(m_fd, TCSETS2, &tio));
}

int CTVXVeviROPortLine::Purge() {
  if (m_fd < 0) return EBADF;
  if (!m_bTerminal) return 0;
  return Errno(::ioctl(m_fd, TCFLSH, TCIOFLUSH));
}

int CTVXVeviROPortLine::SetBreak(bool on) {
  if (m_fd < 0) return EBADF;
  return Errno(::ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK));
}

int CTVXVeviROPortLine::SetDtr(bool on) {
  if (m_fd < 0) return EBADF;
  int bits = TIOCM_DTR;
  // Sets or clears the named bit only, so DTR and RTS do not disturb each other.
  return Errno(::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits));
}

int CTVXVeviROPortLine::SetRts(bool on) {
  if (m_fd < 0) return EBADF;
  int bits = TIOCM_RTS;
  return Errno(::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits));
}

int CTVXVeviROPortLine::GetModemLine(ModemLine line) const {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  int bits = 0;
  if (::ioctl(m_fd, TIOCMGET, &bits) != 0) return -1;
  const int bit = line == ModemLine::Dsr ? TIOCM_DSR : line == ModemLine::Cts ? TIOCM_CTS : TIOCM_CD;
  return (bits & bit) != 0 ? 1 : 0;
}

unsigned CTVXVeviROPortLine::Wait(bool forRead, bool forWrite, int timeoutMs) {
  pollfd fds[2];
  nfds_t count = 0;
  // The wake descriptor is at index 0 in every case; the line takes index 1 only when reading or
  // writing is asked for, so a hangup is noticed only then.
  fds[count++] = {m_wakeFd, POLLIN, 0};
  // Read once, so the check and the poll use the same descriptor even if the owner changes m_fd in
  // between.
  const int fd = m_fd;
  if (fd >= 0 && (forRead || forWrite)) {
    const short events = static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0));
    fds[count++] = {fd, events, 0};
  }
  int ready;
  do {
    ready = ::poll(fds, count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return WAIT_FAILED;
  unsigned result = 0;
  if (fds[0].revents & POLLIN) {
    std::uint64_t drained;
    // Reading resets the counter, so several Wake calls before one Wait end it just once. Left
    // undrained, it would make the next poll return immediately.
    while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
    }
    result |= WAIT_WOKEN;
  }
  if (count > 1) {
    if (fds[1].revents & POLLIN) result |= WAIT_READABLE;
    if (fds[1].revents & POLLOUT) result |= WAIT_WRITABLE;
    // poll reports these without being asked. They can come together with WAIT_READABLE while
    // input is still left to read.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) result |= WAIT_HANGUP;
  }
  return result;
}

void CTVXVeviROPortLine::Wake() {
  const std::uint64_t one = 1;
  // A write refused because the counter is full loses nothing, as the descriptor is then readable
  // already.
  [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

ssize_t CTVXVeviROPortLine::Read(void* buffer, std::size_t size) {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  ssize_t n;
  do {
    n = ::read(m_fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  // Having no input yet is not a failure, so 0 alone does not prove that the other side has gone.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return n;
}

ssize_t CTVXVeviROPortLine::Write(const void* bytes, std::size_t count) {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  ssize_t n;
  do {
    n = ::write(m_fd, bytes, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  // May be less than count: if 60 of 100 bytes were taken, the caller still has to send the other
  // 40.
  return n;
}
