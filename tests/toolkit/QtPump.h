#pragma once
// Runs Qt's event loop (never the window queue directly) until a condition holds or a deadline
// passes, so that the tests prove the toolkit drains window messages from Qt's loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/common/FreshApplication.h"
#include "tests/common/PumpUntil.h"

// Runs Qt's loop in turns of a few milliseconds until done() holds (true) or giveUp() does (false).
// A test that closed a main frame ended the application, which makes every loop return at once:
// the wait starts the application anew rather than spin (and leave a timer for each turn).
inline bool RunQtTurns(const std::function<bool()>& done, const std::function<bool()>& giveUp) {
  QEventLoop loop;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, &loop, &QEventLoop::quit);
  turn.start(5);
  while (!done()) {
    if (giveUp()) return false;
    if (loop.exec() == -1) StartEndedApplicationAnew();
  }
  return true;
}

inline bool RunQtUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs) {
  QElapsedTimer clock;
  clock.start();
  return RunQtTurns(condition, [&] { return clock.elapsed() > timeoutMs; });
}

// The same for work of the program's loop whose length follows the machine's speed: it runs Qt's
// loop for as long as progress() keeps moving, and fails, saying what stood still (what), only once
// progress stood still for stallMs.
inline ::testing::AssertionResult RunQtWhileMoving(const std::function<bool()>& done,
                                                   const std::function<std::uint64_t()>& progress, std::string_view what,
                                                   int stallMs = kEventWaitMs) {
  CProgressWatch watch(progress, std::string(what), stallMs);
  if (RunQtTurns(done, [&] { return watch.Stalled(); })) return ::testing::AssertionSuccess();
  return watch.Stall();
}

// Runs Qt's loop until every window message posted to this thread before the call has been
// handled; false when that took longer than timeoutMs.
inline bool RunQtPosted(int timeoutMs = kEventWaitMs) {
  const PostedMarker marker;
  return RunQtUntil([&] { return marker.Arrived(); }, timeoutMs);
}

// Runs Qt's loop through a chain of that many timers of 50 ms, each started when the one before it
// ran: it lasts longer than any chain of as many or fewer looks of at least 50 ms that the program
// started before it, however busy the machine (it fails only once no timer of the chain ran for the
// tests' bound).
inline ::testing::AssertionResult RunTimerChain(int timers) {
  int ran = 0;
  std::function<void()> next;
  // The timers' receiver: a chain that stalled and is given up on goes with it.
  const QObject chain;
  next = [&] {
    if (++ran < timers) QTimer::singleShot(50, &chain, next);
  };
  QTimer::singleShot(50, &chain, next);
  return RunQtWhileMoving([&] { return ran == timers; }, [&] { return static_cast<std::uint64_t>(ran); }, "the chain of timers run");
}
