/*
 * Starts, names and joins worker threads on Linux. Start launches a wrapper that first hands its
 * kernel thread id back through a promise, then applies the priority to itself and runs the body.
 * Start waits for that id, so GetThreadId is valid as soon as it returns. The owner later joins,
 * by Join, by the destructor or by assigning another thread.
 */
#include "platform/Thread.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <future>
#include <system_error>
#include <utility>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId() {
  // Asks the kernel once per thread and keeps the answer.
  thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
  // Threads of the ordinary time-sharing class differ only in their nice value; Linux applies it
  // per thread.
  int nice = 0;
  switch (priority) {
    case ThreadPriority::Lowest: nice = 10; break;
    case ThreadPriority::BelowNormal: nice = 5; break;
    case ThreadPriority::Normal: nice = 0; break;
    case ThreadPriority::AboveNormal: nice = -5; break;
    case ThreadPriority::Highest: nice = -10; break;
    case ThreadPriority::TimeCritical: nice = -15; break;
  }
  const id_t tid = static_cast<id_t>(GetCurrentThreadId());
  // -1 is also a valid nice value, so getpriority's answer can be told from a failure just by
  // errno, which has to be cleared first.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return false;
  if (current == nice) return true;
  return setpriority(PRIO_PROCESS, tid, nice) == 0;
}

CThread::CThread(std::function<void()> body, ThreadPriority priority) { Start(std::move(body), priority); }

CThread::~CThread() {
  // A thread that destroys its own CThread cannot join itself; it runs to its end unowned.
  if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();
  } else {
    Join();
  }
}

CThread::CThread(CThread&& other) noexcept
    : m_thread(std::move(other.m_thread)), m_threadId(std::exchange(other.m_threadId, 0)) {}

CThread& CThread::operator=(CThread&& other) noexcept {
  if (this != &other) {
    // Assigning to a std::thread that is still joinable ends the program, so the old thread is
    // joined first.
    Join();
    m_thread = std::move(other.m_thread);
    m_threadId = std::exchange(other.m_threadId, 0);
  }
  return *this;
}

bool CThread::Start(std::function<void()> body, ThreadPriority priority) {
  if (m_thread.joinable()) return false;
  std::promise<DWORD> started;
  std::future<DWORD> id = started.get_future();
  try {
    m_thread = std::thread([body = std::move(body), priority, started = std::move(started)]() mutable {
      // Comes before the body, because Start blocks until the id arrives.
      started.set_value(GetCurrentThreadId());
      // Best effort: an unprivileged process may not raise a thread's priority.
      SetCurrentThreadPriority(priority);
      // An exception that left the thread function would call std::terminate and take the whole
      // process down.
      try {
        body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvior: a thread ended with an exception: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "zelvior: a thread ended with an unknown exception\n");
      }
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "zelvior: could not start a thread: %s\n", e.what());
    m_threadId = 0;
    return false;
  }
  m_threadId = id.get();
  return true;
}

void CThread::Join() {
  // A thread joining itself would wait for its own end, so that case returns without doing
  // anything.
  if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
  m_thread.join();
  m_threadId = 0;
}
