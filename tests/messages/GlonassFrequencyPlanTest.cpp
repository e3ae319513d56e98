/*
 * Checks the table of GLONASS frequency channels, the plan that gives each of 24 slots a channel
 * with its wavelengths, and the rules for changing a slot. Channels run from -7 to 13 and index
 * the tables as channel + 7, so channel 0 sits at index 7. The tests work on one shared plan
 * object, which the fixture restores around each of them. The last test runs one writer against
 * two readers.
 */
#include "messages/GlonassFrequencyPlan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class GlonassPlan : public ::testing::Test {
 protected:
  // The plan is a singleton that outlives a test, so a channel left behind by one test would break
  // the initial-table expectations of the next.
  void SetUp() override { GlonassFrequencyPlan::Instance().ResetToInitialPlan(); }
  void TearDown() override { GlonassFrequencyPlan::Instance().ResetToInitialPlan(); }
  GlonassFrequencyPlan& plan = GlonassFrequencyPlan::Instance();
};

TEST_F(GlonassPlan, ChannelTables) {
  EXPECT_DOUBLE_EQ(GlonassFrequencyPlan::GetChannelL1Wavelength(0), 0.18759745504322);
  EXPECT_DOUBLE_EQ(GlonassFrequencyPlan::GetChannelL2Wavelength(0), 0.24119672791271);
  EXPECT_DOUBLE_EQ(GlonassFrequencyPlan::GetChannelL1Wavelength(7), 0.18713636579276);
  EXPECT_EQ(GlonassFrequencyPlan::GetChannelNarrowLaneWavelength(7), 0.10526420575843);  // rounded to 14 decimals
  EXPECT_NEAR(GlonassFrequencyPlan::GetChannelL1Wavelength(20), 299792458.0 / (1602e6 + 13 * 0.5625e6), 1e-14);
  EXPECT_EQ(GlonassFrequencyPlan::GetChannelL1Wavelength(-1), 0.0);
  EXPECT_EQ(GlonassFrequencyPlan::GetChannelL2Wavelength(21), 0.0);
}

TEST_F(GlonassPlan, InitialSlotsCarryTheirChannelsWavelengths) {
  const int expected[] = {0, -4, 5, 0, 0, -4, 5, 6, -2, -7, 0, 0, -2, -7, 0, 0, 4, -3, 3, 2, 4, -3, 3, 2};
  for (int slot = 1; slot <= 24; ++slot) {
    GlonassSlotPlan entry = plan.GetSlot(slot);
    ASSERT_EQ(entry.channel, expected[slot - 1]) << slot;
    EXPECT_EQ(entry.l1Wavelength, GlonassFrequencyPlan::GetChannelL1Wavelength(entry.channel + 7)) << slot;
    EXPECT_EQ(entry.l2Wavelength, GlonassFrequencyPlan::GetChannelL2Wavelength(entry.channel + 7)) << slot;
  }
  EXPECT_EQ(plan.GetSlotChannel(0), GLONASS_CHANNEL_UNKNOWN);
  EXPECT_EQ(plan.GetSlotL1Wavelength(25), 0.0);
}

TEST_F(GlonassPlan, SetGlonassChannel) {
  const double slot5L1 = plan.GetSlotL1Wavelength(5);
  // 14 is one past the top channel 13. The call returns 0 but still has an effect: the slot's
  // channel becomes unknown, so a 0 does not mean that the slot is untouched.
  EXPECT_EQ(SetGlonassChannel(5, 14), 0);
  EXPECT_EQ(plan.GetSlotChannel(5), GLONASS_CHANNEL_UNKNOWN);
  EXPECT_EQ(plan.GetSlotL1Wavelength(5), slot5L1);  // wavelengths stay
  EXPECT_EQ(SetGlonassChannel(5, 0), 1);
  EXPECT_EQ(plan.GetSlotChannel(5), 0);
  EXPECT_EQ(plan.GetSlotL1Wavelength(5), GlonassFrequencyPlan::GetChannelL1Wavelength(7));
  EXPECT_EQ(SetGlonassChannel(5, 0), 0);  // unchanged
  EXPECT_EQ(SetGlonassChannel(5, -8), 0);
  EXPECT_EQ(SetGlonassChannel(25, 1), 0);
  EXPECT_EQ(SetGlonassChannel(0, 1), 0);
  EXPECT_EQ(SetGlonassChannel(10, 13), 1);
  EXPECT_EQ(plan.GetSlotL2Wavelength(10), GlonassFrequencyPlan::GetChannelL2Wavelength(20));
  SetGlonassSlotWavelengths(3, 1.0, 2.0, 0.5);
  EXPECT_EQ(plan.GetSlot(3).l2Wavelength, 2.0);
  SetGlonassSlotWavelengths(30, 1.0, 2.0, 0.5);  // ignored
}

// Two readers and one writer: every slot a reader sees must be one channel's whole entry.
// Run under ThreadSanitizer as well.
TEST_F(GlonassPlan, ReadersSeeWholeSlotsWhileAWriterUpdates) {
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  auto reader = [&] {
    while (!stop.load()) {
      for (int slot = 1; slot <= 24; ++slot) {
        GlonassSlotPlan entry = plan.GetSlot(slot);
        // An unknown slot may still hold the wavelengths of its former channel, so there is no
        // table entry to compare it with.
        if (entry.channel == GLONASS_CHANNEL_UNKNOWN) continue;
        const int index = entry.channel + 7;
        if (entry.l1Wavelength != GlonassFrequencyPlan::GetChannelL1Wavelength(index) ||
            entry.l2Wavelength != GlonassFrequencyPlan::GetChannelL2Wavelength(index) ||
            entry.narrowLaneWavelength != GlonassFrequencyPlan::GetChannelNarrowLaneWavelength(index))
          ++torn;
      }
    }
  };
  std::thread r1(reader), r2(reader);
  for (int round = 0; round < 2000; ++round)
    for (int slot = 1; slot <= 24; ++slot)
      SetGlonassChannel(slot, static_cast<std::int8_t>((slot + round) % 21 - 7));
  stop = true;
  // Both readers must end before torn is judged and before the locals they capture by reference go
  // away.
  r1.join();
  r2.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
