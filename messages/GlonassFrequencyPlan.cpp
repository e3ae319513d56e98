/*
 * Keeps the frequency channel and the carrier wavelengths of each GLONASS slot, starting from a
 * built-in plan. Wavelengths per channel are computed once into tables, and setting a channel
 * copies its table row into the slot. Writers take a mutex and bracket their stores with
 * BeginUpdate and EndUpdate; GetSlot takes no lock and retries until the version shows that no
 * update overlapped its reads. The free functions at the end act on the single shared instance.
 */
#include "messages/GlonassFrequencyPlan.h"

#include <cmath>

namespace {

constexpr double kSpeedOfLight = 299792458.0;
// Indexed by slot - 1, since slots count from 1.
constexpr std::int8_t kInitialChannels[GLONASS_SLOT_COUNT] = {0, -4, 5, 0,  0, -4, 5, 6,  -2, -7, 0, 0,
                                                              -2, -7, 0, 0, 4, -3, 3, 2, 4,  -3, 3, 2};

double Round14(double value) { return std::round(value * 1e14) / 1e14; }

// Entry i belongs to channel i + GLONASS_MIN_CHANNEL. Channel 0 has 1602 MHz on L1 and 1246 MHz on
// L2, so its wavelengths are about 0.1871 m and 0.2406 m; the narrow lane divides by the sum, 2848
// MHz, giving about 0.1053 m.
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

// Built on the first call; the language makes initialization of a local static thread-safe, and
// the tables are constant afterwards.
const ChannelTables& Tables() {
  static const ChannelTables tables;
  return tables;
}

bool IsChannelIndex(int index) { return index >= 0 && index < GLONASS_CHANNEL_COUNT; }
bool IsSlot(int slot) { return slot >= 1 && slot <= GLONASS_SLOT_COUNT; }

// Does no range check: the channel must already be within the table, as SetGlonassChannel makes
// sure before calling.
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

static_assert(std::atomic<double>::is_always_lock_free, "slots are read without a lock");

// A slot out of range gets a value-initialized plan. Otherwise the four fields returned belong to
// one state of the slot, never a mix of two updates.
GlonassSlotPlan GlonassFrequencyPlan::GetSlot(int slot) const {
  if (!IsSlot(slot)) return {};
  const SlotCell& cell = m_aSlots[slot - 1];
  // An update releases each field after marking the version odd and releases the even version
  // after the fields; reading the version and then each field with acquire, a reader that sees any
  // field of an update also sees the version it changed.
  for (;;) {
    const std::uint32_t version = m_nVersion.load(std::memory_order_acquire);
    const GlonassSlotPlan entry{cell.channel.load(std::memory_order_acquire),
                                cell.l1Wavelength.load(std::memory_order_acquire),
                                cell.l2Wavelength.load(std::memory_order_acquire),
                                cell.narrowLaneWavelength.load(std::memory_order_acquire)};
    // An odd version means a writer was at work, a changed one that an update ran during the
    // reads. The second load can be relaxed because the acquire loads of the fields keep it after
    // them.
    if ((version & 1) == 0 && m_nVersion.load(std::memory_order_relaxed) == version) return entry;
    // An update ran meanwhile; it is a few stores long.
  }
}

// Makes the version odd. The caller holds m_mutex, so no other writer can step in between the load
// and the store: 4 becomes 5 here and 6 in EndUpdate.
void GlonassFrequencyPlan::BeginUpdate() {
  m_nVersion.store(m_nVersion.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The release order publishes the fields before the even version, so a reader that sees the new
// version also sees them.
void GlonassFrequencyPlan::EndUpdate() {
  m_nVersion.store(m_nVersion.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Call only between BeginUpdate and EndUpdate; the release stores pair with the acquire loads in
// GetSlot.
void GlonassFrequencyPlan::Store(SlotCell& cell, const GlonassSlotPlan& entry) {
  cell.channel.store(entry.channel, std::memory_order_release);
  cell.l1Wavelength.store(entry.l1Wavelength, std::memory_order_release);
  cell.l2Wavelength.store(entry.l2Wavelength, std::memory_order_release);
  cell.narrowLaneWavelength.store(entry.narrowLaneWavelength, std::memory_order_release);
}

// Returns 1 only when the slot took a new valid channel, 0 otherwise.
int GlonassFrequencyPlan::SetGlonassChannel(int slot, std::int8_t channel) {
  if (!IsSlot(slot)) return 0;
  std::lock_guard lock(m_mutex);
  SlotCell& cell = m_aSlots[slot - 1];
  // An out-of-range channel marks the slot unknown but leaves its wavelengths as they were.
  if (channel < GLONASS_MIN_CHANNEL || channel > GLONASS_MAX_CHANNEL) {
    BeginUpdate();
    cell.channel.store(GLONASS_CHANNEL_UNKNOWN, std::memory_order_release);
    EndUpdate();
    return 0;
  }
  // Setting the same channel again writes nothing, so wavelengths given through
  // SetGlonassSlotWavelengths survive it.
  if (channel == cell.channel.load(std::memory_order_relaxed)) return 0;
  BeginUpdate();
  Store(cell, PlanOfChannel(channel));
  EndUpdate();
  return 1;
}

void GlonassFrequencyPlan::SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane) {
  if (!IsSlot(slot)) return;
  std::lock_guard lock(m_mutex);
  SlotCell& cell = m_aSlots[slot - 1];
  BeginUpdate();
  // Keeps the slot's channel; the relaxed load is enough because writers exclude each other
  // through the mutex.
  Store(cell, {cell.channel.load(std::memory_order_relaxed), l1, l2, narrowLane});
  EndUpdate();
}

// Also run by the constructor, so slots are filled before Instance hands the plan out. All slots
// change under one version step, and a reader overlapping it retries.
void GlonassFrequencyPlan::ResetToInitialPlan() {
  std::lock_guard lock(m_mutex);
  BeginUpdate();
  for (int s = 0; s < GLONASS_SLOT_COUNT; ++s) Store(m_aSlots[s], PlanOfChannel(kInitialChannels[s]));
  EndUpdate();
}

int SetGlonassChannel(int slot, std::int8_t channel) {
  return GlonassFrequencyPlan::Instance().SetGlonassChannel(slot, channel);
}

void SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane) {
  GlonassFrequencyPlan::Instance().SetGlonassSlotWavelengths(slot, l1, l2, narrowLane);
}
