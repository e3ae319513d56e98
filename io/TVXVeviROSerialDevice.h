#pragma once
// The serial device: a serial line (a UART, a USB adapter, a pseudo-terminal) named by its device
// path, with everything about the line in one place: its settings (read, checked and applied
// before they are kept), opening it with them (the reason a path would not open is kept for the
// one who asked), closing it, the line operations callers reach from the GUI thread, the queue of
// blocks waiting to be written, writes bounded by the time the line's rate needs, the hang-up that
// ends a line, and the framers its input goes through.
//
// The serial port device and the polled serial port device are this device with a thread of
// their own (ThreadLoop): one waits on the line, the other polls it. They count the same failures
// under their own numbers, so each passes its numbers in.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROStreamProcSet.h"
#include "platform/SerialLine.h"

// The failure numbers of one serial device. A 0 is a failure that device does not count.
struct SSerialLineFailures {
  CTVXErrorText* pErrors;
  int nOpen;        // the path would not open
  int nSetup;       // the line refused the settings or the purge as it opened
  int nClose;       // releasing the line failed
  int nHangUp;      // the line hung up or failed under a read
  int nBadParser;   // bytes arrived while the parser index names no stream processor
  int nBreak;
  int nRts;
  int nDtr;
  int nDsr;
  int nCts;
  int nRlsd;
  int nGetBaudRate;
  int nSetBaudRate;
  int nSetBaudRateClosed;  // SetBaudRate found no open line
};

// The six fields of a serial port's settings text, read by position: port, baud rate, parity,
// parser type, DTR, RTS (for example "/dev/ttyUSB0,115200,N,KIVO,0,0"). The port is a device
// path; the baud rate is the rate itself.
struct SSerialPortSettings {
  std::string strPortName;
  int nBaudRate = 0;
  char cParity = 'N';     // first character of the third field: 'E' even, 'O' odd, else none
  int nParserIndex = -1;  // -1: the parser type names no stream processor
  bool bDtr = false;
  bool bRts = false;
};

// Why the last attempt to open a serial device's path failed, for the one who asked for the port:
// the system error of that attempt (EACCES: not allowed; ENOENT: no such path; ENOTTY: not a
// terminal; EBUSY: held by another program...), 0 when it opened or was never tried. Kept by path
// for every serial device's Open, from any thread.
int GetSerialOpenError(const std::string& strPath);

class CTVXVeviROSerialDevice : public CTVXVeviRODevice {
 public:
  // The derived device has ended its thread; releases the line.
  ~CTVXVeviROSerialDevice() override;

  int GetSettings(char* pBuffer, unsigned nSize) override;
  // Opens the line with the device's settings (rate, parity, DTR, RTS), both directions purged;
  // acts only from VEVIRO_CLOSED or VEVIRO_CONFIGURED, and closes an open port first. An open
  // line gets its thread (again, after a Close), which is woken to start on it.
  int Open() override;
  // Stops and joins the thread, then releases the line and drops the writes still queued.
  void Close() override;

  // Line operations, under the state lock so that they never race the thread's Open, which puts
  // the same settings on the line; each does nothing on the line while the port is not open.
  // Purge: false when both directions were discarded, true when there is no port or it failed.
  bool Purge();
  void SetBreak(bool bOn);
  void SetRts(bool bOn);
  void SetDtr(bool bOn);
  bool IsDsrOn();
  bool IsCtsOn();
  bool IsRlsdOn();
  int GetBaudRate();
  // Changes the rate of the open line and keeps it as the device's rate (write time-outs and
  // GetSettings follow it); false, nothing changed, when the line refuses it or is not open.
  bool SetBaudRate(int nRate);

  // The path Open opened ("NONE" before the first Open).
  std::string GetPortPath();

  // The bytes queued for the thread and those the driver still holds, at the line's rate.
  SVeviROWriteBacklog GetWriteBacklog() override;

 protected:
  CTVXVeviROSerialDevice(const SSerialLineFailures& failures, std::vector<CTVXVeviROCodecParameter> parameters);

  // Asks the device thread to look at its control state and wakes it from any wait on the line.
  void SignalControl();
  void ReportError(int nNumber);
  void ReportError(int nNumber, int nSystemError);

  // Under the state lock. Reads a settings text; false, with nothing changed, when it is refused:
  // a wrong field count, a parser type that names no stream processor, or a baud rate that is no
  // positive number.
  bool ReadSettings(const char* pszSettings, SSerialPortSettings& settings);
  // Puts settings on the open line; on failure the line goes back to the device's own settings
  // and the error is answered (0 when they were applied).
  int ApplyToLine(const SSerialPortSettings& settings);
  // Makes accepted settings the device's own.
  void StoreSettings(const SSerialPortSettings& settings, const char* pszSettings);

  // Writes are taken while the port is open, its line has not failed and no write has failed.
  bool IsWritable();
  // Queues a block whole for the thread, in packets of at most 2048 bytes that leave back to
  // back, and answers VEVIRO_OK; VEVIRO_ERROR, with nothing queued and 0 written, when writes are
  // not taken.
  int QueueBlock(const char* pBytes, int nLength, int* pnWritten);
  // On the thread: a queued packet of nCount bytes has left the queue (written or dropped).
  void Dequeued(std::size_t nCount);
  // On the thread: writes everything. A full line is normal (a receiver at 9600 baud takes about
  // 1 KB a second): the write waits for room as long as the line keeps taking bytes, and fails
  // only on an error of the line or when it took nothing for twice the time its driver's buffer
  // needs on the wire at the device's rate plus nAllowanceMs for a stalled adapter. Only a stop
  // cuts it short. With onReadable, what the receiver answers meanwhile is read at once (see
  // CSerialLine::WriteAll). Answers 0 or the system error (ETIMEDOUT when the line took nothing).
  int WriteToLine(const char* pBytes, std::size_t nCount, int nAllowanceMs,
                  const std::function<bool()>& onReadable = nullptr);
  // On the thread: a write failed. What is queued behind it goes nowhere either: it is dropped,
  // the failure counted under nFailure, and writes are refused from now on, so callers learn of it.
  void WriteFailed(int nFailure, int nError);
  // On the thread: reads what has arrived into pTo, at most nMax bytes, and answers the count. A
  // read that brings nothing from a line that failed (the read's own error, or nWaitError from the
  // wait on the line) means the line is gone until it is reopened: counted once, and the thread
  // stops watching it.
  std::size_t ReadFromLine(char* pTo, std::size_t nMax, int nWaitError);
  // On the thread: hands the first nCount bytes of m_abReceive to the framer the settings chose.
  void DeliverReceived(std::size_t nCount, bool bSkipByteRaw);

  std::atomic<bool> m_bControl{false};
  std::atomic<bool> m_bOpen{false};
  std::atomic<bool> m_bStop{false};
  // The line hung up or failed to read: the thread stops watching it until it is reopened.
  std::atomic<bool> m_bLineFailed{false};
  // Under the write lock.
  std::deque<CTVXVeviROPacket> m_lstWriteQueue;
  // The bytes of the packets queued and not yet written or dropped.
  std::atomic<std::size_t> m_nQueuedBytes{0};
  char m_abReceive[VEVIRO_PACKET_SIZE];
  CSerialLine m_line;

 private:
  bool IsModemLineOn(bool ModemLines::*pLine, int nFailure);
  // Puts rate, parity, DTR and RTS on the open line; answers 0 or the system error.
  int ApplyLineSettings(int nBaudRate, char cParity, bool bDtr, bool bRts);
  // Under the state lock: opens the port path with the device's settings; VEVIRO_OPEN or
  // VEVIRO_ERROR.
  int OpenLine();

  std::string m_strPortName;
  int m_nBaudRate = 0;
  char m_cParity = 'N';
  bool m_bRts = false;
  bool m_bDtr = false;
  std::string m_strPortPath = "NONE";
  CTVXVeviROStreamProcSet m_procs;
  SSerialLineFailures m_failures;
};
