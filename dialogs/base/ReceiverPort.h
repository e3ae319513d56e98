#pragma once
// The receiver's serial port as the port dialog last opened it, which the firmware loaders and the
// profile dialogs move to other baud rates and reopen: its name, parity and baud, the one builder
// of its settings text, and the one road by which its baud changes.

#include <QString>

#include <array>
#include <string>

// The baud rates the port dialogs and the firmware loader offer, in list order.
inline constexpr std::array<int, 8> g_anBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The serial port last opened by the port dialog: its name, parity letter and baud (-1 before the
// first open).
extern QString g_strComPort;
extern QString g_strComParity;
extern int g_nComBaud;

// The device settings text of that port at a baud: its name and parity letter (none when it has
// none), the bracketed protocol's framer, DTR and RTS off. Empty for a name no settings text can
// carry.
std::string ReceiverPortSettings(int baud);

// Moves the PC's receiver port to another baud rate, as a "[PORT]" line of a profile or a firmware
// load moves the receiver's: that port at the new rate, reconfigured in place, and g_nComBaud with
// it. True when it runs at the rate, or when no serial port is open (over the network alone there
// is no line whose rate could follow; g_nComBaud takes the rate all the same).
bool ReopenReceiverPortAtBaud(int baud);
