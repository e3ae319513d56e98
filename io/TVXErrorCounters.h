#pragma once
// The library's numbered internal-failure counters and the last-error texts of its reporters.
// Nothing shows or returns them to the user: they count, for whoever inspects a running process.

#include <array>
#include <atomic>
#include <string>

#include "io/TVXLock.h"

inline constexpr int VEVIRO_ERROR_COUNTERS = 200;

// Counter number n counts the occurrences of internal failure n; process-wide, any thread.
extern std::array<std::atomic<int>, VEVIRO_ERROR_COUNTERS> g_anErrorCounts;

// Sets every counter to zero (the I/O core and every device do so when they are constructed).
void ResetErrorCounters();
// Counts failure number; numbers outside 0..199 are ignored.
void CountError(int number);
// The count of failure number, 0 for a number outside 0..199.
int GetErrorCount(int number);

// "(%d) : %s\r\n" with the number and the system's text for the error code (at most 400
// characters of it).
std::string FormatErrorReport(int number, int systemError);

// One reporter's last-error text: ReportError overwrites it with the report of the calling
// thread's last system error and counts the number.
class CTVXErrorText {
 public:
  static constexpr std::size_t MAX_CHARACTERS = 240;

  // Reads errno of the calling thread.
  void ReportError(int number);
  void ReportError(int number, int systemError);
  std::string GetText() const;

 private:
  mutable CTVXCriticalSection m_lock;
  std::string m_strText;
};

// The five reporters of the library.
extern CTVXErrorText g_errVeviRO;          // the I/O core and delivery
extern CTVXErrorText g_errCOMPort;         // the serial port device
extern CTVXErrorText g_errPollingPort;     // the polling serial port device
extern CTVXErrorText g_errEthernet;        // the Ethernet device
extern CTVXErrorText g_errDatagramSocket;  // the datagram socket
