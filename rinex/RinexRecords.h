#pragma once
// What the log readers hand over and the writers take: measurement epochs with their satellites
// and observations, GPS ephemerides (a GLONASS one is the message's own record), calendar dates,
// the GPS ionosphere and UTC parameters, and what a run knows for the files' headers. The readers
// and the writers both stand on this; it knows neither.

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "messages/KivoEPHEM1B.h"

// Observable indexes, in the order the header and every record list them.
enum RinexObservable : int {
  OBS_C1 = 0,
  OBS_C2 = 1,  // RINEX 2.11 only
  OBS_L1 = 2,
  OBS_L2 = 3,
  OBS_P2 = 4,
  OBS_P1 = 5,
  OBS_D1 = 6,
  OBS_D2 = 7,
  OBS_COUNT = 8,
};
inline constexpr std::array<const char*, OBS_COUNT> RINEX_OBSERVABLE_CODES = {"C1", "C2", "L1", "L2",
                                                                              "P2", "P1", "D1", "D2"};

enum RinexSystem : std::uint8_t { RINEX_SYS_GPS = 0, RINEX_SYS_GLONASS = 1, RINEX_SYS_SBAS = 2 };

struct SatKey {
  std::uint8_t prn = 0;  // GLONASS: slot
  std::uint8_t system = RINEX_SYS_GPS;
  friend bool operator<(const SatKey& a, const SatKey& b) {
    return a.system != b.system ? a.system < b.system : a.prn < b.prn;
  }
  friend bool operator==(const SatKey&, const SatKey&) = default;
};

struct FrequencyObservation {
  int codeValid = 0;
  int pValid = 0;
  int phaseValid = 0;
  int dopplerValid = 0;
  double codeRange = 0.0;  // m
  double pRange = 0.0;  // m
  double phase = 0.0;  // cycles
  double doppler = 0.0;  // Hz
  std::uint16_t slipCount = 0;  // the receiver's cycle-slip counter of the phase
  std::uint8_t codeStrength = 0;
  std::uint8_t pStrength = 0;
};

struct SatObservation {
  SatKey key;
  FrequencyObservation l1;
  FrequencyObservation l2;
};

void ClearFrequencyObservation(FrequencyObservation& obs);
void InitGpsSatObservation(SatObservation& sat, std::uint8_t prn);
void InitGlonassSatObservation(SatObservation& sat, std::uint8_t prn);
void InitSbasSatObservation(SatObservation& sat, std::uint8_t prn);
// The signal-strength digit (0..9) of a C/N0 in dB-Hz.
int SignalStrengthDigit(float cn0);

// A set of small numbers 0..255 with ordered iteration and no allocation.
class RinexSmallSet {
 public:
  bool Contains(int n) const { return n >= 0 && n < 256 && (m_words[n >> 6] >> (n & 63)) & 1u; }
  void Insert(int n) {
    if (n >= 0 && n < 256) m_words[n >> 6] |= std::uint64_t{1} << (n & 63);
  }
  void Erase(int n) {
    if (n >= 0 && n < 256) m_words[n >> 6] &= ~(std::uint64_t{1} << (n & 63));
  }
  void Clear() { m_words = {}; }
  bool Empty() const { return (m_words[0] | m_words[1] | m_words[2] | m_words[3]) == 0; }
  int Size() const {
    return std::popcount(m_words[0]) + std::popcount(m_words[1]) + std::popcount(m_words[2]) + std::popcount(m_words[3]);
  }
  // Calls f(n) for every member in increasing order.
  template <typename F>
  void ForEach(F&& f) const {
    for (int w = 0; w < 4; ++w) {
      for (std::uint64_t bits = m_words[static_cast<std::size_t>(w)]; bits; bits &= bits - 1)
        f(w * 64 + std::countr_zero(bits));
    }
  }

 private:
  std::array<std::uint64_t, 4> m_words{};
};

// The satellites of one system in an epoch, by PRN (or slot), kept in place from epoch to epoch.
class SatObservationMap {
 public:
  SatObservation* Find(std::uint8_t prn) { return m_present.Contains(prn) ? &m_sats[prn] : nullptr; }
  // The record of prn; a fresh one (made by init) when there is none yet.
  SatObservation& Get(std::uint8_t prn, void (*init)(SatObservation&, std::uint8_t)) {
    if (!m_present.Contains(prn)) {
      init(m_sats[prn], prn);
      m_present.Insert(prn);
    }
    return m_sats[prn];
  }
  void Erase(std::uint8_t prn) { m_present.Erase(prn); }
  // A new epoch: every measurement of the records is invalid until the epoch sets it (P and
  // Doppler included, so a range that stopped is not repeated).
  void ClearValidity();
  // Drops the records the epoch left without code or phase.
  void RemoveUnmeasured();
  void Clear() { m_present.Clear(); }
  bool Empty() const { return m_present.Empty(); }
  template <typename F>
  void ForEach(F&& f) {
    m_present.ForEach([&](int prn) { f(m_sats[static_cast<std::size_t>(prn)]); });
  }
  template <typename F>
  void ForEach(F&& f) const {
    m_present.ForEach([&](int prn) { f(m_sats[static_cast<std::size_t>(prn)]); });
  }

 private:
  std::array<SatObservation, 256> m_sats{};
  RinexSmallSet m_present;
};

struct ObsEpoch {
  std::uint16_t week = 0;
  double seconds = 0.0;  // of week
  int hasData = 0;
  SatObservationMap gps;
  SatObservationMap glonass;
  SatObservationMap sbas;
};

struct GpsEphemeris {
  int week = 0;  // full GPS week of the transmission, resolved from the 10-bit broadcast week
  double transmissionTime = 0.0;  // seconds of that week, set by the caller
  int svHealth = 0;  // 0 or 1
  int uraIndex = 0;
  double svAccuracy = 0.0;  // m
  int codesOnL2 = 0;
  int l2PDataFlag = 0;
  int iode = 0;
  int iodc = 0;
  double tgd = 0.0;
  double m0 = 0.0;
  double e = 0.0;
  double i0 = 0.0;
  double omega = 0.0;
  double idot = 0.0;
  double omegaDot = 0.0;
  double deltaN = 0.0;
  double omega0 = 0.0;
  double cuc = 0.0;
  double cus = 0.0;
  double cic = 0.0;
  double cis = 0.0;
  double crc = 0.0;
  double crs = 0.0;
  double toe = 0.0;
  double toc = 0.0;
  double af0 = 0.0;
  double af1 = 0.0;
  double af2 = 0.0;
  double sqrtA = 0.0;
};

struct RinexDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double seconds = 0.0;
};

using GpsSubframeWords = std::array<std::uint32_t, 24>;  // subframes 1..3, words 3..10 each

// Decodes the 24 data words (the low 24 bits of each). The 10-bit week is resolved to the full
// week within 512 weeks of referenceWeek (a full week the log gives, such as a measurement's).
void DecodeGpsSubframes(const GpsSubframeWords& words, int prn, int referenceWeek, GpsEphemeris& eph);
std::int16_t SignExtend16(std::uint32_t value, int bits);
std::int32_t SignExtend32(std::uint32_t value, int bits);

// The GPS ionosphere and UTC parameters.
struct RinexIonosphere {
  std::array<double, 4> alpha{};
  std::array<double, 4> beta{};
  double a0 = 0.0;
  double a1 = 0.0;
  std::int32_t t = 0;
  std::int16_t w = 0;
  std::int16_t leapSeconds = 0;
};

// What a run knows for the files' headers and how it selects epochs.
struct RinexEngineState {
  // Epoch selection.
  double interval = 0.0;
  bool intervalFixed = false;
  bool startSet = false;
  double start = 0.0;
  bool endSet = false;
  double end = 0.0;
  double measuredInterval = 0.0;
  std::uint16_t firstWeek = 0;
  double firstSeconds = 0.0;
  std::uint16_t lastWeek = 0;
  double lastSeconds = 0.0;
  bool anyEpochWithData = false;  // the first pass met at least one epoch holding data

  // Options copied in.
  bool ephemerisOnly = false;
  int doppler = 0;
  double version = 2.11;

  // Header texts.
  std::string program;
  std::string runBy;
  std::string date;
  std::string observer;
  std::string receiverNumber;
  std::string receiverType;
  std::string receiverVersion;
  std::string antennaNumber;
  std::string antennaType;
  std::string agency;
  std::string comment;
  std::string markerName;

  // Marker position.
  double latitude = 0.0;  // rad
  double longitude = 0.0;  // rad
  double height = 0.0;  // m
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  bool positionKnown = false;

  double deltaH = 0.0;
  double deltaE = 0.0;
  double deltaN = 0.0;
  int wavelengthFactorL1 = 1;
  int wavelengthFactorL2 = 1;

  // Satellites observed, ephemeris identifiers, observables present.
  RinexSmallSet gpsObserved;
  RinexSmallSet glonassObserved;
  RinexSmallSet sbasObserved;
  RinexSmallSet gpsEphemerisIds;
  RinexSmallSet glonassEphemerisIds;
  RinexSmallSet observables;

  RinexDate firstObsDate;
  RinexDate lastObsDate;

  // GPS ionosphere and UTC, from the log (the leap seconds also from the user).
  RinexIonosphere ionosphere;
  bool ionosphereKnown = false;
  bool leapSecondsKnown = false;  // from the log's UTC parameters or the user

  // GLONASS.
  bool glonassAlmanacKnown = false;
  double tauC = 0.0;
  bool tauCKnown = false;
  std::array<int, 25> glonassFrequency{};  // by almanac slot 1..24
};
