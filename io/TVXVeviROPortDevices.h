#pragma once
// Plugs the serial port, polled serial port and Ethernet devices into the I/O core, which builds
// them by device type without knowing their classes. Call once at start-up, before the first
// port opens (the application and the tests that open ports do).
//
// Also the line rules and operations the two serial devices share; each device reports their
// failures to its own reporter under its own numbers.

#include <cstddef>
#include <string>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODevice.h"
#include "platform/SerialLine.h"
#include "platform/Window.h"

void RegisterVeviROPortDevices();

// Posted to every window that asked for it when a network link ends under its device: the TCP
// peer closed or reset the connection, the connection could not be made, or reading it failed.
// wParam the device handle, lParam the system error (0 when none is known).
inline constexpr UINT WM_TVX_LINK_LOST = WM_USER + 109;
void AddLinkLossWindow(HWND hWnd);
void RemoveLinkLossWindow(HWND hWnd);
// Tells those windows; any thread.
void NotifyLinkLost(int nDevice, int nError);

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

// Opens strPath with the device's settings and both directions purged. Answers VEVIRO_OPEN, or
// VEVIRO_ERROR once nOpenFailure (the path would not open) or nSetupFailure (the line refused the
// settings or the purge) is reported with the system error.
int OpenSerialDeviceLine(CSerialLine& line, const std::string& strPath, int nBaudRate, char cParity, bool bDtr,
                         bool bRts, CTVXErrorText& errors, int nOpenFailure, int nSetupFailure);

// Why the last attempt to open a serial device's path failed, for the one who asked for the port:
// the system error of that attempt (EACCES: not allowed; ENOENT: no such path; ENOTTY: not a
// terminal; EBUSY: held by another program...), 0 when it opened or was never tried. Kept by path
// for every open through OpenSerialDeviceLine, from any thread.
int GetSerialOpenError(const std::string& strPath);

// Sets the break or a control line of an open line, reporting nFailure when the line refuses;
// a closed line is left alone.
enum class SerialControlLine { Break, Rts, Dtr };
void SetSerialControlLine(CSerialLine& line, SerialControlLine which, bool bOn, CTVXErrorText& errors, int nFailure);

// One modem status line of an open line: false on a closed line, or once nFailure is reported.
bool IsSerialModemLineOn(const CSerialLine& line, SerialModemLine which, CTVXErrorText& errors, int nFailure);

// The rate of an open line (0 on a closed one); a failed or zero read reports nFailure.
int ReadSerialBaudRate(const CSerialLine& line, CTVXErrorText& errors, int nFailure);

// Changes the rate alone, the parity stays. False on a closed line (reporting nClosedFailure
// with EBADF, unless it is 0) or once nFailure is reported.
bool SetSerialBaudRate(CSerialLine& line, int nRate, char cParity, CTVXErrorText& errors, int nFailure,
                       int nClosedFailure);
