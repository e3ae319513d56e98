#pragma once
// Runs Qt's event loop (never the window queue directly) until a condition holds or a deadline
// passes, so that the tests prove the toolkit drains window messages from Qt's loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "tests/common/FreshApplication.h"
#include "tests/common/PumpUntil.h"

// A test that closed a main frame ended the application, which makes every loop return at once:
// the wait starts the application anew rather than spin (and leave a timer for each turn).
inline bool RunQtUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer turn;
  QObject::connect(&turn, &QTimer::timeout, &loop, &QEventLoop::quit);
  turn.start(5);
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    if (loop.exec() == -1) StartEndedApplicationAnew();
  }
  return true;
}

// Runs Qt's loop until every window message posted to this thread before the call has been
// handled; false when that took longer than timeoutMs.
inline bool RunQtPosted(int timeoutMs = kEventWaitMs) {
  const PostedMarker marker;
  return RunQtUntil([&] { return marker.Arrived(); }, timeoutMs);
}

// Runs Qt's loop through a chain of that many timers of 50 ms, each started when the one before it
// ran: it lasts longer than any chain of as many or fewer looks of at least 50 ms that the program
// started before it, however busy the machine.
inline void RunTimerChain(int timers) {
  int ran = 0;
  std::function<void()> next = [&] {
    if (++ran < timers) QTimer::singleShot(50, next);
  };
  QTimer::singleShot(50, next);
  RunQtUntil([&] { return ran == timers; }, 1000 * kEventWaitMs);
}
