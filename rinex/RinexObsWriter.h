#pragma once
// The observation side of a conversion: the epoch the log readers fill, the output file names,
// the observation header and epoch records, the signal-strength digit, and the number layouts
// with a 'D' exponent that the navigation files use.

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "rinex/RinexNavWriter.h"

class CRinexOutputFile;
struct RinexEngineState;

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

enum RinexFileType : int {
  RINEX_FILE_OBSERVATION = 0,
  RINEX_FILE_GPS_NAV = 1,
  RINEX_FILE_MIXED_NAV = 2,
  RINEX_FILE_GLONASS_NAV = 3,
  RINEX_FILE_SBAS_NAV = 4,
};
char RinexFileTypeLetter(RinexFileType type);

// stem: a path whose last component is the input's title (the directory ends with '/').
// The name is ssssddd0.yyt from the first observation date of the state.
std::string MakeRinexFileName(const std::string& stem, RinexFileType type, int firstDayOfYear, int firstYear);

// Writes the header; timeLinesOffset, when given, gets the file offset of its TIME OF FIRST OBS
// line, which TIME OF LAST OBS follows (RinexTimeOfObsLines rewrites the two in place).
void WriteObsHeader(CRinexOutputFile& file, const RinexEngineState& state, std::int64_t* timeLinesOffset = nullptr);
// The header's TIME OF FIRST OBS and TIME OF LAST OBS lines.
std::string RinexTimeOfObsLines(const RinexDate& first, const RinexDate& last);
// Ends the file's last line.
void WriteObsEndOfFile(CRinexOutputFile& file);

// How much earlier or later than the interval an epoch may come and still be the next one:
// receivers steer their clocks in millisecond steps.
double RinexSpacingTolerance(double interval);

// Writes the epoch records of one observation file and keeps, for every phase, what was last
// written of it, from which it flags a loss of lock: when the receiver's slip counter differs
// from the one last written, and on the first phase after a gap (the phase was not written at the
// epoch before, or the epoch before lies more than an interval back).
class CRinexEpochWriter {
 public:
  // Writes one epoch record, or nothing when no satellite qualifies; answers whether it wrote.
  bool Write(CRinexOutputFile& file, const RinexEngineState& state, const ObsEpoch& epoch);
  std::int64_t EpochsWritten() const { return m_nWritten; }
  // Week and seconds of week of the first and the last epoch written.
  std::uint16_t FirstWeek() const { return m_firstWeek; }
  double FirstSeconds() const { return m_firstSeconds; }
  std::uint16_t LastWeek() const { return m_lastWeek; }
  double LastSeconds() const { return m_lastSeconds; }

 private:
  struct PhaseLock {
    std::int64_t epoch = -1;  // index of the epoch whose record holds it; -1: never written
    std::uint16_t slip = 0;
  };
  PhaseLock& Lock(const SatKey& key, int frequency);
  // The loss-of-lock digit of a phase about to be written in epoch m_nWritten.
  int LossOfLock(const PhaseLock& lock, std::uint16_t slip, bool epochGap) const;

  std::array<std::array<PhaseLock, 2 * 256>, 3> m_locks{};  // by system, then prn * 2 + frequency
  std::int64_t m_nWritten = 0;
  std::uint16_t m_firstWeek = 0;
  double m_firstSeconds = 0.0;
  std::uint16_t m_lastWeek = 0;
  double m_lastSeconds = 0.0;
};

int SignalStrengthDigit(float cn0);
// Both number layouts write into out (at least RINEX_NUMBER_BUFFER bytes, precision at most 16),
// terminate it and answer the length: width, more only for a three-digit exponent.
inline constexpr int RINEX_NUMBER_BUFFER = 32;
// Fortran-style " -.ddddD+ee": sign, point, the leading digit and precision - 1 decimals of the
// %e rendering (the last decimal dropped), exponent + 1.
int FormatRinexDouble(double value, char* out, int width, int precision);
// printf %e layout with 'D', right-aligned in width characters.
int FormatRinexDoubleExp(double value, char* out, int width, int precision);

// One formatted number that lives as long as the expression that made it.
class RinexNumber {
 public:
  RinexNumber(double value, int width, int precision, bool exponentLayout) {
    if (exponentLayout)
      FormatRinexDoubleExp(value, m_text, width, precision);
    else
      FormatRinexDouble(value, m_text, width, precision);
  }
  const char* c_str() const { return m_text; }

 private:
  char m_text[RINEX_NUMBER_BUFFER];
};
// The value as "%14.3f" in out[0..13]; false (out untouched) when it does not fit 14 characters.
bool FormatRinexF14_3(double value, char* out);
