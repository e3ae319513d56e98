#pragma once
// Waits that run Qt's loop for a run of the program's own work (a conversion, a table, a load, a
// playback) while that work's progress moves, for the tests of the tool dialogs, the loaders'
// dialogs and the views alike: their length follows the machine's speed, so a loaded machine or a
// sanitizer tree makes them take longer, never fail, while a stall still fails in the usual time
// and says what stood still.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tests/common/EventWait.h"
#include "tests/toolkit/QtPump.h"

// Runs Qt's loop until done() holds, for as long as progress() keeps moving; fails, saying what
// stood still (what), only once progress stood still for stallMs.
inline ::testing::AssertionResult RunQtWhileMoving(const std::function<bool()>& done,
                                                   const std::function<std::uint64_t()>& progress, std::string_view what,
                                                   int stallMs = kEventWaitMs) {
  CProgressWatch watch(progress, std::string(what), stallMs);
  bool stalled = false;
  RunQtUntil([&] { return done() || (stalled = watch.Stalled()); }, std::numeric_limits<int>::max());
  if (stalled) return watch.Stall();
  return ::testing::AssertionSuccess();
}

// The progress of work that shows only in what a window shows (a status line, a bar, a log): how
// many times shown() has changed since the first look.
template <typename Shown>
std::function<std::uint64_t()> ChangesOf(Shown shown) {
  using Value = decltype(shown());
  struct Seen {
    Value last;
    std::uint64_t changes = 0;
  };
  auto seen = std::make_shared<Seen>(Seen{shown(), 0});
  return [seen, shown = std::move(shown)]() mutable {
    Value now = shown();
    if (!(now == seen->last)) {
      seen->last = std::move(now);
      ++seen->changes;
    }
    return seen->changes;
  };
}
