#include "rinex/RinexEngine.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

#include "messages/GpsTime.h"
#include "messages/KivoMEAS1B.h"
#include "rinex/RinexBracketedReader.h"
#include "rinex/RinexInputChecks.h"
#include "rinex/RinexLegacyReader.h"
#include "rinex/RinexReadError.h"

namespace {

constexpr double kIntervalTolerance = 1.1920928955078125e-07;  // 2^-23 s
constexpr int kProgressEvery = 32;  // messages between two looks at the file position

std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d  ", local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string SystemErrorText(int error) { return error ? std::strerror(error) : "unknown error"; }

void SetFailure(std::string* failure, std::string text) {
  if (failure) *failure = std::move(text);
}

bool OpenOutput(CRinexOutputFile& file, const std::string& path, const char* what, std::string* failure) {
  if (file.Open(path)) return true;
  SetFailure(failure, std::string("Unable to open ") + what + " file: " + path + " (" + SystemErrorText(errno) + ").");
  return false;
}

bool CloseOutput(CRinexOutputFile& file, std::string* failure) {
  if (!file.IsOpen()) return true;
  const std::string path = file.Path();
  errno = 0;
  if (file.Close()) return true;
  SetFailure(failure, "Unable to write the file " + path + " (" + SystemErrorText(errno) + ").");
  return false;
}

void CopyOptions(RinexEngineState& state, const RinexOptions& options) {
  state.window = options.window;
  state.control = options.control;
  state.input = options.inputFile;
  state.markerName = RinexAsciiText(options.markerName, 60);
  state.deltaH = options.antennaHeight;
  if (options.leapSecondsSet) {
    state.leapSeconds = static_cast<std::int16_t>(options.leapSeconds & 0xFFFF);
    state.leapSecondsKnown = true;
  }
  state.version = options.rinex211 ? 2.11 : 2.10;
  state.antennaType = RinexAsciiText(options.defaultAntenna ? std::string(RINEX_DEFAULT_ANTENNA) : options.antennaType, 20);
  if (options.intervalSet) {
    state.interval = options.interval;
    state.intervalFixed = true;
  }
  state.startSet = options.startSet;
  state.start = options.start;
  state.endSet = options.endSet;
  state.end = options.end;
  state.ephemerisOnly = options.ephemerisOnly;
  state.doppler = options.doppler;
  state.date = LocalDateText();
  if (options.positionSet)
    SetRinexMarkerPosition(state, DdmmssToRadians(options.latitude), DdmmssToRadians(options.longitude), options.height);
}

RinexResult Convert(RinexEngineState& state, const RinexOptions& options, std::string* failure) {
  CopyOptions(state, options);

  std::rewind(state.input);
  state.bracketed = IsBracketedLog(state.input);
  std::rewind(state.input);

  if (state.bracketed)
    ScanHeaderPass(state);
  else
    ScanLegacyFirstPass(state);

  if (state.gpsObserved.Empty() && state.glonassObserved.Empty() && state.sbasObserved.Empty()) {
    SetFailure(failure, state.anyEpochWithData ? "No measurements were found between the chosen start and end times."
                                               : "No GPS measurements were found in the input file.");
    return RINEX_RESULT_FAILED;
  }
  if (!state.intervalFixed) {
    state.interval = state.measuredInterval;
    state.intervalFixed = true;
  }
  GpsWeekSecondsToDate(state.firstWeek, state.firstSeconds, state.firstObsDate);
  GpsWeekSecondsToDate(state.lastWeek, state.lastSeconds, state.lastObsDate);

  const std::string stem = options.outputStemDirectory + options.inputTitle;
  const int dayOfYear = RinexDayOfYear(state.firstObsDate.day, state.firstObsDate.month, state.firstObsDate.year);
  auto name = [&](RinexFileType type) { return MakeRinexFileName(stem, type, dayOfYear, state.firstObsDate.year); };

  if (!OpenOutput(state.obsFile, name(RINEX_FILE_OBSERVATION), "Observation", failure)) return RINEX_RESULT_FAILED;
  WriteObsHeader(state.obsFile, state);
  if (!state.gpsEphemerisIds.Empty()) {
    if (!OpenOutput(state.gpsNavFile, name(RINEX_FILE_GPS_NAV), "Ephemeris", failure)) return RINEX_RESULT_FAILED;
    WriteGpsNavHeader(state.gpsNavFile, state);
  }
  if (!state.glonassEphemerisIds.Empty()) {
    if (!OpenOutput(state.glonassNavFile, name(RINEX_FILE_GLONASS_NAV), "Ephemeris", failure)) return RINEX_RESULT_FAILED;
    WriteGlonassNavHeader(state.glonassNavFile, state);
  }

  std::rewind(state.input);
  if (state.bracketed)
    ScanEphemerisAndMeasPass(state);
  else
    ScanLegacySecondPass(state);

  bool ok = CloseOutput(state.obsFile, failure);
  ok = CloseOutput(state.gpsNavFile, ok ? failure : nullptr) && ok;
  ok = CloseOutput(state.glonassNavFile, ok ? failure : nullptr) && ok;
  return ok ? RINEX_RESULT_COMPLETED : RINEX_RESULT_FAILED;
}

}  // namespace

RinexResult ConvertToRinex(const RinexOptions& options, std::string* failure) {
  SetFailure(failure, std::string());
  RinexClassicNumbers classic;
  auto state = std::make_unique<RinexEngineState>();
  SetRinexDefaults(*state);
  RinexResult result = RINEX_RESULT_FAILED;
  if (!options.inputFile) {
    SetFailure(failure, "No input file is open.");
  } else {
    try {
      result = Convert(*state, options, failure);
    } catch (const RinexCancelled&) {
      result = RINEX_RESULT_CANCELLED;
      SetFailure(failure, std::string());
    } catch (const RinexReadError& e) {
      result = RINEX_RESULT_FAILED;
      SetFailure(failure, "Unable to read the input file (" + SystemErrorText(e.error) + ").");
    } catch (const std::exception& e) {
      // Whatever went wrong, the run ends with a result the caller can report.
      result = RINEX_RESULT_FAILED;
      SetFailure(failure, std::string("The conversion stopped: ") + e.what());
    }
  }
  state->input = options.inputFile;
  CloseRinexFiles(*state);
  return result;
}

void SetRinexDefaults(RinexEngineState& state) {
  state.version = 2.11;
  state.program = "RINEX Version 3.0";
  state.runBy = "TALVEX Technology";
  state.comment.clear();
  state.observer = " ";
  state.agency = "TALVEX Technology";
  state.receiverNumber = "1001";
  state.receiverType = "K410";
  state.receiverVersion = "1_80";
  state.antennaNumber = "101";
  state.gpsObserved.Clear();
  state.glonassObserved.Clear();
  state.sbasObserved.Clear();
  state.gpsEphemerisIds.Clear();
  state.glonassEphemerisIds.Clear();
  state.observables.Clear();
  // Nothing about the marker, the ionosphere, UTC or leap seconds is known until the log or the
  // user says so; unknown values are written as zeros or left out.
  state.latitude = state.longitude = state.height = 0.0;
  state.x = state.y = state.z = 0.0;
  state.positionKnown = false;
  state.ionosphereKnown = false;
  state.leapSecondsKnown = false;
  state.deltaH = state.deltaE = state.deltaN = 0.0;
  state.wavelengthFactorL1 = state.wavelengthFactorL2 = 1;
  state.ionAlpha = {};
  state.ionBeta = {};
  state.utcA0 = state.utcA1 = 0.0;
  state.utcT = 0;
  state.utcW = 0;
  state.leapSeconds = 0;
  state.tauC = 0.0;
  state.tauCKnown = false;
  state.glonassFrequency = {};
}

bool IsBracketedLog(std::FILE* input) {
  auto meas = std::make_unique<CKivoMEAS1B>();
  for (;;) {
    const int result = meas->ReadFromFile(input, -1);
    if (result == 0) return true;
    if (result == KIVO_READ_NO_KEYWORD) return false;
  }
}

std::int64_t RinexFileSize(std::FILE* file) {
  const long position = std::ftell(file);
  if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file);
  std::fseek(file, position, SEEK_SET);
  return size < 0 ? 0 : size;
}

int ReportRinexProgress(RinexEngineState& state, std::FILE* file, std::int64_t total, int last) {
  CheckRinexCancel(state);
  if (total <= 0) return 0;
  if (++state.progressCalls % kProgressEvery != 0) return last;
  const long position = std::ftell(file);
  const int percent = static_cast<int>(static_cast<double>(position) / static_cast<double>(total) * 100.0);
  if (percent <= last) return last;
  if (state.window) SendMessage(state.window, WM_RINEX_PROGRESS, 0, percent);
  return percent;
}

void FinishRinexProgress(RinexEngineState& state, int last) {
  if (state.window && last < 100) SendMessage(state.window, WM_RINEX_PROGRESS, 0, 100);
}

void ReportRinexStatus(RinexEngineState& state, const char* text) {
  if (state.window) SendMessage(state.window, WM_RINEX_STATUS, 0, reinterpret_cast<LPARAM>(text));
}

void CheckRinexCancel(RinexEngineState& state) {
  if (state.control && state.control->WaitWhilePausedAndCheckCancel()) throw RinexCancelled{};
}

void CloseRinexFiles(RinexEngineState& state) {
  if (state.input) std::fclose(state.input);
  state.input = nullptr;
  state.obsFile.Close();
  state.gpsNavFile.Close();
  state.glonassNavFile.Close();
}

void FinishRinexFiles(RinexEngineState& state) {
  WriteObsEndOfFile(state.obsFile);
  state.gpsNavFile.Put('\n');
  state.glonassNavFile.Put('\n');
}

double RoundHalfAwayFromZero(double x) {
  if (x == 0.0) return 0.0;
  const double t = std::trunc(x);
  const double f = x - t;
  if (x > 0) return f >= 0.5 ? t + 1 : t;
  return f <= -0.5 ? t - 1 : t;
}

RinexEpochVerdict SelectRinexEpoch(RinexEngineState& state, RinexPassSelection& pass, std::uint16_t week,
                                   double seconds) {
  const double key = week + seconds * 1e-6;
  const double d = pass.accepted ? GpsTimeDiff(pass.lastSeconds, seconds) : 0.0;
  if (state.intervalFixed && pass.accepted) {
    // Receivers steer their clocks in millisecond steps, so an epoch may come a little early.
    const double tolerance = std::min(0.01, state.interval / 10.0);
    if (state.interval > d + tolerance) return RinexEpochVerdict::Skip;
  }
  if (state.startSet && state.start > key) return RinexEpochVerdict::Skip;
  if (state.endSet && key > state.end) return RinexEpochVerdict::EndOfPass;
  const int n = static_cast<int>(state.interval);
  if (pass.alignment && !pass.accepted && n >= 1 && n <= 30) {
    const double q = seconds / n;
    if (std::fabs(q - RoundHalfAwayFromZero(q)) > 0.01 / n) return RinexEpochVerdict::Skip;
  }
  if (!pass.accepted) {
    if (pass.firstPass) {
      state.firstWeek = state.lastWeek = week;
      state.firstSeconds = state.lastSeconds = seconds;
    }
  } else {
    // A repeated or backwards time tag is no epoch of its own.
    if (d <= 0.0) return RinexEpochVerdict::Skip;
    if (pass.firstPass) {
      state.lastWeek = week;
      state.lastSeconds = seconds;
      if (!state.intervalFixed) {
        if (d - state.measuredInterval < kIntervalTolerance) state.intervalFixed = true;
        state.interval = state.measuredInterval = d;
      }
    }
  }
  pass.accepted = true;
  pass.lastSeconds = seconds;
  return RinexEpochVerdict::Accept;
}

void SetRinexMarkerPosition(RinexEngineState& state, double latitude, double longitude, double height) {
  state.latitude = latitude;
  state.longitude = longitude;
  state.height = height;
  state.x = latitude;
  state.y = longitude;
  state.z = height;
  RinexGeodeticToEcef(state.x, state.y, state.z);
  state.positionKnown = true;
}

namespace {
void Learn(RinexEngineState& state, const SatObservationMap& map, RinexSmallSet& observed, bool sbas) {
  const bool doppler = state.doppler != 0;
  const bool c2 = state.version - 2.10 > kIntervalTolerance;
  map.ForEach([&](const SatObservation& sat) {
    if (!sat.l1.codeValid) return;
    observed.Insert(sat.key.prn);
    state.observables.Insert(OBS_C1);
    if (sat.l1.phaseValid) state.observables.Insert(OBS_L1);
    if (sat.l1.dopplerValid && doppler) state.observables.Insert(OBS_D1);
    if (sbas) return;
    if (sat.l1.pValid) state.observables.Insert(OBS_P1);
    if (sat.l2.phaseValid) state.observables.Insert(OBS_L2);
    if (sat.l2.pValid) state.observables.Insert(OBS_P2);
    if (sat.l2.dopplerValid && doppler) state.observables.Insert(OBS_D2);
    if (sat.l2.codeValid && c2) state.observables.Insert(OBS_C2);
  });
}
}  // namespace

void LearnRinexEpoch(RinexEngineState& state, const ObsEpoch& epoch) {
  Learn(state, epoch.gps, state.gpsObserved, false);
  Learn(state, epoch.glonass, state.glonassObserved, false);
  Learn(state, epoch.sbas, state.sbasObserved, true);
}
