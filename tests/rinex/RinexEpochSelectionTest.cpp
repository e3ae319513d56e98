/*
 * Feeds short lists of epoch times to SelectRinexEpoch and checks the verdicts together with the
 * interval and time fields left in the engine state. SetUp gives each test a state with default
 * values, and Run judges one list as one pass. Interval changes stay in the state between Run
 * calls, so tests with several calls set the interval before each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rinex/RinexEngine.h"

namespace {

using V = RinexEpochVerdict;

class RinexEpochSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRinexDefaults(*state); }
  // The verdicts for epochs at the given seconds of week 2300.
  std::vector<V> Run(RinexPassSelection pass, const std::vector<double>& seconds) {
    std::vector<V> verdicts;
    // pass is Run's own copy and lives for the whole list, so a later Run starts a new pass while
    // *state carries on.
    for (double t : seconds) verdicts.push_back(SelectRinexEpoch(*state, pass, 2300, t));
    return verdicts;
  }
  RinexPassSelection FirstPass() {
    RinexPassSelection p;
    p.firstPass = true;
    return p;
  }
  std::unique_ptr<RinexEngineState> state = std::make_unique<RinexEngineState>();
};

}  // namespace

TEST_F(RinexEpochSelectionTest, IntervalIsLearnedAndFixed) {
  // 2.5 lies only 0.5 s after the accepted 2, under the 1 s interval, so it is skipped.
  EXPECT_EQ(Run(FirstPass(), {0, 1, 2, 2.5, 3}), (std::vector<V>{V::Accept, V::Accept, V::Accept, V::Skip, V::Accept}));
  EXPECT_TRUE(state->intervalFixed);
  EXPECT_DOUBLE_EQ(state->interval, 1.0);  // fixed at the third epoch; later spacings do not change it
  EXPECT_EQ(state->lastSeconds, 3.0);
}

TEST_F(RinexEpochSelectionTest, ShrinkingSpacingFixesTheInterval) {
  // The spacing drops from 1 s to 0.5 s, and the smaller one must win.
  Run(FirstPass(), {10, 11, 11.5, 12});
  EXPECT_TRUE(state->intervalFixed);
  EXPECT_DOUBLE_EQ(state->interval, 0.5);
}

TEST_F(RinexEpochSelectionTest, TwoEpochsGiveTheirSpacing) {
  // Two epochs give a single spacing with nothing to confirm it, so it is measured but not fixed.
  Run(FirstPass(), {30, 60});
  EXPECT_FALSE(state->intervalFixed);
  EXPECT_DOUBLE_EQ(state->measuredInterval, 30.0);
}

TEST_F(RinexEpochSelectionTest, RepeatedOrBackwardsTagsAreSkippedAndDoNotFixTheInterval) {
  // -1 + 604800 is 604799, one second before 0 modulo the week.
  EXPECT_EQ(Run(FirstPass(), {0, 0, -1 + 604800, 1, 2}),
            (std::vector<V>{V::Accept, V::Skip, V::Skip, V::Accept, V::Accept}));
  EXPECT_DOUBLE_EQ(state->interval, 1.0);
  EXPECT_TRUE(state->intervalFixed);
}

TEST_F(RinexEpochSelectionTest, AUserIntervalStaysAsGiven) {
  state->interval = 30;
  state->intervalFixed = true;
  // 89.99 is 29.991 s after 59.999 and passes; 119.9 comes 90 ms early and does not.
  EXPECT_EQ(Run(FirstPass(), {0, 1, 2, 30, 59.999, 89.99, 119.9}),
            (std::vector<V>{V::Accept, V::Skip, V::Skip, V::Accept, V::Accept, V::Accept, V::Skip}));
  EXPECT_DOUBLE_EQ(state->interval, 30.0);
}

TEST_F(RinexEpochSelectionTest, EarlyEpochsWithinTenMillisecondsOrATenthOfTheInterval) {
  state->interval = 30;
  state->intervalFixed = true;
  // A millisecond early is still the next epoch.
  EXPECT_EQ(Run(RinexPassSelection{}, {0, 29.999, 59.99, 89.97}), (std::vector<V>{V::Accept, V::Accept, V::Accept, V::Skip}));
  state->interval = 0.05;
  // A tenth of 0.05 s is 5 ms: 0.044 is 6 ms early and is skipped.
  EXPECT_EQ(Run(RinexPassSelection{}, {0, 0.044, 0.0949, 0.1}), (std::vector<V>{V::Accept, V::Skip, V::Accept, V::Skip}));
}

TEST_F(RinexEpochSelectionTest, AlignmentOfTheFirstEpoch) {
  state->interval = 15;
  state->intervalFixed = true;
  // A pass starts only near a multiple of 15 s, so 7.5 and 8 wait for 15.005.
  EXPECT_EQ(Run(RinexPassSelection{}, {7.5, 8, 15.005, 29.9, 30.02}),
            (std::vector<V>{V::Skip, V::Skip, V::Accept, V::Skip, V::Accept}));
  state->interval = 60;  // no alignment beyond 30 s
  EXPECT_EQ(Run(RinexPassSelection{}, {7.5}), (std::vector<V>{V::Accept}));
  RinexPassSelection legacyFirst = FirstPass();
  legacyFirst.alignment = false;
  state->interval = 15;
  EXPECT_EQ(Run(legacyFirst, {7.5}), (std::vector<V>{V::Accept}));
}

TEST_F(RinexEpochSelectionTest, StartAndEndKeys) {
  state->startSet = true;
  // The key is week plus seconds times 1e-6.
  state->start = 2300 + 100e-6;
  state->endSet = true;
  state->end = 2300 + 200e-6;
  // The spacing test comes first: an epoch too close to the last one is skipped, not taken as
  // the end.
  EXPECT_EQ(Run(FirstPass(), {99, 100, 150, 200, 201, 250}),
            (std::vector<V>{V::Skip, V::Accept, V::Accept, V::Accept, V::Skip, V::EndOfPass}));
  EXPECT_EQ(state->firstSeconds, 100);
  EXPECT_EQ(state->lastSeconds, 200);
}
