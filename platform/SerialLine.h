#pragma once
// A serial line through termios: exclusive open, any baud rate, 8 data bits, 1 stop bit, parity
// none/even/odd, no flow control, DTR/RTS and the modem lines, break, purge, and non-blocking
// reads and writes with waits that another thread can cut short with Wake().
//
// Every operation answers 0 or an errno value (see SystemErrorText). What the device lacks (modem
// lines on a pseudo-terminal) answers ENOTSUP. Reads, writes and waits may run on different
// threads at once (a reader thread and a writer); Open and Close belong to one owner, with no
// other thread inside the object.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/Wakeup.h"

enum class SerialParity { None, Even, Odd };

struct ModemLines {
  bool dsr = false;
  bool cts = false;
  bool dcd = false;  // carrier detect (RLSD)
  bool ri = false;
};

class CSerialLine {
 public:
  CSerialLine() = default;
  ~CSerialLine() { Close(); }
  CSerialLine(const CSerialLine&) = delete;
  CSerialLine& operator=(const CSerialLine&) = delete;

  // Opens a terminal device for this process alone: EBUSY when another holds it, ENOTTY when the
  // path is no terminal, EALREADY when this line is open already.
  int Open(const std::string& path);
  // Whether a device opens for reading and writing at all (without waiting for a carrier and
  // without becoming the controlling terminal); it is closed again at once.
  static bool CanOpen(const std::string& path);
  // Releases the line (its exclusive mode first). Answers 0 or the error of the close; the line is
  // closed either way.
  int Close();
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& Path() const { return m_path; }

  // Raw 8-bit data, 1 stop bit, no flow control, at any rate the driver takes (non-standard ones
  // such as 250000 included). The driver may round the rate; GetBaudRate says what it uses.
  int SetLine(int baudRate, SerialParity parity = SerialParity::None);
  int GetBaudRate(int& baudRate) const;

  int SetDtr(bool on);
  int SetRts(bool on);
  int GetModemLines(ModemLines& lines) const;

  // Holds the line in the break state (on) or releases it.
  int SetBreak(bool on);
  // A break of about a quarter second.
  int SendBreak();
  // Discards what waits in the driver in both directions.
  int Purge();

  // Copies what has arrived (at most size bytes); got 0 when nothing has. Never blocks. EIO when
  // the line hung up (a USB adapter unplugged, the far end of a pseudo-terminal closed).
  int Read(void* buffer, std::size_t size, std::size_t& got);
  // Hands over what the driver takes now (possibly less than size, possibly 0). Never blocks.
  int Write(const void* data, std::size_t size, std::size_t& written);
  // Writes everything, waiting for room as long as the line keeps taking bytes: ETIMEDOUT when it
  // took none for timeoutMs, ECANCELED when Wake cut the wait short. written says how much went
  // out either way.
  // With stopRequested given, a wake-up cuts the write short only when stopRequested answers true;
  // otherwise the wait for room goes on (for a thread whose wake-ups also mean "more to do", kept
  // in the caller's own flags).
  // With onReadable given, input that arrives while the write waits for room is handed to it at
  // once (a receiver answering what it is sent must not find the way back full); it answers false
  // when the line failed under the read, which ends the write with EIO.
  int WriteAll(const void* data, std::size_t size, std::size_t& written, int timeoutMs,
               const std::function<bool()>& stopRequested = nullptr,
               const std::function<bool()>& onReadable = nullptr);
  // The bytes written that the driver still holds, not yet on the wire (0 where the driver keeps
  // no count, as a pseudo-terminal's).
  int GetOutputQueue(std::size_t& count) const;

  // Wait for data to read or room to write (-1: no limit). error is set when Error is answered.
  WaitResult WaitReadable(int timeoutMs, int& error);
  WaitResult WaitWritable(int timeoutMs, int& error);
  // Waits for a wake-up alone, open line or not: Woken or TimedOut. For a thread that has stopped
  // watching a failed line but must still hear that it is to end.
  WaitResult WaitWake(int timeoutMs) { return WaitForWakeup(m_wakeup, timeoutMs); }
  // Makes the current (or the next) wait return Woken at once. Safe from any thread.
  void Wake() { m_wakeup.Signal(); }

 private:
  int ModemControl(unsigned long request, int bits);

  // Read by a thread's waits while the owner asks IsOpen.
  std::atomic<int> m_fd{-1};
  std::string m_path;
  CWakeup m_wakeup;
};
