#pragma once
// Waiting for a descriptor with a way out: a thread blocked in WaitForDescriptor returns at once
// when another thread calls CWakeup::Signal. Serial lines and sockets use it so a device thread
// can be stopped without closing the descriptor under it.

#include <chrono>
#include <cstddef>

enum class WaitResult {
  Ready,     // the descriptor is readable or writable as asked (or has an error to collect)
  Woken,     // CWakeup::Signal was called; the signal is used up
  TimedOut,
  Error,     // the wait itself failed, or the descriptor hung up or is not open
};

class CWakeup {
 public:
  CWakeup();  // an eventfd; Fd() is -1 when the system refused one
  ~CWakeup();
  CWakeup(const CWakeup&) = delete;
  CWakeup& operator=(const CWakeup&) = delete;

  int Fd() const { return m_fd; }
  // Safe from any thread and from a signal handler. Stays pending until a wait reports it.
  void Signal();
  // Takes a pending signal; answers whether there was one.
  bool Consume();

 private:
  int m_fd;
};

// Waits until fd is readable (forWrite false) or writable, the wake-up is signalled, or timeoutMs
// passed (-1: no limit). A signal pending before the call makes it return Woken at once.
// Hang-up on a readable wait answers Ready when data is still there, else Error with error set to
// EIO; error is set to the errno value whenever Error is answered.
WaitResult WaitForDescriptor(int fd, bool forWrite, CWakeup& wakeup, int timeoutMs, int& error);
// The same without a wake-up (never Woken): for a thread that must not take a wake-up meant for
// the descriptor's owner thread.
WaitResult WaitForDescriptor(int fd, bool forWrite, int timeoutMs, int& error);
// Waits until fd has room to write or input to read, the wake-up is signalled, or timeoutMs passed:
// for a writer that must go on reading while it waits for room. readable says the input came
// (room may have come with it); Ready without it is room. Hang-up and errors as above.
WaitResult WaitForRoomOrInput(int fd, CWakeup& wakeup, int timeoutMs, int& error, bool& readable);
// Waits for the wake-up alone: Woken or TimedOut (Error when the system gave no eventfd and the
// wait would never end).
WaitResult WaitForWakeup(CWakeup& wakeup, int timeoutMs);

// The time left of a wait of timeoutMs (-1: no limit) that started when this was made, for a
// loop that waits several times within one limit.
class CWaitDeadline {
 public:
  explicit CWaitDeadline(int timeoutMs);
  // False once the time is up; else left is the milliseconds still to wait (-1: no limit).
  bool Left(int& left) const;

 private:
  bool m_bLimited;
  std::chrono::steady_clock::time_point m_end;
};
