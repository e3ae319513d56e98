#pragma once
// What the serial, polled serial and Ethernet devices share beyond the device interface: the
// serial settings text, the copy-out of the saved settings, and a long block cut into packets.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROStringParser.h"
#include "io/TVXVeviROPacket.h"

// The six fields of a serial port's settings text, read by position: port, baud rate, parity,
// parser type, DTR, RTS (for example "/dev/ttyUSB0,115200,N,KIVO,0,0"). The port is a device
// path; the baud rate is the rate itself.
struct SSerialPortSettings {
  std::string strPortName;
  int nBaudRate = 0;
  char cParity = 'N';   // first character of the third field: 'E' even, 'O' odd, else none
  int nParserIndex = -1;  // -1: the parser type names no stream processor
  bool bDtr = false;
  bool bRts = false;
};

// The leading decimal number of a settings field, 0 when it has none.
int LeadingNumber(const std::string& text);

// Reads the fields of a good parse (six of them).
SSerialPortSettings ReadSerialPortSettings(const std::vector<CTVXVeviRODataBlock>& fields);

// Copies the saved settings text with its terminating zero when it fits, answering status;
// otherwise stores an empty text (when there is room for one) and answers VEVIRO_ERROR.
int CopySettingsText(const std::string& saved, char* buffer, unsigned size, int status);

// Cuts a block of any length into raw packets of at most 2048 bytes, in order, stamped with the
// source handle, and appends them to a write queue (whose lock the caller holds).
void QueueRawPieces(std::deque<CTVXVeviROPacket>& queue, const char* bytes, std::size_t count, int source);
