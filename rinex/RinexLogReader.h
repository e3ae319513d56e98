#pragma once
// What a log reader hands the conversion, one item at a time: measurement epochs, ephemerides,
// the marker position, the GPS ionosphere and UTC parameters, and GLONASS almanac data. A reader
// reads a log of one kind (bracketed binary messages, or the earlier generation's STX blocks) and
// knows nothing of the files written from it.

#include <array>
#include <cstdint>

#include "rinex/RinexRecords.h"

enum class RinexItemKind {
  End,  // the log has ended
  Busy,  // a stretch of the log held nothing: time to report progress
  Epoch,  // Epoch(): a measurement epoch holding data
  GpsEphemeris,  // id, gps
  GlonassEphemeris,  // id, glonass
  Position,  // latitude, longitude, height
  GpsIonosphere,  // ionosphere
  GlonassAlmanac,  // glonassFrequency, tauC when tauCKnown
};

// The kinds of items a pass asks for; a reader decodes nothing else.
enum RinexWant : unsigned {
  RINEX_WANT_EPOCHS = 1u << 0,
  RINEX_WANT_EPHEMERIDES = 1u << 1,
  RINEX_WANT_POSITION = 1u << 2,
  RINEX_WANT_ALMANACS = 1u << 3,  // the ionosphere and UTC, GLONASS almanacs
};

struct RinexLogItem {
  RinexItemKind kind = RinexItemKind::End;
  int id = 0;  // PRN of a GPS ephemeris, slot of a GLONASS one
  GpsEphemeris gps;
  GlonassEphemerisRecord glonass;
  double latitude = 0.0;  // rad
  double longitude = 0.0;  // rad
  double height = 0.0;  // m
  RinexIonosphere ionosphere;
  std::array<int, 25> glonassFrequency{};  // by almanac slot 1..24
  bool tauCKnown = false;
  double tauC = 0.0;
};

// Bytes a reader passes without an item before it answers Busy.
inline constexpr std::int64_t RINEX_BUSY_BYTES = 256 << 10;

class RinexLogReader {
 public:
  virtual ~RinexLogReader() = default;
  // Back to the start of the log for a new pass that asks for wants (RinexWant bits).
  virtual void Rewind(unsigned wants) = 0;
  // What the rest of the pass asks for.
  virtual void SetWants(unsigned wants) = 0;
  // The next item. Throws RinexReadError when the log cannot be read.
  virtual void Next(RinexLogItem& item) = 0;
  // The epoch of the last Epoch item; its records carry over from epoch to epoch.
  virtual ObsEpoch& Epoch() = 0;
  // Bytes of the log read in this pass.
  virtual std::int64_t Position() const = 0;
  // Damaged frames or blocks passed over in this pass, and their bytes.
  virtual std::int64_t SkippedFrames() const = 0;
  virtual std::int64_t SkippedBytes() const = 0;
};
