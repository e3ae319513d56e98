/*
 * Gives each thread a message queue and runs window handlers on the thread that created the
 * window. A registry maps handles to window records, and each record points to its owner's queue.
 * Posts, cross-thread sends and timers are added under that queue's mutex, after which the owner
 * is woken through a condition variable and an optional hook. The owner takes them out in
 * PumpMessages. A sender sleeps on its own queue until its send is completed. Handlers, hooks and
 * payload deleters run with no queue mutex held, so they may call back into these functions.
 */
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Windows clamps shorter timer periods the same way; it keeps a zero period from spinning.
constexpr UINT MIN_TIMER_PERIOD_MS = 10;

struct ThreadQueue;

// Shared by the registry and by the messages, timers and sends that name the window, so the record
// outlives its handle until the last of them is gone. Being able to reach a record therefore does
// not mean the window still exists; alive tells that.
struct WindowRecord {
  HWND handle;
  WindowProc handler;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's queue
  DWORD ownerThreadId = 0;
  // Written only under queue->mutex; read without it where a stale answer is harmless.
  std::atomic<bool> alive{true};
};
using WindowPtr = std::shared_ptr<WindowRecord>;

// The kind decides the bookkeeping: Posted entries alone count towards the queue bound and may own
// a payload, and a DestroyNotice is delivered although its window is no longer alive.
enum class QueuedKind {
  Posted,         // a PostMessage
  Timer,          // a WM_TIMER generated from a due timer
  DestroyNotice,  // WM_DESTROY for a window destroyed from another thread
};

struct QueuedMessage {
  QueuedKind kind;
  WindowPtr window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Rises by one with each entry of a queue, which lets PumpMessages tell older entries from those
  // added while it runs.
  std::uint64_t sequence;
};

// One SendMessage in flight to another thread. The waiting sender and the target thread share it,
// so it stays valid whichever of them finishes with it first.
struct SendRecord {
  WindowPtr window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<ThreadQueue> sender;
  // Guarded by sender->mutex.
  bool done = false;
  LRESULT result = 0;
};
using SendPtr = std::shared_ptr<SendRecord>;

struct Timer {
  WindowPtr window;
  UINT_PTR id;
  Clock::duration period;
  Clock::time_point due;
  // Limits each timer to one waiting WM_TIMER, so a slow owner does not collect a backlog of
  // ticks.
  bool queued = false;  // its WM_TIMER waits in the queue
};

// One per thread that owns windows, pumps or sends across threads. Every field is guarded by
// mutex; only the owner thread waits on wakeup, senders wait on their own queue's.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wakeup;
  // Senders waiting for room (WaitForPostRoom), each until postedCount falls to its mark; roomMark
  // is the highest of their marks, so a pump that drains to it wakes them.
  std::condition_variable room;
  std::vector<std::size_t> roomMarks;
  std::size_t roomMark = 0;
  std::deque<QueuedMessage> posted;
  std::size_t postedCount = 0;  // QueuedKind::Posted entries, the ones the bound applies to
  std::deque<SendPtr> sends;
  std::vector<Timer> timers;
  // Held through a shared pointer so that a caller can copy it under the mutex and call it after
  // unlocking, even if the hook is replaced meanwhile.
  std::shared_ptr<const std::function<void()>> wakeHook;
  bool wakePending = false;  // the hook was called and no pump has started since
  bool dead = false;         // the owner thread has ended
  std::uint64_t nextSequence = 0;
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

// Never destroyed: threads that end after main() returns may still look windows up.
struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::uint64_t, WindowPtr> windows;
  // Handles count upwards and are not handed out again, so a stale one finds no window instead of
  // somebody else's.
  std::atomic<std::uint64_t> nextHandle{1};

  std::shared_mutex deletersMutex;
  std::unordered_map<UINT, PayloadDeleter> deleters;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The returned pointer keeps the record alive after the registry lock is released, but the window
// may be destroyed at any moment. Callers that change a queue check alive again under its mutex.
WindowPtr Lookup(HWND hWnd) {
  if (!hWnd) return nullptr;
  Registry& registry = GetRegistry();
  std::shared_lock lock(registry.mutex);
  const auto found = registry.windows.find(hWnd.value);
  return found == registry.windows.end() ? nullptr : found->second;
}

void Unregister(HWND hWnd) {
  Registry& registry = GetRegistry();
  std::unique_lock lock(registry.mutex);
  registry.windows.erase(hWnd.value);
}

void FreePayload(const QueuedMessage& message) {
  if (message.kind == QueuedKind::Posted) FreeMessagePayload(message.message, message.wParam, message.lParam);
}

// Sets the result under the sender's mutex, the one its wait loop holds while testing done, so the
// wake-up cannot fall between that test and the sleep. Callers must not hold another queue's mutex
// here, or two threads completing each other's sends could deadlock.
void CompleteSend(const SendPtr& send, LRESULT result) {
  {
    std::lock_guard lock(send->sender->mutex);
    send->done = true;
    send->result = result;
  }
  send->sender->wakeup.notify_all();
}

void ShutdownQueue(const QueuePtr& queue);

// After messages left the queue: wakes the senders waiting for room once it is down to their mark.
// Caller holds queue.mutex.
void NotifyRoom(ThreadQueue& queue) {
  // Wakes all of them, as the marks differ; each waiter then tests its own and goes back to sleep
  // if the count is still too high.
  if (!queue.roomMarks.empty() && queue.postedCount <= queue.roomMark) queue.room.notify_all();
}

// Ends the thread's queue when the thread ends: its windows die with it, what waits is dropped.
struct QueueHolder {
  QueuePtr queue;
  ~QueueHolder() {
    if (queue) ShutdownQueue(queue);
  }
};
thread_local QueueHolder t_holder;
// The calling thread's queue, or null while it has none. Comparing with it shows whether a window
// belongs to this thread without creating a queue just to ask.
thread_local ThreadQueue* t_current = nullptr;

const QueuePtr& CurrentQueue() {
  if (!t_holder.queue) {
    t_holder.queue = std::make_shared<ThreadQueue>();
    t_current = t_holder.queue.get();
  }
  return t_holder.queue;
}

// Runs when the owner thread ends. Its windows leave the registry first, so new lookups fail;
// callers that already hold a record are turned away by dead and alive under the queue mutex.
// Emptying the queue also breaks the circle of shared pointers from queue to message to window and
// back.
void ShutdownQueue(const QueuePtr& queue) {
  std::vector<WindowPtr> owned;
  {
    Registry& registry = GetRegistry();
    std::unique_lock lock(registry.mutex);
    for (auto it = registry.windows.begin(); it != registry.windows.end();) {
      if (it->second->queue == queue) {
        owned.push_back(it->second);
        it = registry.windows.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::deque<QueuedMessage> posted;
  std::deque<SendPtr> sends;
  std::vector<Timer> timers;
  {
    std::lock_guard lock(queue->mutex);
    queue->dead = true;
    for (const auto& window : owned) window->alive = false;
    // Moved out under the lock and dealt with after it, because completing a send locks another
    // queue and freeing a payload runs a registered deleter.
    posted.swap(queue->posted);
    sends.swap(queue->sends);
    timers.swap(queue->timers);
    queue->postedCount = 0;
    queue->wakeHook.reset();
    queue->room.notify_all();
  }
  // Senders still waiting get 0; otherwise they would wait for a thread that no longer runs.
  for (const auto& send : sends) CompleteSend(send, 0);
  for (const auto& message : posted) FreePayload(message);
  t_current = nullptr;
}

// Moves every due timer's WM_TIMER into the queue. Caller holds queue.mutex.
void QueueDueTimers(ThreadQueue& queue, Clock::time_point now) {
  std::vector<Timer*> due;
  for (auto& timer : queue.timers) {
    if (!timer.queued && timer.due <= now) due.push_back(&timer);
  }
  // Timers that fell due together are queued in the order they were due, not the order they were
  // set.
  std::sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) { return a->due < b->due; });
  for (Timer* timer : due) {
    timer->queued = true;
    // Counts from now instead of from the missed time, so late ticks are not made up for. A 100 ms
    // timer due at 1000 and pumped at 1250 gives one message and is next due at 1350.
    timer->due = now + timer->period;
    queue.posted.push_back(
        {QueuedKind::Timer, timer->window, WM_TIMER, timer->id, 0, queue.nextSequence++});
  }
}

// Earliest due time among timers whose WM_TIMER is not already waiting. Caller holds the mutex.
std::optional<Clock::time_point> NextDue(const ThreadQueue& queue) {
  std::optional<Clock::time_point> next;
  for (const auto& timer : queue.timers) {
    // A timer whose message already waits is passed over: the message itself will wake the owner,
    // and its due time matters again once that message is taken out.
    if (!timer.queued && (!next || timer.due < *next)) next = timer.due;
  }
  return next;
}

void CallHook(const std::shared_ptr<const std::function<void()>>& hook) {
  if (hook && *hook) (*hook)();
}

void DispatchSend(const SendPtr& send) {
  LRESULT result = 0;
  // Complete the send even when the handler throws, so the sender never waits forever.
  struct Completion {
    const SendPtr& send;
    LRESULT& result;
    ~Completion() { CompleteSend(send, result); }
  } completion{send, result};
  // The window may have been destroyed after the send left the queue; the sender then gets 0.
  if (send->window->alive) {
    result = send->window->handler(send->window->handle, send->message, send->wParam, send->lParam);
  }
}

void DispatchPosted(const QueuedMessage& message) {
  const WindowPtr& window = message.window;
  if (message.kind == QueuedKind::DestroyNotice) {
    // Sent without looking at alive, which DestroyWindowHandle cleared before it queued the
    // notice.
    window->handler(window->handle, WM_DESTROY, 0, 0);
    return;
  }
  if (!window->alive) {
    // The handler that would have received the payload will not run, so it is freed here.
    FreePayload(message);
    return;
  }
  window->handler(window->handle, message.message, message.wParam, message.lParam);
}

}  // namespace

HWND CreateWindowHandle(WindowProc handler) {
  Registry& registry = GetRegistry();
  auto window = std::make_shared<WindowRecord>();
  window->handle = HWND{registry.nextHandle.fetch_add(1)};
  window->handler = std::move(handler);
  // Ties the window to the calling thread, creating its queue if needed; that thread has to pump
  // for messages from others to arrive.
  window->queue = CurrentQueue();
  window->ownerThreadId = GetCurrentThreadId();
  std::unique_lock lock(registry.mutex);
  registry.windows.emplace(window->handle.value, window);
  return window->handle;
}

bool DestroyWindowHandle(HWND hWnd) {
  const WindowPtr window = Lookup(hWnd);
  if (!window) return false;
  ThreadQueue& queue = *window->queue;
  const bool onOwnerThread = &queue == t_current;
  std::vector<QueuedMessage> dropped;
  std::vector<SendPtr> refused;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(queue.mutex);
    // Tested again under the mutex, so of two threads destroying the same window just one goes on
    // and WM_DESTROY is delivered once.
    if (!window->alive) return false;
    window->alive = false;
    for (auto it = queue.posted.begin(); it != queue.posted.end();) {
      if (it->window == window && it->kind != QueuedKind::DestroyNotice) {
        // postedCount has to match the Posted entries in the deque, or the bound would refuse
        // posts too early or too late.
        if (it->kind == QueuedKind::Posted) --queue.postedCount;
        dropped.push_back(std::move(*it));
        it = queue.posted.erase(it);
      } else {
        ++it;
      }
    }
    NotifyRoom(queue);
    std::erase_if(queue.timers, [&](const Timer& timer) { return timer.window == window; });
    for (auto it = queue.sends.begin(); it != queue.sends.end();) {
      if ((*it)->window == window) {
        // Set aside and completed after unlocking, as CompleteSend takes the sender's mutex.
        refused.push_back(std::move(*it));
        it = queue.sends.erase(it);
      } else {
        ++it;
      }
    }
    if (!onOwnerThread && !queue.dead) {
      // The handler has to run on its owner thread, so WM_DESTROY travels through the queue. It is
      // not counted in postedCount and so gets in even when the queue is full.
      queue.posted.push_back({QueuedKind::DestroyNotice, window, WM_DESTROY, 0, 0, queue.nextSequence++});
      if (!queue.wakePending && queue.wakeHook) {
        queue.wakePending = true;
        hook = queue.wakeHook;
      }
    }
  }
  Unregister(hWnd);
  for (const auto& send : refused) CompleteSend(send, 0);
  for (const auto& message : dropped) FreePayload(message);
  if (onOwnerThread) {
    // On the owner thread the handler has finished before this function returns; from another
    // thread the call returns without waiting for it.
    window->handler(hWnd, WM_DESTROY, 0, 0);
  } else {
    queue.wakeup.notify_all();
    CallHook(hook);
  }
  return true;
}

bool IsWindow(HWND hWnd) {
  const WindowPtr window = Lookup(hWnd);
  return window && window->alive;
}

DWORD GetWindowThreadId(HWND hWnd) {
  const WindowPtr window = Lookup(hWnd);
  return window && window->alive ? window->ownerThreadId : 0;
}

bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr window = Lookup(hWnd);
  if (!window) return false;
  ThreadQueue& queue = *window->queue;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(queue.mutex);
    // On false nothing was queued and the payload was not freed here.
    if (queue.dead || !window->alive || queue.postedCount >= MAX_QUEUED_MESSAGES) return false;
    queue.posted.push_back(
        {QueuedKind::Posted, std::move(window), message, wParam, lParam, queue.nextSequence++});
    ++queue.postedCount;
    if (!queue.wakePending && queue.wakeHook) {
      queue.wakePending = true;
      hook = queue.wakeHook;
    }
  }
  queue.wakeup.notify_all();
  CallHook(hook);
  return true;
}

// Posts a batch with one registry lock for all lookups and one queue lock for each run of
// neighbours with the same owner thread. Targets owned by threads A, A, B, A make three runs, each
// waking its thread at most once. Order within a thread is kept, and each message's posted field
// tells whether it went in.
std::size_t PostMessages(std::vector<PostedMessage>& messages) {
  std::vector<WindowPtr> windows(messages.size());
  {
    Registry& registry = GetRegistry();
    std::shared_lock lock(registry.mutex);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (!messages[i].hWnd) continue;
      const auto found = registry.windows.find(messages[i].hWnd.value);
      if (found != registry.windows.end()) windows[i] = found->second;
    }
  }
  std::size_t posted = 0;
  for (std::size_t i = 0; i < messages.size();) {
    if (!windows[i]) {
      messages[i++].posted = false;
      continue;
    }
    // A run of messages whose windows share one thread's queue.
    const QueuePtr queuePtr = windows[i]->queue;
    // queuePtr keeps the queue alive after the windows of this run have been moved into its
    // messages.
    ThreadQueue& queue = *queuePtr;
    std::shared_ptr<const std::function<void()>> hook;
    bool any = false;
    {
      std::lock_guard lock(queue.mutex);
      for (; i < messages.size() && windows[i] && windows[i]->queue == queuePtr; ++i) {
        PostedMessage& message = messages[i];
        message.posted = false;
        // Goes on with the run after a refusal, so that one dead window does not hold back
        // messages for others and each message still gets its answer.
        if (queue.dead || !windows[i]->alive || queue.postedCount >= MAX_QUEUED_MESSAGES) continue;
        queue.posted.push_back({QueuedKind::Posted, std::move(windows[i]), message.message, message.wParam,
                                message.lParam, queue.nextSequence++});
        message.posted = true;
        ++queue.postedCount;
        ++posted;
        any = true;
      }
      if (any && !queue.wakePending && queue.wakeHook) {
        queue.wakePending = true;
        hook = queue.wakeHook;
      }
    }
    if (any) queue.wakeup.notify_all();
    CallHook(hook);
  }
  return posted;
}

std::size_t GetQueuedMessageCount(HWND hWnd) {
  const WindowPtr window = Lookup(hWnd);
  if (!window || !window->alive) return 0;
  std::lock_guard lock(window->queue->mutex);
  // Counts what waits for the whole thread, not for this window alone, since the bound applies to
  // the queue.
  return window->queue->postedCount;
}

// Blocks until each target queue could take its share of the messages without passing limit, its
// thread ends, or cancelled answers true. It reserves nothing: other threads may fill the room
// before the caller posts, so the result of the post still has to be checked.
void WaitForPostRoom(const std::vector<PostedMessage>& messages, std::size_t limit,
                     const std::function<bool()>& cancelled) {
  // Each target queue with its share of the messages.
  std::vector<std::pair<QueuePtr, std::size_t>> shares;
  for (const PostedMessage& message : messages) {
    const WindowPtr window = Lookup(message.hWnd);
    if (!window || !window->alive) continue;
    const auto found = std::find_if(shares.begin(), shares.end(), [&](const auto& share) { return share.first == window->queue; });
    if (found == shares.end()) {
      shares.emplace_back(window->queue, 1);
    } else {
      ++found->second;
    }
  }
  constexpr auto kCancelCheck = std::chrono::milliseconds(20);
  for (const auto& [queuePtr, share] : shares) {
    ThreadQueue& queue = *queuePtr;
    // With limit 100 and 30 messages for this queue, the wait lasts until at most 70 are left. A
    // share as large as the limit waits for an empty queue.
    const std::size_t mark = share < limit ? limit - share : 0;
    std::unique_lock lock(queue.mutex);
    if (queue.dead || queue.postedCount <= mark) continue;
    queue.roomMarks.push_back(mark);
    queue.roomMark = std::max(queue.roomMark, mark);
    while (!queue.dead && queue.postedCount > mark) {
      // The callback runs unlocked so that it cannot hold up the owner's pump. The 20 ms wait
      // below bounds both how late a cancel is noticed and what a wake-up missed while unlocked
      // can cost.
      lock.unlock();
      const bool stop = cancelled && cancelled();
      lock.lock();
      if (stop) break;
      queue.room.wait_for(lock, kCancelCheck);
    }
    // Removes one entry; waiters with equal marks each have their own, and it does not matter
    // which of them goes.
    queue.roomMarks.erase(std::find(queue.roomMarks.begin(), queue.roomMarks.end(), mark));
    queue.roomMark = queue.roomMarks.empty() ? 0 : *std::max_element(queue.roomMarks.begin(), queue.roomMarks.end());
    if (cancelled && cancelled()) break;
  }
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowPtr window = Lookup(hWnd);
  if (!window) return 0;
  // A send within one thread is a plain call, which overtakes whatever is waiting in the queue.
  if (window->queue.get() == t_current) {
    return window->alive ? window->handler(hWnd, message, wParam, lParam) : 0;
  }

  // The sender needs a queue even if it owns no window, since CompleteSend reports through it.
  const QueuePtr& own = CurrentQueue();
  auto send = std::make_shared<SendRecord>(SendRecord{window, message, wParam, lParam, own});
  ThreadQueue& target = *window->queue;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(target.mutex);
    if (target.dead || !window->alive) return 0;
    target.sends.push_back(send);
    if (!target.wakePending && target.wakeHook) {
      target.wakePending = true;
      hook = target.wakeHook;
    }
  }
  target.wakeup.notify_all();
  CallHook(hook);

  // While waiting, serve messages sent to this thread's windows: the owner thread may itself be
  // blocked sending to us.
  std::unique_lock lock(own->mutex);
  // The wake-up is shared with posts and incoming sends, so done is tested each time round. Posted
  // messages and timers are left in the queue for the next pump.
  while (!send->done) {
    if (!own->sends.empty()) {
      SendPtr incoming = std::move(own->sends.front());
      own->sends.pop_front();
      lock.unlock();
      DispatchSend(incoming);
      lock.lock();
      continue;
    }
    own->wakeup.wait(lock);
  }
  return send->result;
}

void RegisterOwningMessage(UINT message, PayloadDeleter deleter) {
  Registry& registry = GetRegistry();
  std::unique_lock lock(registry.deletersMutex);
  if (deleter) {
    registry.deleters[message] = deleter;
  } else {
    registry.deleters.erase(message);
  }
}

bool FreeMessagePayload(UINT message, WPARAM wParam, LPARAM lParam) {
  PayloadDeleter deleter = nullptr;
  {
    Registry& registry = GetRegistry();
    std::shared_lock lock(registry.deletersMutex);
    const auto found = registry.deleters.find(message);
    if (found != registry.deleters.end()) deleter = found->second;
  }
  if (!deleter) return false;
  // Called after the lock is released, so a deleter may itself register or free messages.
  deleter(wParam, lParam);
  return true;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse) {
  const WindowPtr window = Lookup(hWnd);
  if (!window) return 0;
  ThreadQueue& queue = *window->queue;
  const auto period = std::chrono::milliseconds(std::max(uElapse, MIN_TIMER_PERIOD_MS));
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(queue.mutex);
    if (queue.dead || !window->alive) return 0;
    const auto due = Clock::now() + period;
    auto found = std::find_if(queue.timers.begin(), queue.timers.end(),
                              [&](const Timer& t) { return t.window == window && t.id == nIDEvent; });
    if (found != queue.timers.end()) {
      // Setting an existing timer again restarts it with the new period; a WM_TIMER that already
      // waits is left in the queue.
      found->period = period;
      found->due = due;
    } else {
      queue.timers.push_back({window, nIDEvent, period, due});
    }
    // Called whatever wakePending says and without setting it: no message waits yet, but a loop
    // that sleeps for NextTimerDueMs has to learn of the new due time.
    hook = queue.wakeHook;
  }
  queue.wakeup.notify_all();
  CallHook(hook);
  return nIDEvent;
}

bool KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
  const WindowPtr window = Lookup(hWnd);
  if (!window) return false;
  ThreadQueue& queue = *window->queue;
  std::lock_guard lock(queue.mutex);
  const auto removed = std::erase_if(
      queue.timers, [&](const Timer& t) { return t.window == window && t.id == nIDEvent; });
  // Takes out a tick that already waits, so it does not reach the handler after the timer is gone.
  // postedCount stays as it is because timer messages are not part of it.
  std::erase_if(queue.posted, [&](const QueuedMessage& m) {
    return m.kind == QueuedKind::Timer && m.window == window && m.wParam == nIDEvent;
  });
  return removed > 0;
}

bool PumpMessages() {
  ThreadQueue& queue = *CurrentQueue();
  std::uint64_t limit;
  {
    std::lock_guard lock(queue.mutex);
    // Cleared before anything is taken out, so a message arriving during the pump calls the hook
    // again and is not left unnoticed.
    queue.wakePending = false;
    QueueDueTimers(queue, Clock::now());
    // Read after the due timers were queued, so they belong to this call. With a limit of 12,
    // entries up to 11 are handled, and one posted by a handler gets 12 or more and stays for the
    // next call.
    limit = queue.nextSequence;
  }
  // Only what waits now: a handler that posts to itself does not keep this call going forever.
  // And no more than a slice of time: a queue full of work must not keep the event loop (input,
  // painting) waiting; what is left is asked for again through the wake hook.
  const auto sliceEnd = Clock::now() + std::chrono::milliseconds(PUMP_SLICE_MS);
  std::size_t handledCount = 0;
  std::unique_lock lock(queue.mutex);
  for (;;) {
    const bool more = !queue.sends.empty() || (!queue.posted.empty() && queue.posted.front().sequence < limit);
    // Time alone does not end the call: the minimum number of messages is handled first, so slow
    // handlers cannot bring the queue to a standstill.
    if (more && handledCount >= PUMP_SLICE_MIN_MESSAGES && Clock::now() >= sliceEnd) {
      std::shared_ptr<const std::function<void()>> hook;
      if (!queue.wakePending && queue.wakeHook) {
        queue.wakePending = true;
        hook = queue.wakeHook;
      }
      lock.unlock();
      CallHook(hook);
      return true;
    }
    // Sends go first because another thread is blocked on each of them. The sequence limit does
    // not apply to them.
    if (!queue.sends.empty()) {
      SendPtr send = std::move(queue.sends.front());
      queue.sends.pop_front();
      lock.unlock();
      DispatchSend(send);
      ++handledCount;
      lock.lock();
      continue;
    }
    if (!queue.posted.empty() && queue.posted.front().sequence < limit) {
      QueuedMessage message = std::move(queue.posted.front());
      queue.posted.pop_front();
      if (message.kind == QueuedKind::Posted) {
        --queue.postedCount;
        NotifyRoom(queue);
      } else if (message.kind == QueuedKind::Timer) {
        for (auto& timer : queue.timers) {
          // Cleared before the handler runs, so the timer can fall due again, and matched by
          // window and id because the timer may have been set again or removed since.
          if (timer.window == message.window && timer.id == message.wParam) timer.queued = false;
        }
      }
      // Handlers may post, send, set timers or pump again, all of which lock this mutex.
      lock.unlock();
      DispatchPosted(message);
      ++handledCount;
      lock.lock();
      continue;
    }
    return handledCount > 0;
  }
}

// Answers true when a pump would find work and leaves that work where it is; a due timer is turned
// into a message by PumpMessages. Call it on the thread that owns the windows, as it looks at the
// calling thread's queue.
bool WaitMessage(int timeoutMs) {
  ThreadQueue& queue = *CurrentQueue();
  const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                      : Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(queue.mutex);
  for (;;) {
    if (!queue.sends.empty() || !queue.posted.empty()) return true;
    const auto now = Clock::now();
    const auto next = NextDue(queue);
    if (next && *next <= now) return true;
    if (now >= deadline) return false;
    // Sleeps until the next timer or the deadline, whichever is earlier, and then goes round again
    // to see which it was. With neither, it waits without a limit.
    const auto until = next ? std::min(*next, deadline) : deadline;
    if (until == Clock::time_point::max()) {
      queue.wakeup.wait(lock);
    } else {
      queue.wakeup.wait_until(lock, until);
    }
  }
}

void SetQueueWakeHook(std::function<void()> wake) {
  ThreadQueue& queue = *CurrentQueue();
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(queue.mutex);
    queue.wakeHook = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
    queue.wakePending = false;
    // Messages queued before the hook was set woke nobody through it, so the new hook is called
    // once for them now.
    if (queue.wakeHook && (!queue.posted.empty() || !queue.sends.empty())) {
      queue.wakePending = true;
      hook = queue.wakeHook;
    }
  }
  CallHook(hook);
}

int NextTimerDueMs() {
  ThreadQueue& queue = *CurrentQueue();
  std::lock_guard lock(queue.mutex);
  const auto next = NextDue(queue);
  // -1 stands for no timer to wait for, which includes timers whose message is already in the
  // queue.
  if (!next) return -1;
  const auto now = Clock::now();
  if (*next <= now) return 0;
  // Rounded up, so that a loop sleeping this long finds the timer due rather than spinning.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  // Longer waits, beyond about 24.8 days, are cut to the largest int; the loop then merely wakes
  // early and asks again.
  return static_cast<int>(std::min<long long>(ms, 0x7fffffff));
}
