#include "platform/SerialLineSettings.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace serial_settings {

int Apply(int fd, int baudRate, int parity) {
  if (baudRate <= 0) return EINVAL;
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return errno;
  // Raw mode: no input or output processing, no echo, no signals, no line editing.
  line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  if (parity == 1) line.c_cflag |= PARENB;
  if (parity == 2) line.c_cflag |= PARENB | PARODD;
  line.c_ispeed = static_cast<speed_t>(baudRate);
  line.c_ospeed = static_cast<speed_t>(baudRate);
  // The descriptor is non-blocking; VMIN 1 makes "nothing yet" answer EAGAIN, so that a read of
  // 0 bytes means only one thing: the line hung up.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (ioctl(fd, TCSETS2, &line) != 0) return errno;
  return 0;
}

int ReadBaudRate(int fd, int& baudRate) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return errno;
  baudRate = static_cast<int>(line.c_ospeed);
  return 0;
}

}  // namespace serial_settings
