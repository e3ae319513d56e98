/*
 * Runs short bodies on CThread objects and checks what the holder can observe: thread ids, refusal
 * of a second start, an exception kept inside its thread, and a move to a new owner. Whatever a
 * body writes is read only after a join, made by Join or by the destructor.
 */
#include "platform/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(Thread, RunsTheBodyOnItsOwnThreadAndJoinsOnDestruction) {
  std::atomic<DWORD> bodyThread{0};
  DWORD reported = 0;
  {
    CThread thread([&] { bodyThread = GetCurrentThreadId(); }, ThreadPriority::AboveNormal);
    EXPECT_TRUE(thread.Joinable());
    reported = thread.GetThreadId();
    EXPECT_NE(reported, 0u);
  }
  // The end of the scope has joined the thread, so the body's write is complete here.
  EXPECT_EQ(bodyThread, reported);
  EXPECT_NE(bodyThread, GetCurrentThreadId());
}

TEST(Thread, StartRefusesWhileAThreadIsHeldAndWorksAgainAfterJoin) {
  CThread thread;
  EXPECT_FALSE(thread.Joinable());
  EXPECT_EQ(thread.GetThreadId(), 0u);
  std::atomic<int> runs{0};
  ASSERT_TRUE(thread.Start([&] { ++runs; }));
  EXPECT_FALSE(thread.Start([&] { ++runs; }));
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  ASSERT_TRUE(thread.Start([&] { ++runs; }, ThreadPriority::BelowNormal));
  thread.Join();
  // The refused body must not have run: the first and third starts give 2.
  EXPECT_EQ(runs, 2);
}

TEST(Thread, AnExceptionEndsOnlyItsThread) {
  CThread thread([] { throw std::runtime_error("worker failed"); });
  thread.Join();
  SUCCEED();
}

TEST(Thread, LoweringPriorityIsHonoured) {
  bool lowered = false;
  CThread([&] { lowered = SetCurrentThreadPriority(ThreadPriority::Lowest); }).Join();
  EXPECT_TRUE(lowered);
}

TEST(Thread, MovedThreadIsJoinedByItsNewOwner) {
  std::atomic<bool> ran{false};
  CThread moved;
  {
    CThread original([&] { ran = true; });
    moved = std::move(original);
    EXPECT_FALSE(original.Joinable());
  }
  moved.Join();
  EXPECT_TRUE(ran);
}

}  // namespace
