/*
 * Exercises windows as message queues owned by the thread that creates them. Posts wait until that
 * thread pumps, sends come back with the handler's result, and timers put their ticks through the
 * same queue. The tests follow a message from post to handler, or to the registered cleanup when
 * its window dies first, and check which calls are refused afterwards. Worker threads act as
 * senders, destroyers or owners that end early, while the test thread pumps so that they can
 * finish. Payload's live count is shared by the whole fixture and must be back at zero after each
 * test.
 */
#include "platform/Window.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TestWindow.h"

namespace {

// A heap payload that counts its live instances, carried by WM_PAYLOAD in lParam.
struct Payload {
  // Atomic because payloads are also created and freed on worker threads.
  static inline std::atomic<int> live{0};
  int value;
  explicit Payload(int v) : value(v) { ++live; }
  ~Payload() { --live; }
};

// WM_PAYLOAD carries a heap pointer that somebody has to free; WM_PLAIN carries bare numbers and
// may be dropped without cleanup.
constexpr UINT WM_PAYLOAD = WM_APP + 1;
constexpr UINT WM_PLAIN = WM_APP + 2;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tells the queue how to free a payload whose message is dropped undelivered. A handler that
    // does receive WM_PAYLOAD owns the pointer and has to delete it itself.
    RegisterOwningMessage(WM_PAYLOAD, [](WPARAM, LPARAM lParam) { delete reinterpret_cast<Payload*>(lParam); });
    Payload::live = 0;
  }
  void TearDown() override {
    // Messages still queued are handled first, so that a payload merely waiting is not taken for a
    // leak.
    PumpMessages();
    EXPECT_EQ(Payload::live, 0) << "a payload leaked";
  }
  // Ownership passes to the queue only when PostMessage answers true. On false the payload is
  // deleted here, so a caller that expects a refusal has nothing to clean up.
  static bool PostPayload(HWND hWnd, int value) {
    auto* payload = new Payload(value);
    if (PostMessage(hWnd, WM_PAYLOAD, 0, reinterpret_cast<LPARAM>(payload))) return true;
    delete payload;  // refused: still ours
    return false;
  }
};

TEST_F(WindowTest, PostedMessagesArriveInOrderWithTheirParameters) {
  TestWindow window;
  // The negated lParam shows that a signed value comes through the queue unchanged.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostMessage(window.Handle(), WM_PLAIN, i, -i));
  EXPECT_EQ(window.Count(WM_PLAIN), 0u) << "posting must not deliver before a pump";
  EXPECT_TRUE(PumpMessages());
  const auto messages = window.Messages(WM_PLAIN);
  ASSERT_EQ(messages.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(messages[i].wParam, WPARAM(i));
    EXPECT_EQ(messages[i].lParam, LPARAM(-i));
  }
  // The answer tells whether anything was handled: the first pump took all five, so this one finds
  // nothing.
  EXPECT_FALSE(PumpMessages());
}

TEST_F(WindowTest, HandlesAreNeverReusedAndStaleHandlesAreRefused) {
  HWND first;
  {
    TestWindow window;
    first = window.Handle();
    EXPECT_TRUE(IsWindow(first));
  }
  TestWindow second;
  // The second window is created after the first is gone, which is when a reused handle would show
  // up. Reuse would let a stale handle reach a stranger's window.
  EXPECT_NE(second.Handle(), first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(PostMessage(first, WM_PLAIN, 0, 0));
  // A send to a dead window answers 0 at once instead of waiting for an owner.
  EXPECT_EQ(SendMessage(first, WM_PLAIN, 0, 0), 0);
  EXPECT_FALSE(DestroyWindowHandle(first));
  EXPECT_FALSE(PostMessage(NULL_HWND, WM_PLAIN, 0, 0));
  EXPECT_FALSE(IsWindow(HWND{~0ull}));
}

TEST_F(WindowTest, DestroyFreesQueuedPayloadsOnceAndLaterPostsAreRefused) {
  std::vector<UINT> seen;
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    seen.push_back(message);
    // The payload is freed even if it is delivered against expectation, so such a failure shows up
    // in the list of seen messages and not also as a leak.
    if (message == WM_PAYLOAD) delete reinterpret_cast<Payload*>(lParam);
    return 0;
  });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostPayload(hWnd, i));
  EXPECT_EQ(Payload::live, 3);
  ASSERT_TRUE(DestroyWindowHandle(hWnd));
  EXPECT_EQ(Payload::live, 0) << "queued payloads are freed when their window dies";
  // The comparison is with the whole list, so it also proves that none of the three queued
  // payloads reached the handler.
  EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY}) << "on the owner thread WM_DESTROY comes at once";
  EXPECT_FALSE(PostPayload(hWnd, 9));
  EXPECT_FALSE(DestroyWindowHandle(hWnd));
  PumpMessages();
  EXPECT_EQ(seen.size(), 1u) << "nothing is delivered to a destroyed window";
}

TEST_F(WindowTest, FullQueueRefusesPostsUntilDrained) {
  TestWindow window;
  for (std::size_t i = 0; i < MAX_QUEUED_MESSAGES; ++i) {
    ASSERT_TRUE(PostMessage(window.Handle(), WM_PLAIN, i, 0)) << i;
  }
  // A payload is used for the refused post because TearDown then also checks that a refusal leaves
  // ownership with the sender.
  EXPECT_FALSE(PostPayload(window.Handle(), 1)) << "the queue is full";
  const auto handled = [&] { return window.Count(WM_PLAIN); };
  // One pump may stop after its time slice, so a full queue can need several. The handled count
  // serves as the measure of progress.
  ASSERT_TRUE(PumpWhileMoving([&] { return handled() == MAX_QUEUED_MESSAGES; }, handled, "the messages handled"));
  EXPECT_TRUE(PostMessage(window.Handle(), WM_PLAIN, 0, 0));
}

// A batch of posts to several windows, some gone and one past the queue's bound: each is taken or
// refused exactly as its own PostMessage would be, in order; a refused payload stays the caller's.
TEST_F(WindowTest, PostMessagesKeepsOrderAndRefusesAsSinglePostsWould) {
  TestWindow first;
  TestWindow second;
  HWND gone;
  {
    TestWindow window;
    gone = window.Handle();
  }
  // Stops at MAX_QUEUED_MESSAGES - 3 messages, which leaves room for exactly three more on this
  // thread.
  for (std::size_t i = 0; i + 3 < MAX_QUEUED_MESSAGES; ++i) ASSERT_TRUE(PostMessage(second.Handle(), WM_PLAIN, i, 0));
  std::vector<PostedMessage> posts;
  const std::vector<HWND> targets = {first.Handle(), gone, second.Handle(), first.Handle(), NULL_HWND,
                                     second.Handle(), second.Handle()};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    posts.push_back({targets[i], WM_PAYLOAD, i, reinterpret_cast<LPARAM>(new Payload(static_cast<int>(i)))});
  }
  // Of the seven posts, number 1 goes to a dead window and number 4 to the null handle. Numbers 0,
  // 2 and 3 take the three free places, so 5 and 6 find the queue full.
  EXPECT_EQ(PostMessages(posts), 3u);
  std::vector<bool> posted;
  for (const PostedMessage& post : posts) {
    posted.push_back(post.posted);
    // Each entry's posted flag says who owns its payload now; deleting one that was taken would
    // free it twice.
    if (!post.posted) delete reinterpret_cast<Payload*>(post.lParam);
  }
  // Both windows share this thread's queue, which the fourth post fills.
  EXPECT_EQ(posted, (std::vector<bool>{true, false, true, true, false, false, false}));
  ASSERT_TRUE(PumpUntil([&] { return first.Count(WM_PAYLOAD) + second.Count(WM_PAYLOAD) == 3; }));
  std::vector<int> order;
  for (TestWindow* window : {&first, &second}) {
    for (std::size_t i = 0; i < window->Count(WM_PAYLOAD); ++i) {
      // Taking a payload leaves its message in the window's record, so the count and the indexes
      // stay valid during the loop.
      order.push_back(window->TakePayload<Payload>(WM_PAYLOAD, i)->value);
    }
  }
  // Each value is the payload's place in the batch: the first window got 0 and 3, the second got
  // 2.
  EXPECT_EQ(order, (std::vector<int>{0, 3, 2}));
}

// A sender that must not be refused waits until the owner has pumped its queue down so that its
// posts fit within its own limit; a cancel ends the wait, and a window gone is not waited for.
TEST_F(WindowTest, WaitForPostRoomWaitsUntilTheOwnerDrainsOrTheWaitIsCancelled) {
  TestWindow window;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(PostMessage(window.Handle(), WM_PLAIN, i, 0));
  EXPECT_EQ(GetQueuedMessageCount(window.Handle()), 8u);
  const std::vector<PostedMessage> three(3, PostedMessage{window.Handle(), WM_PLAIN, 0, 0});
  // Room already: no wait begins, so nothing is asked.
  bool asked = false;
  // 8 queued and 3 to come make 11, which just fits the limit. The callback would cancel if it
  // were asked, so the call returns either way and only the flag tells the two apart.
  WaitForPostRoom(three, 11, [&] { return asked = true; });
  EXPECT_FALSE(asked);
  // Cancelled as soon as asked.
  WaitForPostRoom(three, 10, [] { return true; });

  CEvent began{true};
  std::atomic<bool> done{false};
  CThread sender([&] {
    // Being asked proves that the wait has begun; answering false keeps it going. Without this
    // signal the check of done could pass merely because the sender had not started yet.
    WaitForPostRoom(three, 10, [&] {
      began.SetEvent();
      return false;
    });
    done = true;
  });
  ASSERT_TRUE(began.Wait(kEventWaitMs));
  EXPECT_FALSE(done) << "it waits for the owner while the queue holds 8 and 3 more would pass 10";
  PumpMessages();
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  sender.Join();
  EXPECT_EQ(GetQueuedMessageCount(window.Handle()), 0u);

  // A window whose thread ended is not waited for.
  std::atomic<std::uint64_t> handle{0};
  // The thread ends with its window undestroyed and 8 messages unhandled. With a limit of 1 and a
  // callback that never cancels, the wait below can return only because the window is gone.
  CThread([&] {
    const HWND own = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    handle = own.value;
    for (int i = 0; i < 8; ++i) PostMessage(own, WM_PLAIN, i, 0);
  }).Join();
  WaitForPostRoom({PostedMessage{HWND{handle}, WM_PLAIN, 0, 0}}, 1, [] { return false; });
  EXPECT_EQ(GetQueuedMessageCount(HWND{handle}), 0u);
}

TEST_F(WindowTest, CrossThreadSendWaitsForTheOwnerAndAnswersItsResult) {
  DWORD handlerThread = 0;
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != WM_PLAIN) return 0;
    handlerThread = GetCurrentThreadId();
    return static_cast<LRESULT>(wParam * 2);
  });
  // Starts at -1, which the handler cannot answer here, so any other value means that the send has
  // returned.
  std::atomic<LRESULT> answer{-1};
  CThread sender([&] { answer = SendMessage(hWnd, WM_PLAIN, 21, 0); });
  // The sender is blocked until this thread pumps, so joining it before pumping would hang.
  EXPECT_TRUE(PumpUntil([&] { return answer != -1; }));
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handlerThread, GetCurrentThreadId());
  sender.Join();
  DestroyWindowHandle(hWnd);
}

TEST_F(WindowTest, CrossThreadSendsInBothDirectionsDoNotDeadlock) {
  // The main thread's window, when sent a message, sends to the worker's window, whose owner is
  // itself blocked sending to the main thread.
  CEvent workerWindowReady(true);
  CEvent stop(true);
  std::atomic<std::uint64_t> workerHandle{0};
  std::atomic<LRESULT> workerAnswer{-1};
  const HWND mainWindow = CreateWindowHandle([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != WM_PLAIN) return 0;
    // The worker sends 1, this handler sends 2 back, the worker's handler answers 20, and adding
    // 100 gives 120.
    return SendMessage(HWND{workerHandle}, WM_PLAIN, wParam + 1, 0) + 100;
  });
  CThread worker([&] {
    const HWND own = CreateWindowHandle([](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      return message == WM_PLAIN ? static_cast<LRESULT>(wParam * 10) : 0;
    });
    workerHandle = own.value;
    workerWindowReady.SetEvent();
    // The worker never pumps, so the nested send can only be served while it is blocked in this
    // call.
    workerAnswer = SendMessage(mainWindow, WM_PLAIN, 1, 0);
    DestroyWindowHandle(own);
  });
  ASSERT_TRUE(workerWindowReady.Wait(kEventWaitMs));
  EXPECT_TRUE(PumpUntil([&] { return workerAnswer != -1; }));
  EXPECT_EQ(workerAnswer, 120);
  worker.Join();
  DestroyWindowHandle(mainWindow);
}

TEST_F(WindowTest, SendToAWindowWhoseThreadEndedAnswersZero) {
  std::atomic<std::uint64_t> handle{0};
  CThread([&] {
    // Answers 7 so that the 0 expected below cannot have come from this handler.
    const HWND own = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    handle = own.value;
    ASSERT_TRUE(PostPayload(own, 1));
  }).Join();
  EXPECT_EQ(Payload::live, 0) << "the ended thread's queued payloads are freed";
  EXPECT_FALSE(IsWindow(HWND{handle}));
  EXPECT_EQ(SendMessage(HWND{handle}, WM_PLAIN, 0, 0), 0);
  EXPECT_FALSE(PostPayload(HWND{handle}, 2));
}

TEST_F(WindowTest, AThrowingHandlerDoesNotStrandTheSender) {
  const HWND hWnd = CreateWindowHandle([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_PLAIN) throw std::runtime_error("handler failed");
    return 0;
  });
  std::atomic<bool> returned{false};
  CThread sender([&] {
    SendMessage(hWnd, WM_PLAIN, 0, 0);
    returned = true;
  });
  // The exception leaves through the pump on the owner's thread, while the sender is still
  // released. If it were not, the join below would never return.
  EXPECT_THROW(PumpUntil([&] { return returned.load(); }), std::runtime_error);
  sender.Join();
  EXPECT_TRUE(returned);
  DestroyWindowHandle(hWnd);
}

TEST_F(WindowTest, DestroyFromAnotherThreadKillsAtOnceAndDeliversDestroyOnTheOwner) {
  std::atomic<DWORD> destroyThread{0};
  std::atomic<int> plainSeen{0};
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_DESTROY) destroyThread = GetCurrentThreadId();
    if (message == WM_PLAIN) ++plainSeen;
    if (message == WM_PAYLOAD) delete reinterpret_cast<Payload*>(lParam);
    return 0;
  });
  ASSERT_TRUE(PostPayload(hWnd, 1));
  ASSERT_TRUE(PostMessage(hWnd, WM_PLAIN, 0, 0));
  // A running timer and two queued messages give the destruction something of every kind to clear
  // away.
  ASSERT_TRUE(SetTimer(hWnd, 1, 10));
  CThread([&] {
    EXPECT_TRUE(DestroyWindowHandle(hWnd));
    // The window is dead to all callers as soon as the destroy returns, although its owner has not
    // yet been told.
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(PostMessage(hWnd, WM_PLAIN, 0, 0));
  }).Join();
  // Checked before this thread pumps: the payload was freed by the destruction itself, not by the
  // handler.
  EXPECT_EQ(Payload::live, 0);
  // WM_DESTROY still has to run on the owner's thread, so it arrives only once that thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return destroyThread != 0u; }));
  EXPECT_EQ(destroyThread, GetCurrentThreadId());
  EXPECT_EQ(plainSeen, 0);
}

TEST_F(WindowTest, HandlersMayPostSendAndDestroyReentrantly) {
  TestWindow other;
  int selfPosts = 0;
  HWND self;
  self = CreateWindowHandle([&](HWND hWnd, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_PLAIN) {
      ++selfPosts;
      PostMessage(hWnd, WM_PLAIN, wParam + 1, 0);  // handled by the next pump, not this one
      // A send to a window of the same thread runs its handler at once, inside this one, without a
      // pump.
      EXPECT_EQ(SendMessage(other.Handle(), WM_USER, wParam, 0), 0);
      if (wParam == 2) DestroyWindowHandle(hWnd);
    }
    return 0;
  });
  ASSERT_TRUE(PostMessage(self, WM_PLAIN, 0, 0));
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(selfPosts, 1);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(self); }));
  // The handler runs with wParam 0, 1 and 2. The third run posts 3 and then destroys its own
  // window, so 3 is never handled.
  EXPECT_EQ(selfPosts, 3);
  EXPECT_EQ(other.Count(WM_USER), 3u);
  EXPECT_FALSE(PumpMessages()) << "the post made while destroying was dropped";
}

// However much waits, one pump hands the thread back after a slice of time (and a few messages),
// and asks through the wake hook to be called again for the rest.
TEST_F(WindowTest, APumpStopsAfterItsSliceAndAsksToComeBack) {
  std::atomic<int> wakes{0};
  SetQueueWakeHook([&] { ++wakes; });
  std::size_t handled = 0;
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != WM_PLAIN) return 0;
    ++handled;
    // The first message takes longer than a slice.
    for (const std::uint64_t until = GetTickCount64() + PUMP_SLICE_MS + 1; wParam == 0 && GetTickCount64() <= until;) {
    }
    return 0;
  });
  // Four times the minimum, so that plenty is left over when the first pump stops.
  constexpr std::size_t kPosted = 4 * PUMP_SLICE_MIN_MESSAGES;
  for (std::size_t i = 0; i < kPosted; ++i) ASSERT_TRUE(PostMessage(hWnd, WM_PLAIN, i, 0));
  // Read after posting, so that wakes caused by the posts themselves are not counted as the
  // pump's.
  const int wakesBefore = wakes;
  EXPECT_TRUE(PumpMessages());
  // The first message alone uses up the slice, yet the pump goes on to its minimum number of
  // messages before it stops.
  EXPECT_EQ(handled, PUMP_SLICE_MIN_MESSAGES);
  EXPECT_EQ(wakes, wakesBefore + 1) << "the pump asked to come back";
  EXPECT_TRUE(PumpUntil([&] { return handled == kPosted; }));
  // The hook refers to a local of this test and must be removed before that local is gone.
  SetQueueWakeHook(nullptr);
  DestroyWindowHandle(hWnd);
}

TEST_F(WindowTest, TimersTickThroughTheQueueUntilKilled) {
  TestWindow window;
  ASSERT_EQ(SetTimer(window.Handle(), 7, 10), UINT_PTR(7));
  EXPECT_GE(NextTimerDueMs(), 0);
  EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER) >= 3; }));
  for (const auto& tick : window.Messages(WM_TIMER)) EXPECT_EQ(tick.wParam, WPARAM(7));
  EXPECT_TRUE(KillTimer(window.Handle(), 7));
  EXPECT_FALSE(KillTimer(window.Handle(), 7));
  // With its only timer killed the thread has no due time, which is reported as -1.
  EXPECT_EQ(NextTimerDueMs(), -1);
  const auto ticks = window.Count(WM_TIMER);
  // 40 ms would cover about four periods of the killed timer, so a tick still being produced would
  // end this wait early.
  EXPECT_FALSE(WaitMessage(40));
  PumpMessages();
  EXPECT_EQ(window.Count(WM_TIMER), ticks);
}

TEST_F(WindowTest, AtMostOneTickOfATimerWaits) {
  TestWindow window;
  ASSERT_TRUE(SetTimer(window.Handle(), 1, 10));
  Sleep(60);  // several periods pass without a pump
  PumpMessages();
  // About six periods have passed, but a tick is not queued again while one is waiting, so a slow
  // owner is not flooded.
  EXPECT_EQ(window.Count(WM_TIMER), 1u);
}

TEST_F(WindowTest, WaitMessageWakesForAPostFromAnotherThreadAndTimesOut) {
  TestWindow window;
  const auto start = GetTickCount64();
  EXPECT_FALSE(WaitMessage(30));
  // One millisecond less than the wait, to allow for the rounding of a count in whole
  // milliseconds.
  EXPECT_GE(GetTickCount64() - start, 29u);
  CThread poster([&] { PostMessage(window.Handle(), WM_PLAIN, 0, 0); });
  EXPECT_TRUE(WaitMessage(kEventWaitMs));
  poster.Join();
  // WaitMessage only reports that something is queued; delivery still takes a pump.
  PumpMessages();
  EXPECT_EQ(window.Count(WM_PLAIN), 1u);
}

TEST_F(WindowTest, WakeHookRunsWhenAnotherThreadPosts) {
  TestWindow window;
  CEvent woken(true);
  SetQueueWakeHook([&] { woken.SetEvent(); });
  CThread poster([&] { PostMessage(window.Handle(), WM_PLAIN, 0, 0); });
  // This thread neither pumps nor waits for messages here, so only the hook can set the event.
  EXPECT_TRUE(woken.Wait(kEventWaitMs));
  poster.Join();
  SetQueueWakeHook(nullptr);
  PumpMessages();
  EXPECT_EQ(window.Count(WM_PLAIN), 1u);
}

TEST_F(WindowTest, TestWindowHandsOverOrFreesOwnedPayloads) {
  std::unique_ptr<Payload> taken;
  {
    TestWindow window;
    ASSERT_TRUE(PostPayload(window.Handle(), 1));
    ASSERT_TRUE(PostPayload(window.Handle(), 2));
    PumpMessages();
    taken = window.TakePayload<Payload>(WM_PAYLOAD, 1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 2);
    // The index still names the same message after the take, so asking again yields null and not
    // some other payload.
    EXPECT_FALSE(window.TakePayload<Payload>(WM_PAYLOAD, 1)) << "taken once only";
  }
  // The remaining one is held by taken, which is destroyed at the end of the test body, before
  // TearDown counts.
  EXPECT_EQ(Payload::live, 1) << "the untaken payload was freed with the window";
}

}  // namespace
