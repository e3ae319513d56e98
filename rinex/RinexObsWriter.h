#pragma once
// The observation side of a conversion: the output file names, the observation header and epoch
// records, and the number layouts with a 'D' exponent that the navigation files use.

#include <array>
#include <cstdint>
#include <string>

#include "rinex/RinexNavWriter.h"
#include "rinex/RinexRecords.h"

class CRinexOutputFile;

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
