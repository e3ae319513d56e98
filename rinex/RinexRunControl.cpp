/*
 * Lets one thread hold or end work running on another through a cancel flag and a pause count,
 * both changed under one mutex so a waiter cannot miss the notify that follows.
 */
#include "rinex/RinexRunControl.h"

void CRinexRunControl::Reset() {
  std::lock_guard lock(m_mutex);
  m_bCancel.store(false, std::memory_order_release);
  m_nPauseCount = 0;
}

void CRinexRunControl::Cancel() {
  {
    std::lock_guard lock(m_mutex);
    m_bCancel.store(true, std::memory_order_release);
  }
  m_cv.notify_all();
}

void CRinexRunControl::Pause() {
  std::lock_guard lock(m_mutex);
  ++m_nPauseCount;
}

void CRinexRunControl::Resume() {
  {
    std::lock_guard lock(m_mutex);
    // An unmatched Resume leaves the count at 0, so the next Pause still holds.
    if (m_nPauseCount > 0) --m_nPauseCount;
  }
  m_cv.notify_all();
}

bool CRinexRunControl::IsPaused() const {
  std::lock_guard lock(m_mutex);
  return m_nPauseCount > 0;
}

bool CRinexRunControl::WaitWhilePausedAndCheckCancel() {
  if (IsCancelled()) return true;
  // Unpaused polls return here without taking the mutex.
  if (m_nPauseCount.load(std::memory_order_acquire) == 0) return false;
  {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_nPauseCount == 0 || IsCancelled(); });
  }
  return IsCancelled();
}
