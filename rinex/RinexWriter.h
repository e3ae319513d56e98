#pragma once
// The files of one conversion: the observation file and, when the log holds ephemerides, the GPS
// and GLONASS navigation files. They are written under temporary names in the output folder and
// get their RINEX names (ssssddd0.yyt, from the first epoch written) only when the run completes;
// a run that fails or is cancelled leaves nothing behind. The observation header's first and last
// observation times are those of the epochs written.

#include <cstdint>
#include <string>

#include "rinex/RinexObsWriter.h"
#include "rinex/RinexOutputFile.h"

class CRinexWriter {
 public:
  // stem: the output folder (ending with '/') and the input's title; first: the date of the log's
  // first epoch. Creates the observation file and the navigation files asked for; false with the
  // reason in failure when one cannot be made.
  bool Open(const std::string& stem, const RinexDate& first, bool gpsNav, bool glonassNav, std::string* failure);
  void WriteHeaders(const RinexEngineState& state);

  void WriteEpoch(const RinexEngineState& state, const ObsEpoch& epoch) { m_epochs.Write(m_obs, state, epoch); }
  bool HasGpsNav() const { return m_gpsNav.IsOpen(); }
  bool HasGlonassNav() const { return m_glonassNav.IsOpen(); }
  void WriteGpsNav(int prn, const GpsEphemeris& eph);
  void WriteGlonassNav(int slot, const GlonassEphemerisRecord& eph, const RinexEngineState& state);

  // Whether a write failed; the text for the user says which file and why.
  bool Failed() const;
  std::string FailureText() const;

  // Completes the files and gives them their names; false with the reason in failure when a write
  // or a rename failed (the files not yet named are then removed).
  bool Finish(std::string* failure);
  // Removes every file not yet named (also done when the writer goes).
  void Abandon();

  const CRinexEpochWriter& Epochs() const { return m_epochs; }

 private:
  // The name the file gets when the run completes: it dates from the first epoch written (from
  // the log's first epoch when none was), and is the one the user looks for.
  std::string FinalName(const CRinexOutputFile& file) const;

  std::string m_strStem;
  RinexDate m_first{};  // the log's first epoch, as Open was given it
  CRinexOutputFile m_obs;
  CRinexOutputFile m_gpsNav;
  CRinexOutputFile m_glonassNav;
  CRinexEpochWriter m_epochs;
  std::int64_t m_nTimeLinesOffset = 0;
};
