#include "dialogs/LogRollover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/dialogs/LocalClock.h"

namespace {

using ::testing::ElementsAre;
using Action = CGpsRollover::Action;


TEST(LocalRollover, SwitchesOnceWhenMidnightLiesBetweenTwoTicks) {
  const struct {
    const char* what;
    std::time_t previous;
    std::time_t now;
    bool due;
  } cases[] = {
      {"tick on midnight", LocalTimeOf(2026, 3, 1, 23, 59, 59), LocalTimeOf(2026, 3, 2, 0, 0, 0), true},
      {"late tick", LocalTimeOf(2026, 3, 1, 23, 59, 59), LocalTimeOf(2026, 3, 2, 0, 0, 2), true},
      {"tick skipped for a minute", LocalTimeOf(2026, 3, 1, 23, 59, 30), LocalTimeOf(2026, 3, 2, 0, 1, 0), true},
      {"before midnight", LocalTimeOf(2026, 3, 1, 23, 59, 58), LocalTimeOf(2026, 3, 1, 23, 59, 59), false},
      {"right after midnight", LocalTimeOf(2026, 3, 2, 0, 0, 0), LocalTimeOf(2026, 3, 2, 0, 0, 1), false},
      {"clock went back over midnight", LocalTimeOf(2026, 3, 2, 0, 0, 5), LocalTimeOf(2026, 3, 1, 23, 59, 0), false},
  };
  for (const auto& c : cases) {
    CLocalRollover rollover;
    rollover.Start(c.previous, 0);
    EXPECT_EQ(rollover.Tick(c.now), c.due) << c.what;
  }
}

TEST(LocalRollover, EveryDayAtTheChosenTime) {
  CLocalRollover rollover;
  rollover.Start(LocalTimeOf(2026, 3, 1, 9, 0, 0), 12 * 3600);
  int switches = 0;
  // Ticks every 7 s for two days: noon is passed twice.
  for (std::time_t t = LocalTimeOf(2026, 3, 1, 9, 0, 7); t < LocalTimeOf(2026, 3, 3, 9, 0, 0); t += 7) switches += rollover.Tick(t);
  EXPECT_EQ(switches, 2);
  EXPECT_EQ(rollover.NextRolloverAfter(LocalTimeOf(2026, 3, 1, 12, 0, 0)), LocalTimeOf(2026, 3, 2, 12, 0, 0));
  EXPECT_EQ(rollover.NextRolloverAfter(LocalTimeOf(2026, 3, 1, 11, 59, 59)), LocalTimeOf(2026, 3, 1, 12, 0, 0));
}

// Feeds 1-Hz samples from (week, tow) on and collects what each one asks for.
struct GpsRun {
  CGpsRollover::SDayMemory memory;
  CGpsRollover rollover{memory};
  std::vector<std::string> log;

  Action Feed(int week, int towMs, bool waiting = false) { return rollover.Sample(week, towMs, waiting, "[PVT1B]", log); }
};

TEST(GpsRollover, SwitchesAtTheLastSampleBeforeMidnightAndSkipsTheFirstAfter) {
  GpsRun run;
  run.rollover.Reset();
  EXPECT_EQ(run.Feed(2200, 86396000, true), Action::OpenFirst);
  run.rollover.NoteGpsFolderChanged();
  // The first sample after opening has no predecessor in the check: skipped without a word.
  EXPECT_EQ(run.Feed(2200, 86397000), Action::Skipped);
  EXPECT_EQ(run.Feed(2200, 86398000), Action::None);
  EXPECT_EQ(run.Feed(2200, 86399000), Action::SwitchPredicted);
  EXPECT_EQ(run.rollover.FolderTowMs(Action::SwitchPredicted, 86399000), 86400000);
  run.rollover.NoteGpsFolderChanged();
  EXPECT_EQ(run.Feed(2200, 86400000), Action::Skipped);
  EXPECT_EQ(run.Feed(2200, 86401000), Action::None);
  EXPECT_EQ(run.Feed(2200, 86402000), Action::None);
  EXPECT_THAT(run.log, ElementsAre("Skipping over [PVT1B] - the day (1) differs from last (0)."));
}

TEST(GpsRollover, WeekEndSwitchesIntoTheNextWeeksFirstDay) {
  GpsRun run;
  run.rollover.Reset();
  run.Feed(2200, 604796000, true);
  run.Feed(2200, 604797000);
  EXPECT_EQ(run.Feed(2200, 604798000), Action::None);
  EXPECT_EQ(run.Feed(2200, 604799000), Action::SwitchPredicted);
  EXPECT_EQ(run.rollover.FolderTowMs(Action::SwitchPredicted, 604799000), 604800000);
  run.rollover.NoteGpsFolderChanged();
  EXPECT_EQ(run.Feed(2201, 0), Action::Skipped);
  EXPECT_EQ(run.Feed(2201, 1000), Action::None);
  EXPECT_THAT(run.log, ElementsAre("Skipping over [PVT1B] - the week (2201) differs from last (2200)."));
}

TEST(GpsRollover, AnIrregularGapSwitchesOnTheFirstSampleOfTheNewDay) {
  GpsRun run;
  run.rollover.Reset();
  run.Feed(2200, 86390000, true);
  run.Feed(2200, 86391000);
  EXPECT_EQ(run.Feed(2200, 86392000), Action::None);
  // Nothing arrived across midnight; the sample check skips the first of the new day ...
  EXPECT_EQ(run.Feed(2200, 86410000), Action::Skipped);
  // ... and the next one notices the day change.
  EXPECT_EQ(run.Feed(2200, 86411000), Action::SwitchDay);
}

TEST(GpsRollover, TimeRunningBackIsSkipped) {
  GpsRun run;
  run.rollover.Reset();
  run.Feed(2200, 5000, true);
  run.Feed(2200, 6000);
  EXPECT_EQ(run.Feed(2200, 4000), Action::Skipped);
  EXPECT_THAT(run.log, ElementsAre("Skipping over [PVT1B] - the time (4000) is smaller than last (6000)."));
}

TEST(GpsRollover, TheDayMemoryOutlivesARun) {
  GpsRun run;
  run.rollover.Reset();
  run.Feed(2200, 86395000, true);
  run.Feed(2200, 86396000);
  run.Feed(2200, 86397000);
  // A new run in the same process, a day later: its first samples switch nothing (no previous
  // time in this run), and the day memory carries on.
  run.rollover.Reset();
  run.Feed(2200, 172805000, true);
  run.Feed(2200, 172806000);
  EXPECT_EQ(run.Feed(2200, 172807000), Action::None);
  EXPECT_EQ(run.memory.nLastGpsDay, 2);
}

}  // namespace
