#pragma once
// The process-wide GLONASS frequency plan: carrier wavelengths by frequency channel (-7..+13)
// and, for each orbital slot (1..24), its frequency channel and that channel's wavelengths.
// Compact MEAS1B decoding, the MEAS2B decoder and the measurement view read it; GLONASS almanac
// decoding updates it. The GUI thread, the RINEX converter's thread and the data parsing tool's
// thread share it, and a reader never sees one slot's channel with another channel's wavelengths:
// updates take the plan's lock and mark the plan's version odd while they change it, and a reader,
// which takes no lock (compact MEAS1B decoding reads a slot for every GLONASS satellite), reads a
// slot again when the version was odd or changed under it.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

constexpr std::int8_t GLONASS_CHANNEL_UNKNOWN = -100;
constexpr int GLONASS_MIN_CHANNEL = -7;
constexpr int GLONASS_MAX_CHANNEL = 13;
constexpr int GLONASS_CHANNEL_COUNT = 21;  // index = channel + 7
constexpr int GLONASS_SLOT_COUNT = 24;

struct GlonassSlotPlan {
  std::int8_t channel = GLONASS_CHANNEL_UNKNOWN;
  double l1Wavelength = 0.0;  // metres
  double l2Wavelength = 0.0;
  double narrowLaneWavelength = 0.0;
};

class GlonassFrequencyPlan {
 public:
  static GlonassFrequencyPlan& Instance();

  // Wavelengths of frequency channel index k + 7 (0..20), in metres, rounded to 14 decimals;
  // 0 for an index outside the table.
  static double GetChannelL1Wavelength(int index);
  static double GetChannelL2Wavelength(int index);
  static double GetChannelNarrowLaneWavelength(int index);
  // The initial channel of slot 1..24 (GLONASS_CHANNEL_UNKNOWN outside).
  static std::int8_t GetInitialChannel(int slot);

  // Slot 1..24 as a whole; a slot outside gives GLONASS_CHANNEL_UNKNOWN and zero wavelengths.
  GlonassSlotPlan GetSlot(int slot) const;
  std::int8_t GetSlotChannel(int slot) const { return GetSlot(slot).channel; }
  double GetSlotL1Wavelength(int slot) const { return GetSlot(slot).l1Wavelength; }
  double GetSlotL2Wavelength(int slot) const { return GetSlot(slot).l2Wavelength; }
  double GetSlotNarrowLaneWavelength(int slot) const { return GetSlot(slot).narrowLaneWavelength; }

  // Slot outside 1..24: nothing changes, 0. Channel outside -7..+13: the slot's channel becomes
  // GLONASS_CHANNEL_UNKNOWN (its wavelengths stay), 0. The slot's own channel: 0. Otherwise the
  // slot takes the channel and its wavelengths, 1.
  int SetGlonassChannel(int slot, std::int8_t channel);
  // Stores a slot's three wavelengths; a slot outside 1..24 is ignored.
  void SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane);
  // Back to the fixed initial slot-to-channel plan.
  void ResetToInitialPlan();

 private:
  // A slot's fields, each read and written atomically.
  struct SlotCell {
    std::atomic<std::int8_t> channel{GLONASS_CHANNEL_UNKNOWN};
    std::atomic<double> l1Wavelength{0.0};
    std::atomic<double> l2Wavelength{0.0};
    std::atomic<double> narrowLaneWavelength{0.0};
  };

  GlonassFrequencyPlan();
  // With m_mutex held: the version goes odd before a change and even again after it; Store
  // releases each field.
  void BeginUpdate();
  void EndUpdate();
  void Store(SlotCell& cell, const GlonassSlotPlan& entry);

  std::mutex m_mutex;  // one update at a time
  std::atomic<std::uint32_t> m_nVersion{0};
  std::array<SlotCell, GLONASS_SLOT_COUNT> m_aSlots;
};

// The process-wide plan's update operations, as GLONASS almanac decoding calls them.
int SetGlonassChannel(int slot, std::int8_t channel);
void SetGlonassSlotWavelengths(int slot, double l1, double l2, double narrowLane);
