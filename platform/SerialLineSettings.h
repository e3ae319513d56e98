#pragma once
// Line settings through the kernel's termios2 interface, which takes any baud rate. Kept apart
// from SerialLine.cpp because the kernel's termios header cannot share a file with the C library's.

namespace serial_settings {

// Raw 8-bit line, 1 stop bit, receiver on, modem-control lines ignored, no flow control, the
// given rate for both directions and parity 0 none, 1 even, 2 odd. Answers 0 or an errno value.
int Apply(int fd, int baudRate, int parity);

// The output rate the driver reports; answers 0 or an errno value.
int ReadBaudRate(int fd, int& baudRate);

}  // namespace serial_settings
