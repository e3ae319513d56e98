#include "messages/GlonassFrequencyPlan.h"

#include <cmath>

namespace {

constexpr double kSpeedOfLight = 299792458.0;
constexpr std::int8_t kInitialChannels[GLONASS_SLOT_COUNT] = {0, -4, 5, 0,  0, -4, 5, 6,  -2, -7, 0, 0,
                                                              -2, -7, 0, 0, 4, -3, 3, 2, 4,  -3, 3, 2};

double Round14(double value) { return std::round(value * 1e14) / 1e14; }

struct ChannelTables {
  std::array<double, GLONASS_CHANNEL_COUNT> l1{};
  std::array<double, GLONASS_CHANNEL_COUNT> l2{};
  std::array<double, GLONASS_CHANNEL_COUNT> narrowLane{};

  ChannelTables() {
    for (int i = 0; i < GLONASS_CHANNEL_COUNT; ++i) {
      const int k = i + GLONASS_MIN_CHANNEL;
      const double f1 = 1602e6 + k * 0.5625e6;
      const double f2 = 1246e6 + k * 0.4375e6;
      l1[i] = Round14(kSpeedOfLight / f1);
      l2[i] = Round14(kSpeedOfLight / f2);
      narrowLane[i] = Round14(kSpeedOfLight / (f1 + f2));
    }
  }
};

const ChannelTables& Tables() {
  static const ChannelTables tables;
  return tables;
}

bool IsChannelIndex(int index) { return index >= 0 && index < GLONASS_CHANNEL_COUNT; }
bool IsSlot(int slot) { return slot >= 1 && slot <= GLONASS_SLOT_COUNT; }

GlonassSlotPlan PlanOfChannel(std::int8_t channel) {
  const int index = channel - GLONASS_MIN_CHANNEL;
  return {channel, Tables().l1[index], Tables().l2[index], Tables().narrowLane[index]};
}

}  // namespace

GlonassFrequencyPlan& GlonassFrequencyPlan::Instance() {
  static GlonassFrequencyPlan plan;
  return plan;
}

GlonassFrequencyPlan::GlonassFrequencyPlan() { ResetToInitialPlan(); }

double GlonassFrequencyPlan::GetChannelL1Wavelength(int index) {
  return IsChannelIndex(index) ? Tables().l1[index] : 0.0;
}
double GlonassFrequencyPlan::GetChannelL2Wavelength(int index) {
  return IsChannelIndex(index) ? Tables().l2[index] : 0.0;
}
double GlonassFrequencyPlan::GetChannelNarrowLaneWavelength(int index) {
  return IsChannelIndex(index) ? Tables().narrowLane[index] : 0.0;
}

std::int8_t GlonassFrequencyPlan::GetInitialChannel(int slot) {
  return IsSlot(slot) ? kInitialChannels[slot - 1] : GLONASS_CHANNEL_UNKNOWN;
}

GlonassSlotPlan GlonassFrequencyPlan::GetSlot(int slot) const {
  if (!IsSlot(slot)) return {};
  std::lock_guard lock(m_mutex);
  return m_aSlots[slot - 1];
}

int GlonassFrequencyPlan::SetGlonassChannel(int slot, std::int8_t channel) {
  if (!IsSlot(slot)) return 0;
  std::lock_guard lock(m_mutex);
  GlonassSlotPlan& entry = m_aSlots[slot - 1];
  if (channel < GLONASS_MIN_CHANNEL || channel > GLONASS_MAX_CHANNEL) {
    entry.channel = GLONASS_CHANNEL_UNKNOWN;
    return 0;
  }
  if (channel == entry.channel) return 0;
  entry = PlanOfChannel(channel);
  return 1;
}

void GlonassFrequencyPlan::SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane) {
  if (!IsSlot(slot)) return;
  std::lock_guard lock(m_mutex);
  GlonassSlotPlan& entry = m_aSlots[slot - 1];
  entry.l1Wavelength = l1;
  entry.l2Wavelength = l2;
  entry.narrowLaneWavelength = narrowLane;
}

void GlonassFrequencyPlan::ResetToInitialPlan() {
  std::lock_guard lock(m_mutex);
  for (int s = 0; s < GLONASS_SLOT_COUNT; ++s) m_aSlots[s] = PlanOfChannel(kInitialChannels[s]);
}

int SetGlonassChannel(int slot, std::int8_t channel) {
  return GlonassFrequencyPlan::Instance().SetGlonassChannel(slot, channel);
}

void SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane) {
  GlonassFrequencyPlan::Instance().SetGlonassSlotWavelengths(slot, l1, l2, narrowLane);
}
