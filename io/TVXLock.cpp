/*
 * Forwards both lock kinds to the platform objects, while the guard records in m_bHeld whether it
 * owes a release.
 */
#include "io/TVXLock.h"

void CTVXCriticalSection::Lock() { m_cs.Lock(); }
void CTVXCriticalSection::Unlock() { m_cs.Unlock(); }
bool CTVXCriticalSection::TryLock() { return m_cs.TryLock(); }

void CTVXMutex::Lock() { m_mtx.Lock(); }
void CTVXMutex::Unlock() { m_mtx.Unlock(); }
bool CTVXMutex::TryLock() { return m_mtx.TryLock(); }

CTVXLock::CTVXLock(CTVXLockableObject* lockable, bool lockNow) : m_bLockNow(lockNow), m_pLockable(lockable) {
  if (m_pLockable && m_bLockNow) Lock();
}

CTVXLock::~CTVXLock() {
  // m_bHeld becomes true only after a non-null lock was taken, so no null check is needed.
  if (m_bHeld) m_pLockable->Unlock();
}

void CTVXLock::Lock() {
  if (!m_pLockable || m_bHeld) return;
  try {
    m_pLockable->Lock();
  } catch (...) {
    // m_bHeld is still false, so a guard that failed to lock does not unlock.
    throw CTVXLockException();
  }
  m_bHeld = true;
}

void CTVXLock::Unlock() {
  if (!m_pLockable || !m_bHeld) return;
  m_pLockable->Unlock();
  m_bHeld = false;
}
