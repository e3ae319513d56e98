#include "rinex/RinexWriter.h"

namespace {

// Names the file the user will look for, not the new one that is removed.
std::string WriteFailure(const CRinexOutputFile& file, const std::string& name) {
  return "Unable to write the file " + name + " (" + file.ErrorText() + ").";
}

std::string FileName(const std::string& stem, RinexFileType type, const RinexDate& first) {
  return MakeRinexFileName(stem, type, RinexDayOfYear(first.day, first.month, first.year), first.year);
}

// The file is made under a new name beside the one it will get, named from it: never longer
// than the output's own name allows, whatever the log's name.
bool OpenOutput(CRinexOutputFile& file, const std::string& stem, RinexFileType type, const RinexDate& first,
                const char* what, std::string* failure) {
  const std::string name = FileName(stem, type, first);
  if (file.Open(name)) return true;
  if (failure) *failure = std::string("Unable to open ") + what + " file: " + name + " (" + file.ErrorText() + ").";
  return false;
}

// The date the files are named after: that of the first epoch written, else that of the log's.
RinexDate NameDate(const CRinexEpochWriter& epochs, RinexDate first) {
  if (epochs.EpochsWritten() > 0) GpsWeekSecondsToDate(epochs.FirstWeek(), epochs.FirstSeconds(), first);
  return first;
}

}  // namespace

bool CRinexWriter::Open(const std::string& stem, const RinexDate& first, bool gpsNav, bool glonassNav, std::string* failure) {
  m_strStem = stem;
  m_first = first;
  if (!OpenOutput(m_obs, stem, RINEX_FILE_OBSERVATION, first, "Observation", failure)) return false;
  if (gpsNav && !OpenOutput(m_gpsNav, stem, RINEX_FILE_GPS_NAV, first, "Ephemeris", failure)) return false;
  if (glonassNav && !OpenOutput(m_glonassNav, stem, RINEX_FILE_GLONASS_NAV, first, "Ephemeris", failure)) return false;
  return true;
}

void CRinexWriter::WriteHeaders(const RinexEngineState& state) {
  WriteObsHeader(m_obs, state, &m_nTimeLinesOffset);
  if (m_gpsNav.IsOpen()) WriteGpsNavHeader(m_gpsNav, state);
  if (m_glonassNav.IsOpen()) WriteGlonassNavHeader(m_glonassNav, state);
}

void CRinexWriter::WriteGpsNav(int prn, const GpsEphemeris& eph) { WriteGpsNavRecord(m_gpsNav, prn, eph); }

void CRinexWriter::WriteGlonassNav(int slot, const GlonassEphemerisRecord& eph, const RinexEngineState& state) {
  WriteGlonassNavRecord(m_glonassNav, slot, eph, state);
}

bool CRinexWriter::Failed() const { return m_obs.Failed() || m_gpsNav.Failed() || m_glonassNav.Failed(); }

std::string CRinexWriter::FinalName(const CRinexOutputFile& file) const {
  const RinexFileType type = &file == &m_obs      ? RINEX_FILE_OBSERVATION
                             : &file == &m_gpsNav ? RINEX_FILE_GPS_NAV
                                                  : RINEX_FILE_GLONASS_NAV;
  return FileName(m_strStem, type, NameDate(m_epochs, m_first));
}

std::string CRinexWriter::FailureText() const {
  for (const CRinexOutputFile* file : {&m_obs, &m_gpsNav, &m_glonassNav}) {
    if (file->Failed()) return WriteFailure(*file, FinalName(*file));
  }
  return {};
}

bool CRinexWriter::Finish(std::string* failure) {
  // The header tells the epochs the body holds.
  if (m_epochs.EpochsWritten() > 0) {
    RinexDate last;
    GpsWeekSecondsToDate(m_epochs.LastWeek(), m_epochs.LastSeconds(), last);
    m_obs.Patch(m_nTimeLinesOffset, RinexTimeOfObsLines(NameDate(m_epochs, m_first), last));
  }
  WriteObsEndOfFile(m_obs);
  m_gpsNav.Put('\n');
  m_glonassNav.Put('\n');

  // Every file on the disk before any takes its name, so a failed one leaves none named.
  for (CRinexOutputFile* file : {&m_obs, &m_gpsNav, &m_glonassNav}) {
    if (!file->Flush()) {
      if (failure) *failure = WriteFailure(*file, FinalName(*file));
      Abandon();
      return false;
    }
  }
  for (CRinexOutputFile* file : {&m_obs, &m_gpsNav, &m_glonassNav}) {
    if (!file->IsOpen()) continue;
    const std::string name = FinalName(*file);
    if (!file->CloseAs(name)) {
      if (failure) *failure = "Unable to name the file " + name + " (" + file->ErrorText() + ").";
      Abandon();
      return false;
    }
  }
  return true;
}

void CRinexWriter::Abandon() {
  m_obs.Discard();
  m_gpsNav.Discard();
  m_glonassNav.Discard();
}
