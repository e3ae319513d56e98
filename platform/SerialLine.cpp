#include "platform/SerialLine.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/SerialLineSettings.h"

namespace {

// Drivers without modem-control lines (pseudo-terminals among them) refuse with ENOTTY or EINVAL.
int NotSupportedIfMissing(int error) { return error == ENOTTY || error == EINVAL ? ENOTSUP : error; }

}  // namespace

int CSerialLine::Open(const std::string& path) {
  if (m_fd >= 0) return EALREADY;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!isatty(fd)) {
    close(fd);
    return ENOTTY;
  }
  // TIOCEXCL refuses later opens by ordinary users; the lock also stops a second instance that
  // runs with privileges, which TIOCEXCL lets through.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    return error;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  // Raw mode at once, at the rate the line has, so no driver default (echo, CR/LF mapping) touches
  // the first bytes.
  int rate = 0;
  if (serial_settings::ReadBaudRate(fd, rate) != 0 || rate <= 0) rate = 9600;
  serial_settings::Apply(fd, rate, 0);
  m_fd = fd;
  m_path = path;
  m_wakeup.Consume();  // a Wake meant for an earlier session
  return 0;
}

bool CSerialLine::CanOpen(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int CSerialLine::Close() {
  const int fd = m_fd.exchange(-1);
  if (fd < 0) return 0;
  // The exclusive mode outlives this descriptor on a terminal that stays open elsewhere (the
  // master of a pseudo-terminal); drop it so the port can be opened again.
  ioctl(fd, TIOCNXCL);
  const int error = close(fd) == 0 ? 0 : errno;
  m_path.clear();
  return error == EINTR ? 0 : error;
}

int CSerialLine::SetLine(int baudRate, SerialParity parity) {
  if (m_fd < 0) return EBADF;
  const int parityCode = parity == SerialParity::Even ? 1 : parity == SerialParity::Odd ? 2 : 0;
  return serial_settings::Apply(m_fd, baudRate, parityCode);
}

int CSerialLine::GetBaudRate(int& baudRate) const {
  baudRate = 0;
  if (m_fd < 0) return EBADF;
  return serial_settings::ReadBaudRate(m_fd, baudRate);
}

int CSerialLine::ModemControl(unsigned long request, int bits) {
  if (m_fd < 0) return EBADF;
  return ioctl(m_fd, request, &bits) == 0 ? 0 : NotSupportedIfMissing(errno);
}

int CSerialLine::SetDtr(bool on) { return ModemControl(on ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }

int CSerialLine::SetRts(bool on) { return ModemControl(on ? TIOCMBIS : TIOCMBIC, TIOCM_RTS); }

int CSerialLine::GetModemLines(ModemLines& lines) const {
  lines = {};
  if (m_fd < 0) return EBADF;
  int bits = 0;
  if (ioctl(m_fd, TIOCMGET, &bits) != 0) return NotSupportedIfMissing(errno);
  lines.dsr = bits & TIOCM_DSR;
  lines.cts = bits & TIOCM_CTS;
  lines.dcd = bits & TIOCM_CAR;
  lines.ri = bits & TIOCM_RNG;
  return 0;
}

int CSerialLine::SetBreak(bool on) {
  if (m_fd < 0) return EBADF;
  return ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : NotSupportedIfMissing(errno);
}

int CSerialLine::SendBreak() {
  if (m_fd < 0) return EBADF;
  return tcsendbreak(m_fd, 0) == 0 ? 0 : NotSupportedIfMissing(errno);
}

int CSerialLine::Purge() {
  if (m_fd < 0) return EBADF;
  return tcflush(m_fd, TCIOFLUSH) == 0 ? 0 : errno;
}

int CSerialLine::Read(void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (m_fd < 0) return EBADF;
  for (;;) {
    const ssize_t n = read(m_fd, buffer, size);
    if (n > 0 || size == 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (n == 0) return EIO;  // hang-up (see the VMIN setting)
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : errno;
  }
}

int CSerialLine::Write(const void* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (m_fd < 0) return EBADF;
  if (size == 0) return 0;
  for (;;) {
    const ssize_t n = write(m_fd, data, size);
    if (n >= 0) {
      written = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : errno;
  }
}

int CSerialLine::WriteAll(const void* data, std::size_t size, std::size_t& written, int timeoutMs,
                          const std::function<bool()>& stopRequested, const std::function<bool()>& onReadable) {
  written = 0;
  const auto* bytes = static_cast<const char*>(data);
  // The time for room starts again whenever the line takes bytes: a full line that drains slowly
  // is no failure, only one that takes nothing for timeoutMs.
  CWaitDeadline deadline(timeoutMs);
  while (written < size) {
    std::size_t n = 0;
    if (const int error = Write(bytes + written, size - written, n); error != 0) return error;
    written += n;
    if (written == size) break;
    if (n > 0) deadline = CWaitDeadline(timeoutMs);
    int left = -1;
    if (!deadline.Left(left)) return ETIMEDOUT;
    int error = 0;
    bool readable = false;
    const WaitResult seen = onReadable ? WaitForRoomOrInput(m_fd, m_wakeup, left, error, readable)
                                       : WaitWritable(left, error);
    switch (seen) {
      case WaitResult::Ready:
        if (readable && !onReadable()) return EIO;
        break;
      case WaitResult::Woken:
        if (!stopRequested || stopRequested()) return ECANCELED;
        break;
      case WaitResult::TimedOut: return ETIMEDOUT;
      case WaitResult::Error: return error;
    }
  }
  return 0;
}

int CSerialLine::GetOutputQueue(std::size_t& count) const {
  count = 0;
  if (m_fd < 0) return EBADF;
  int queued = 0;
  if (ioctl(m_fd, TIOCOUTQ, &queued) != 0) return NotSupportedIfMissing(errno);
  count = queued > 0 ? static_cast<std::size_t>(queued) : 0;
  return 0;
}

WaitResult CSerialLine::WaitReadable(int timeoutMs, int& error) {
  return WaitForDescriptor(m_fd, false, m_wakeup, timeoutMs, error);
}

WaitResult CSerialLine::WaitWritable(int timeoutMs, int& error) {
  return WaitForDescriptor(m_fd, true, m_wakeup, timeoutMs, error);
}
