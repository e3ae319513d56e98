/*
 * Checks the locks and events of the platform layer, using CThread for the cases that need a
 * second thread. Lock tests look at ownership from another thread, because the holder itself may
 * enter again. Event tests tell auto-reset events, which one successful wait consumes, from
 * manual-reset ones, which stay set until ResetEvent. Where no Join is called, the checks after a
 * scope rely on the CThread destructor having waited for its thread.
 */
#include "platform/Sync.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>

#include "platform/Thread.h"
#include "platform/Time.h"
#include "tests/common/EventWait.h"

namespace {

TEST(Sync, CriticalSectionAndMutexAreReentrantAndExclusive) {
  CCriticalSection section;
  CMutex mutex;
  section.Lock();
  EXPECT_TRUE(section.TryLock()) << "the holder may enter again";
  mutex.Lock();
  EXPECT_TRUE(mutex.TryLock());
  // Both start as true, so the false expected below must come from the other thread's attempts.
  bool otherGotSection = true, otherGotMutex = true;
  CThread([&] {
    otherGotSection = section.TryLock();
    otherGotMutex = mutex.TryLockFor(20);
  }).Join();
  EXPECT_FALSE(otherGotSection);
  EXPECT_FALSE(otherGotMutex);
  // One Unlock for each successful Lock or TryLock: after a single one the section would still be
  // held.
  section.Unlock();
  section.Unlock();
  mutex.Unlock();
  mutex.Unlock();
  CThread([&] {
    otherGotSection = section.TryLock();
    otherGotMutex = mutex.TryLockFor(20);
    // The thread that took a lock has to release it, so this happens before it ends.
    if (otherGotSection) section.Unlock();
    if (otherGotMutex) mutex.Unlock();
  }).Join();
  EXPECT_TRUE(otherGotSection);
  EXPECT_TRUE(otherGotMutex);
}

TEST(Sync, CriticalSectionKeepsACounterConsistent) {
  CCriticalSection section;
  int counter = 0;
  {
    std::array<CThread, 4> threads;
    for (auto& thread : threads) {
      thread.Start([&] {
        for (int i = 0; i < 10000; ++i) {
          std::lock_guard lock(section);
          ++counter;
        }
      });
    }
  }
  // 4 threads times 10000 steps; a lost update would leave the counter lower.
  EXPECT_EQ(counter, 40000);
}

TEST(Sync, AutoResetEventReleasesOneWaitManualResetStaysSet) {
  CEvent autoEvent;
  autoEvent.SetEvent();
  EXPECT_TRUE(autoEvent.IsSet());
  EXPECT_TRUE(autoEvent.Wait(0));
  EXPECT_FALSE(autoEvent.IsSet());
  EXPECT_FALSE(autoEvent.Wait(0));

  // Manual-reset and set from the start, so two waits in a row succeed.
  CEvent manual(true, true);
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.Wait(0));
}

TEST(Sync, EventWaitTimesOutAndWakesForASetFromAnotherThread) {
  CEvent event;
  const auto start = GetTickCount64();
  EXPECT_FALSE(event.Wait(30));
  // One millisecond less than the 30 waited, which leaves room for tick rounding.
  EXPECT_GE(GetTickCount64() - start, 29u);
  CThread setter([&] { event.SetEvent(); });
  // The setter may run before this wait begins; the event stays set until then, so the signal is
  // not lost.
  EXPECT_TRUE(event.Wait(kEventWaitMs));
}

TEST(Sync, WaitForMultipleEventsAnswersTheLowestSetIndexAndConsumesOnlyIt) {
  CEvent a, b, c(true);
  std::array<CEvent*, 3> events{&a, &b, &c};
  EXPECT_EQ(WaitForMultipleEvents(events, 0), WAIT_TIMEOUT);
  c.SetEvent();
  b.SetEvent();
  // c was set first, yet b at index 1 wins over c at index 2: the place in the array decides, not
  // the order of the sets.
  EXPECT_EQ(WaitForMultipleEvents(events, 0), 1);
  EXPECT_FALSE(b.IsSet()) << "the auto-reset event that won is consumed";
  EXPECT_TRUE(c.IsSet());
  EXPECT_EQ(WaitForMultipleEvents(events, 0), 2);
  EXPECT_EQ(WaitForMultipleEvents(events, 0), 2) << "a manual-reset event stays set";
  a.SetEvent();
  EXPECT_EQ(WaitForMultipleEvents(events, 0), 0);
  EXPECT_TRUE(c.IsSet());
}

TEST(Sync, WaitForMultipleEventsTimesOutAndWakesForALateSet) {
  CEvent a, b;
  std::array<CEvent*, 2> events{&a, &b};
  const auto start = GetTickCount64();
  EXPECT_EQ(WaitForMultipleEvents(events, 30), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 29u);
  CThread setter([&] { b.SetEvent(); });
  EXPECT_EQ(WaitForMultipleEvents(events, -1), 1);
  EXPECT_FALSE(b.IsSet());
}

TEST(Sync, EachAutoResetSetReleasesExactlyOneOfManyWaiters) {
  CEvent work, stop(true);
  std::atomic<int> released{0};
  {
    std::array<CThread, 3> waiters;
    for (auto& waiter : waiters) {
      waiter.Start([&] {
        // stop stands at index 0, so it wins over pending work, and an answer other than 1 ends
        // the waiter's loop.
        std::array<CEvent*, 2> events{&stop, &work};
        while (WaitForMultipleEvents(events, -1) == 1) ++released;
      });
    }
    for (int i = 0; i < 50; ++i) {
      work.SetEvent();
      // The next set only after one waiter took this one, so none is lost to coalescing.
      while (released < i + 1) std::this_thread::yield();
    }
    // stop is manual-reset, so this one set ends all three waiters; an auto-reset event would
    // release just one and leave the others waiting.
    stop.SetEvent();
  }
  EXPECT_EQ(released, 50);
}

}  // namespace
