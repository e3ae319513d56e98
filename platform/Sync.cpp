/*
 * Builds a re-entrant timed mutex and settable events from standard mutexes and condition
 * variables. The internal mutexes are held just long enough to change state, so a thread that owns
 * a CMutex does not keep m_mutex locked. A wait on one event sleeps on that event's own condition,
 * while a wait on several registers one EventWaiter with each event and sleeps on that. Lock order
 * is event first, then waiter: SetEvent takes both in that order, and WaitForMultipleEvents holds
 * one at a time.
 */
#include "platform/Sync.h"

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// No limit becomes the latest possible time point, which the waits test for so that they can wait
// without a deadline.
Clock::time_point DeadlineAfter(int timeoutMs) {
  return timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
}
}  // namespace

// One multi-event wait: every watched event flags it when set.
struct EventWaiter {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

bool CMutex::TryLockFor(int timeoutMs) {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  if (m_owner == self) {
    ++m_depth;
    return true;
  }
  // A default thread id equals no running thread's id, so it can stand for free.
  const auto isFree = [&] { return m_owner == std::thread::id(); };
  if (timeoutMs < 0) {
    m_released.wait(lock, isFree);
  } else if (!m_released.wait_until(lock, DeadlineAfter(timeoutMs), isFree)) {
    return false;
  }
  m_owner = self;
  m_depth = 1;
  return true;
}

void CMutex::Unlock() {
  {
    std::lock_guard lock(m_mutex);
    if (m_owner != std::this_thread::get_id() || m_depth == 0) return;  // not held by this thread
    if (--m_depth > 0) return;
    m_owner = std::thread::id();
  }
  m_released.notify_one();
}

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

void CEvent::SetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = true;
  for (EventWaiter* waiter : m_waiters) {
    // The waiter lives on the stack of WaitForMultipleEvents, which unregisters it under m_mutex
    // before returning; holding m_mutex here keeps it alive.
    std::lock_guard waiterLock(waiter->mutex);
    waiter->signalled = true;
    waiter->changed.notify_all();
  }
  m_changed.notify_all();
}

void CEvent::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

bool CEvent::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

bool CEvent::TryConsume() {
  if (!m_set) return false;
  if (!m_manualReset) m_set = false;
  return true;
}

bool CEvent::Wait(int timeoutMs) {
  const auto deadline = DeadlineAfter(timeoutMs);
  std::unique_lock lock(m_mutex);
  // Looks again after each wake-up, since another waiter may already have consumed an auto-reset
  // event.
  while (!m_set) {
    if (deadline == Clock::time_point::max()) {
      m_changed.wait(lock);
    } else if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !m_set) {
      return false;
    }
  }
  return TryConsume();
}

int WaitForMultipleEvents(std::span<CEvent* const> events, int timeoutMs) {
  const auto deadline = DeadlineAfter(timeoutMs);
  EventWaiter waiter;
  // Watch every event before looking at them, so a SetEvent after the look still wakes us.
  for (CEvent* event : events) {
    std::lock_guard lock(event->m_mutex);
    event->m_waiters.push_back(&waiter);
  }
  int answer = WAIT_TIMEOUT;
  for (;;) {
    {
      std::lock_guard lock(waiter.mutex);
      // Must come before the look: a SetEvent after this line leaves the flag true, and the wait
      // below then ends at once.
      waiter.signalled = false;
    }
    for (std::size_t i = 0; i < events.size() && answer == WAIT_TIMEOUT; ++i) {
      std::lock_guard lock(events[i]->m_mutex);
      if (events[i]->TryConsume()) answer = static_cast<int>(i);
    }
    if (answer != WAIT_TIMEOUT) break;
    std::unique_lock lock(waiter.mutex);
    if (deadline == Clock::time_point::max()) {
      waiter.changed.wait(lock, [&] { return waiter.signalled; });
    } else if (!waiter.changed.wait_until(lock, deadline, [&] { return waiter.signalled; })) {
      break;
    }
  }
  for (CEvent* event : events) {
    std::lock_guard lock(event->m_mutex);
    // Removes every entry for this waiter, so an event listed twice is left clean by its first
    // turn.
    std::erase(event->m_waiters, &waiter);
  }
  return answer;
}
