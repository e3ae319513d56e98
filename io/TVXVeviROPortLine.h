#pragma once
// The serial line under the two serial devices: a device path opened exclusively and without
// blocking, its line settings (any baud rate, parity, DTR and RTS), the modem lines, break and
// purge, and a wait for input, room to write or a wake-up from another thread.
//
// A path that is not a terminal (a named pipe given by hand) opens as well: the line settings
// are then simply not applicable and count as applied.

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/types.h>

class CTVXVeviROPortLine {
 public:
  // What a wait saw; several may hold at once.
  enum : unsigned {
    WAIT_READABLE = 1,
    WAIT_WRITABLE = 2,
    WAIT_HANGUP = 4,   // the other side is gone (adapter unplugged, pseudo-terminal master closed)
    WAIT_WOKEN = 8,    // Wake was called
    WAIT_FAILED = 16,  // the wait itself failed
  };

  CTVXVeviROPortLine();
  ~CTVXVeviROPortLine();
  CTVXVeviROPortLine(const CTVXVeviROPortLine&) = delete;
  CTVXVeviROPortLine& operator=(const CTVXVeviROPortLine&) = delete;

  // Opens the path for reading and writing, exclusively (no second open of the same terminal
  // succeeds while this one holds it). Answers 0 or the system error.
  int Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // Releases the line (exclusivity first). Answers 0 or the system error of the close; the
  // descriptor is gone either way.
  int Close();

  // 8 data bits, one stop bit, no flow control, raw; parity 'E' even, 'O' odd, else none; DTR and
  // RTS raised or dropped. Answers 0 or the system error.
  int Apply(int baud, char parity, bool dtr, bool rts);
  // The rate the line runs at, 0 when it cannot be read.
  int GetBaudRate() const;
  // Sets only the rate. Answers 0 or the system error.
  int SetBaudRate(int baud);
  // Discards what waits in both directions. Answers 0 or the system error.
  int Purge();
  int SetBreak(bool on);
  int SetDtr(bool on);
  int SetRts(bool on);
  // A modem status line: 1 on, 0 off, -1 when the line cannot tell (a pseudo-terminal has no
  // modem lines); errno then holds the reason.
  enum class ModemLine { Dsr, Cts, Cd };
  int GetModemLine(ModemLine line) const;

  // Waits for what is asked (input, room to write) or a wake-up, at most timeoutMs (-1: no
  // limit). With no line open it waits for a wake-up only.
  unsigned Wait(bool forRead, bool forWrite, int timeoutMs);
  // Makes the current or the next Wait return with WAIT_WOKEN. Safe from any thread.
  void Wake();

  // Non-blocking transfers: the byte count, 0 when nothing could be moved now (or the other side
  // ended), -1 with errno on failure.
  ssize_t Read(void* buffer, std::size_t size);
  ssize_t Write(const void* bytes, std::size_t count);

 private:
  // Read by the device thread's waits while the owner opens or closes the line.
  std::atomic<int> m_fd{-1};
  int m_wakeFd = -1;
  bool m_bTerminal = false;
};
