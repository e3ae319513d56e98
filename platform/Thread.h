#pragma once
// Worker threads with a best-effort priority hint.

#include <functional>
#include <thread>

#include "platform/Types.h"

// Scheduling hint for a new thread. Raising a thread above Normal needs a privilege most users
// lack; the thread then simply runs at Normal.
enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// The calling thread's id as the kernel numbers it; never 0.
DWORD GetCurrentThreadId();

// Owns one thread. The destructor joins it, so a CThread must not outlive what its body uses.
class CThread {
 public:
  CThread() = default;
  explicit CThread(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
  ~CThread();
  CThread(CThread&& other) noexcept;
  CThread& operator=(CThread&& other) noexcept;  // joins the thread it held before
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts body on a new thread. Answers false, starting nothing, while a thread is still held
  // (Join it first) or when the system refuses a new thread. An exception leaving body is
  // reported on standard error and ends only that thread.
  bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
  // Waits for the thread to end; does nothing when none is held or when called on the thread itself
  // (which then stays joinable for its owner).
  void Join();
  bool Joinable() const { return m_thread.joinable(); }
  // The running thread's id (as GetCurrentThreadId answers on it), known once Start returned;
  // 0 when no thread was started.
  DWORD GetThreadId() const { return m_threadId; }

 private:
  std::thread m_thread;
  DWORD m_threadId = 0;
};

// Applies a priority hint to the calling thread; answers false when the system refused it.
bool SetCurrentThreadPriority(ThreadPriority priority);
