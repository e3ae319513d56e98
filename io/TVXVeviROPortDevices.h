#pragma once
// Plugs the serial port, polled serial port and Ethernet devices into the I/O core, which builds
// them by device type without knowing their classes. Call once at start-up, before the first
// port opens (the application and the tests that open ports do).
//
// Also the few line rules the two serial devices share.

#include <cstddef>

#include "platform/SerialLine.h"

void RegisterVeviROPortDevices();

// Puts an open line to a serial device's settings: the rate, parity ('E' even, 'O' odd, anything
// else none), DTR and RTS. A line without modem-control lines (a pseudo-terminal) keeps DTR and
// RTS to itself. Answers 0 or the system error.
int ApplySerialDeviceSettings(CSerialLine& line, int nBaudRate, char cParity, bool bDtr, bool bRts);
SerialParity SerialParityOf(char cParity);

// How long a serial device waits for nBytes to leave at nBaudRate (9600 when not known): twice
// their time on the wire plus nAllowanceMs for a stalled adapter.
int SerialWriteTimeoutMs(std::size_t nBytes, int nBaudRate, int nAllowanceMs);

// One modem status line of an open line; answers 0 or the system error (ENOTSUP on a line
// without modem lines).
enum class SerialModemLine { Dsr, Cts, Rlsd };
int ReadSerialModemLine(const CSerialLine& line, SerialModemLine which, bool& bOn);
