#pragma once
// Locks and events: the synchronisation objects the I/O library and the worker threads use.

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// A re-entrant lock: the thread that holds it may take it again; each Lock needs its Unlock.
class CCriticalSection {
 public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

  // For std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex m_mutex;
};

// An unnamed mutex. Like the operating-system mutex it stands for, it is re-entrant for the thread
// that holds it (code written against that mutex may take it twice); it adds a bounded wait.
class CMutex {
 public:
  void Lock() { TryLockFor(-1); }
  void Unlock();
  bool TryLock() { return TryLockFor(0); }
  // Waits at most timeoutMs (-1: no limit) for the mutex; answers true when it was taken.
  bool TryLockFor(int timeoutMs);

  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_released;
  std::thread::id m_owner;  // guarded by m_mutex; default id = free
  unsigned m_depth = 0;
};

// The answer of a wait that ran out of time.
inline constexpr int WAIT_TIMEOUT = -1;

struct EventWaiter;

// An event, manual-reset (stays set until ResetEvent) or auto-reset (a successful wait clears it,
// so exactly one waiter gets each SetEvent).
class CEvent {
 public:
  explicit CEvent(bool manualReset = false, bool initiallySet = false);
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  bool IsSet() const;
  // Waits until the event is set or timeoutMs passed (-1: no limit; 0: just test). Answers true
  // when signalled; an auto-reset event is cleared by it.
  bool Wait(int timeoutMs = -1);

 private:
  friend int WaitForMultipleEvents(std::span<CEvent* const> events, int timeoutMs);
  bool TryConsume();  // caller holds m_mutex

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<EventWaiter*> m_waiters;  // multi-event waits watching this event
  const bool m_manualReset;
  bool m_set;
};

// Waits until at least one of the events is set, or timeoutMs passed (-1: no limit). Answers the
// lowest index among the events set (clearing that one if it is auto-reset, and no other), or
// WAIT_TIMEOUT.
int WaitForMultipleEvents(std::span<CEvent* const> events, int timeoutMs);
