#pragma once
// The library's lock interface, its two lock kinds and the scoped guard through which every lock
// of the library is taken, so that an exception never leaves a lock held.

#include <stdexcept>

#include "platform/Sync.h"

// Abstract lock interface.
class CTVXLockableObject {
 public:
  CTVXLockableObject() = default;
  CTVXLockableObject(const CTVXLockableObject&) = delete;
  CTVXLockableObject& operator=(const CTVXLockableObject&) = delete;
  virtual ~CTVXLockableObject() = default;

  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Over a critical section: recursive, the owning thread may lock it again.
class CTVXCriticalSection : public CTVXLockableObject {
 public:
  void Lock() override;
  void Unlock() override;
  bool TryLock();

 private:
  CCriticalSection m_cs;
};

// Over an unnamed mutex; Lock waits without a time limit.
class CTVXMutex : public CTVXLockableObject {
 public:
  void Lock() override;
  void Unlock() override;
  bool TryLock();

 private:
  CMutex m_mtx;
};

// The only exception the I/O library throws: a lock that could not be taken.
class CTVXLockException : public std::runtime_error {
 public:
  CTVXLockException() : std::runtime_error("Critical Section Allocation or Lock Failure (CTVXLock)") {}
};

// Scoped guard over any lockable object (which may be null: the guard then does nothing).
// Built with lockNow false it holds nothing until Lock; loops use that to take and release a lock
// many times. The destructor releases the lock when it is held.
class CTVXLock {
 public:
  explicit CTVXLock(CTVXLockableObject* lockable, bool lockNow = true);
  explicit CTVXLock(CTVXLockableObject& lockable, bool lockNow = true) : CTVXLock(&lockable, lockNow) {}
  CTVXLock(const CTVXLock&) = delete;
  CTVXLock& operator=(const CTVXLock&) = delete;
  virtual ~CTVXLock();

  // Takes the lock (later, or again after Unlock). Does nothing while the guard already holds it,
  // so a recursive lock is never taken twice by one guard that releases it once.
  void Lock();
  // Early release inside the guarded scope; does nothing when the guard does not hold the lock.
  void Unlock();
  bool IsHeld() const { return m_bHeld; }

 private:
  bool m_bLockNow;
  bool m_bHeld = false;
  CTVXLockableObject* m_pLockable;
};
