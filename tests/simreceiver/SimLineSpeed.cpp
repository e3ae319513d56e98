/*
 * Reads the rate of a pseudo-terminal line and switches it to raw 8-bit mode, each through a
 * termios2 ioctl on the master descriptor.
 */
#include "SimLineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int SimReadLineBaud(int nMasterFd) {
  struct termios2 tio {};
  if (::ioctl(nMasterFd, TCGETS2, &tio) != 0) return 0;
  return static_cast<int>(tio.c_ospeed);
}

bool SimMakeLineRaw(int nMasterFd) {
  struct termios2 tio {};
  if (::ioctl(nMasterFd, TCGETS2, &tio) != 0) return false;
  // The flags are cleared in the settings just read, so the line rate stays as it was.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  tio.c_cflag |= CS8;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return ::ioctl(nMasterFd, TCSETS2, &tio) == 0;
}
