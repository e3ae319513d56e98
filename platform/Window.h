#pragma once
// Window handles and their message queues: the operating system's windowing core, without any
// drawing. Every window belongs to the thread that created it; messages posted to it from any
// thread are handled on that thread, in order, when it pumps its queue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Types.h"

// An opaque window handle. Handles come from a counter and are never reused, so a stale handle
// can never reach a newer window.
struct HWND {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(const HWND&, const HWND&) = default;
  friend auto operator<=>(const HWND&, const HWND&) = default;
};
inline constexpr HWND NULL_HWND{};

template <>
struct std::hash<HWND> {
  std::size_t operator()(const HWND& h) const noexcept { return std::hash<std::uint64_t>{}(h.value); }
};

// Message numbers the system relies on.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Most messages a thread's queue holds at once; a post past it is refused.
inline constexpr std::size_t MAX_QUEUED_MESSAGES = 10000;

using WindowProc = std::function<LRESULT(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)>;

// Registers a window owned by the calling thread. The handler runs on that thread only.
HWND CreateWindowHandle(WindowProc handler);

// Destroys a window: the handler receives WM_DESTROY (on the owner thread, at once when called
// there), its queued messages are dropped (owning payloads freed) and its timers stop. Answers
// false for an unknown or already destroyed handle.
bool DestroyWindowHandle(HWND hWnd);

bool IsWindow(HWND hWnd);

// Safe from any thread. Answers false for an unknown or destroyed window or a full queue; the
// caller then still owns whatever lParam points at.
bool PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// One message of PostMessages; posted tells afterwards whether it was queued.
struct PostedMessage {
  HWND hWnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool posted = false;
};
// Posts each message exactly as PostMessage would, in order, but takes a thread's queue lock and
// wakes that thread once for each run of messages to its windows rather than once per message.
// For a message not posted the caller still owns whatever its lParam points at. Answers the
// number posted.
std::size_t PostMessages(std::vector<PostedMessage>& messages);

// Posted messages waiting in the queue of the window's thread (for all its windows); 0 for an
// unknown or destroyed window.
std::size_t GetQueuedMessageCount(HWND hWnd);

// For a sender that must not be refused (a playback has no receiver to keep up with): waits until
// each thread queue the messages would go to holds no more than limit minus its share of them
// (nothing, for a share above the limit), its owner thread has ended, or cancelled answers true; it
// is asked when a wait begins, then at least every 20 ms while it lasts. The limit is the sender's
// own, below MAX_QUEUED_MESSAGES, so that posts of others still find room. Messages to unknown or
// destroyed windows are not waited for.
void WaitForPostRoom(const std::vector<PostedMessage>& messages, std::size_t limit,
                     const std::function<bool()>& cancelled);

// On the owner thread the handler runs at once; from another thread the call waits until the
// owner thread has handled it. Answers 0 for an unknown or destroyed window.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Marks a message number as carrying an owned payload: whenever such a message is dropped
// instead of delivered (its window died, or the window was destroyed with it queued), the deleter
// frees it. Delivered messages are freed by their handler, as the sender intended.
using PayloadDeleter = void (*)(WPARAM wParam, LPARAM lParam);
void RegisterOwningMessage(UINT message, PayloadDeleter deleter);

// Frees a payload the way a dropped message of its kind would be freed. Answers false, freeing
// nothing, when the message number carries no owned payload. For a handler that takes delivery of
// an owning message and decides to discard it.
bool FreeMessagePayload(UINT message, WPARAM wParam, LPARAM lParam);

// The id (GetCurrentThreadId) of the thread that owns the window, or 0 for an unknown or
// destroyed window.
DWORD GetWindowThreadId(HWND hWnd);

// Timers deliver WM_TIMER with wParam = id through the owner thread's queue. At most one
// WM_TIMER per timer waits in the queue at a time. SetTimer with an id in use restarts it.
// Answers the id, or 0 for an unknown window.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse);
bool KillTimer(HWND hWnd, UINT_PTR nIDEvent);

// How long one PumpMessages may go on handling messages before it leaves the rest for the next,
// once it has handled at least PUMP_SLICE_MIN_MESSAGES (so that a thread the system put aside for a
// while still gets a few done).
inline constexpr int PUMP_SLICE_MS = 16;
inline constexpr std::size_t PUMP_SLICE_MIN_MESSAGES = 16;

// Handles the messages now waiting in the calling thread's queue and the timers due, for about
// PUMP_SLICE_MS (a handler that runs longer finishes first); answers true when it handled at least
// one. What it leaves waiting, it asks for again through the wake hook, so a GUI event loop gets
// its own events (input, painting) in between and comes back for the rest.
bool PumpMessages();

// Waits until the calling thread has a message or a due timer, or timeoutMs passed (-1: no
// limit). Answers true when something is waiting.
bool WaitMessage(int timeoutMs);

// The windowing layer's link to a GUI event loop: called from any thread whenever the hook
// thread's queue gains a message or its next timer changes, so the loop can drain the queue
// promptly. Install once per thread; nullptr removes it.
void SetQueueWakeHook(std::function<void()> wake);

// Milliseconds until the calling thread's next timer is due (-1: none).
int NextTimerDueMs();
