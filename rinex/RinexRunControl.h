#pragma once
// Requests from the GUI thread to a running conversion: pause (while the user answers a
// confirmation) and cancel. The conversion polls them at each progress step; nothing is ever
// suspended from outside.

#include <atomic>
#include <condition_variable>
#include <mutex>

class CRinexRunControl {
 public:
  // Clears both requests (a new run).
  void Reset();

  void Cancel();
  bool IsCancelled() const { return m_bCancel.load(std::memory_order_acquire); }

  // While paused, the conversion waits at its next check. Pause calls nest; each Resume undoes one.
  void Pause();
  void Resume();
  bool IsPaused() const;

  // Called by the conversion: waits while paused (a cancel ends the wait); answers whether the
  // run was cancelled.
  bool WaitWhilePausedAndCheckCancel();

 private:
  std::atomic<bool> m_bCancel{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::atomic<int> m_nPauseCount{0};  // changed under the mutex, read without it on the fast path
};
