#pragma once
// Moves the PC's receiver port to another baud rate, as a "[PORT]" line of a profile moved the
// receiver's: the serial port last opened by the port dialog (g_strComPort, g_strComParity) at the
// new rate, reconfigured in place. True when it runs at it, or when no serial port is open (over
// the network alone there is no line whose rate could follow).
bool ReopenReceiverPortAtBaud(int baud);
