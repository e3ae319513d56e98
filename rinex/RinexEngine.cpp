/*
 * Turns a receiver log into RINEX files by reading the same input two or three times.
 * ConvertToRinex sets up a fresh state, hands it to Convert and turns exceptions into a result and
 * a failure text. Convert applies the options, picks the reader for the log's format, lets
 * LearnPass gather header data, and only then opens the writer and runs WritePass. Both kinds of
 * pass put measurement epochs through SelectRinexEpoch. RinexEngineState carries what was learned
 * from pass to pass, so learning must end before the headers are written.
 */
#include "rinex/RinexEngine.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>
#include <memory>

#include "messages/GpsTime.h"
#include "messages/KivoLogFile.h"
#include "platform/Time.h"
#include "rinex/RinexBracketedReader.h"
#include "rinex/RinexInputChecks.h"
#include "rinex/RinexLegacyReader.h"
#include "rinex/RinexReadError.h"
#include "rinex/RinexWriter.h"

namespace {

// SelectRinexEpoch uses this slack to treat two gaps between epochs as equal, and Learn to tell
// version 2.11 from 2.10.
constexpr double kIntervalTolerance = 1.1920928955078125e-07;  // 2^-23 s

// Ends a run from deep inside a pass when the user cancelled; ConvertToRinex catches it.
struct RinexCancelled {};

// Gives text such as "03/09/24 14:05:07" plus two spaces. tm_mon counts from 0, hence the + 1, and
// tm_year from 1900, so 2024 is 124 and 124 % 100 gives 24.
std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d  ", local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Overlays the user's choices on the defaults, so SetRinexDefaults must have run first. The
// choices also steer the first pass: a position set here is not asked of the log, and an interval
// set here is applied rather than measured.
void CopyOptions(RinexEngineState& state, const RinexOptions& options) {
  state.markerName = RinexAsciiText(options.markerName, 60);
  state.deltaH = options.antennaHeight;
  if (options.leapSecondsSet) {
    state.ionosphere.leapSeconds = static_cast<std::int16_t>(options.leapSeconds & 0xFFFF);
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
  state.date = options.runDate.empty() ? LocalDateText() : RinexAsciiText(options.runDate, 20);
  if (options.positionSet)
    SetRinexMarkerPosition(state, DdmmssToRadians(options.latitude), DdmmssToRadians(options.longitude), options.height);
}

// Status, progress and the pause and cancel requests of one run's passes. Each pass fills its own
// share of the progress bar.
class RinexPassProgress {
 public:
  RinexPassProgress(const RinexOptions& options, const RinexLogReader& reader)
      : m_pProgress(options.progress), m_pControl(options.control), m_reader(reader), m_nSize(RinexFileSize(options.inputFile)) {}

  void Begin(const char* status, int from, int to) {
    if (m_pProgress) m_pProgress->OnStatus(status);
    m_nFrom = m_nLast = from;
    m_nTo = to;
  }
  // After every item: reports the share read when it grew; waits while paused; ends a cancelled run.
  void Step() {
    // Comes before the early return below, so pause and cancel work even without a progress
    // listener or a known file size.
    if (m_pControl && m_pControl->WaitWhilePausedAndCheckCancel()) throw RinexCancelled{};
    if (!m_pProgress || m_nSize <= 0) return;
    // In a pass covering 50 to 100, a quarter of the log gives 50 + 50 * 0.25 = 62.5, cut to 62.
    const auto percent = static_cast<int>(m_nFrom + (m_nTo - m_nFrom) * static_cast<double>(m_reader.Position()) /
                                                        static_cast<double>(m_nSize));
    if (percent <= m_nLast) return;
    m_nLast = percent;
    m_pProgress->OnProgress(percent);
  }
  // The pass is over: its share is full.
  void End() {
    if (m_pProgress && m_nLast < m_nTo) m_pProgress->OnProgress(m_nTo);
    m_nLast = m_nTo;
  }

 private:
  ConversionProgress* m_pProgress;
  CRinexRunControl* m_pControl;
  const RinexLogReader& m_reader;
  std::int64_t m_nSize;
  int m_nFrom = 0;
  int m_nTo = 100;
  int m_nLast = 0;
};

void LearnIonosphere(RinexEngineState& state, const RinexIonosphere& ion) {
  state.ionosphere = ion;
  state.ionosphereKnown = true;
  state.leapSecondsKnown = true;
}

// The first pass: what the headers need, the epochs and what they hold.
void LearnPass(RinexEngineState& state, RinexLogReader& reader, RinexPassProgress& progress, bool alignment) {
  unsigned wants = RINEX_WANT_EPOCHS | RINEX_WANT_EPHEMERIDES | RINEX_WANT_ALMANACS;
  if (!state.positionKnown) wants |= RINEX_WANT_POSITION;
  reader.Rewind(wants);
  RinexPassSelection pass;
  pass.firstPass = true;
  pass.alignment = alignment;
  RinexLogItem item;
  for (;;) {
    reader.Next(item);
    // Runs before the item is looked at, so Busy items, which carry no data, still give progress,
    // pause and cancel their turn.
    progress.Step();
    switch (item.kind) {
      case RinexItemKind::End:
        progress.End();
        return;
      case RinexItemKind::Epoch: {
        // Set even for an epoch the time limits reject; Convert uses it to tell an empty time
        // window from a log without measurements.
        state.anyEpochWithData = true;
        const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, reader.Epoch().week, reader.Epoch().seconds);
        // The first epoch past the end time ends all learning, so ephemerides and almanacs after
        // it are not learned either.
        if (verdict == RinexEpochVerdict::EndOfPass) {
          progress.End();
          return;
        }
        if (verdict == RinexEpochVerdict::Accept) LearnRinexEpoch(state, reader.Epoch());
        break;
      }
      case RinexItemKind::GpsEphemeris:
        state.gpsEphemerisIds.Insert(item.id);
        break;
      case RinexItemKind::GlonassEphemeris:
        state.glonassEphemerisIds.Insert(item.id);
        break;
      case RinexItemKind::Position:
        SetRinexMarkerPosition(state, item.latitude, item.longitude, item.height);
        wants &= ~RINEX_WANT_POSITION;
        reader.SetWants(wants);
        break;
      case RinexItemKind::GpsIonosphere:
        if (!state.ionosphereKnown) LearnIonosphere(state, item.ionosphere);
        break;
      case RinexItemKind::GlonassAlmanac:
        if (!state.glonassAlmanacKnown) {
          state.glonassFrequency = item.glonassFrequency;
          state.glonassAlmanacKnown = true;
        }
        // Tracked apart from the frequency channels because an almanac item can come without it; a
        // later item may then supply it.
        if (!state.tauCKnown && item.tauCKnown) {
          state.tauC = item.tauC;
          state.tauCKnown = true;
        }
        break;
      case RinexItemKind::Busy:
        break;
    }
    // Almanacs are requested until all three pieces are known; stopping sooner would lose
    // whichever is still missing.
    if ((wants & RINEX_WANT_ALMANACS) && state.ionosphereKnown && state.glonassAlmanacKnown && state.tauCKnown) {
      wants &= ~RINEX_WANT_ALMANACS;
      reader.SetWants(wants);
    }
  }
}

// A writing pass over the items wants asks for; false when a write failed.
bool WritePass(RinexEngineState& state, RinexLogReader& reader, CRinexWriter& writer, RinexPassProgress& progress,
               unsigned wants) {
  reader.Rewind(wants);
  // A fresh selection starts the thinning again from the beginning of the log. firstPass stays
  // false, so the first and last times and the interval learned before are left as they are.
  RinexPassSelection pass;
  RinexLogItem item;
  for (;;) {
    reader.Next(item);
    progress.Step();
    switch (item.kind) {
      case RinexItemKind::End:
        progress.End();
        return true;
      case RinexItemKind::Epoch: {
        const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, reader.Epoch().week, reader.Epoch().seconds);
        if (verdict == RinexEpochVerdict::EndOfPass) {
          progress.End();
          return !writer.Failed();
        }
        if (verdict == RinexEpochVerdict::Accept) writer.WriteEpoch(state, reader.Epoch());
        break;
      }
      case RinexItemKind::GpsEphemeris:
        // A GPS identifier beyond 32 names no satellite a navigation record can carry.
        if (item.id <= 32 && writer.HasGpsNav()) writer.WriteGpsNav(item.id, item.gps);
        break;
      case RinexItemKind::GlonassEphemeris:
        if (writer.HasGlonassNav()) writer.WriteGlonassNav(item.id, item.glonass, state);
        break;
      default:
        break;
    }
    if (writer.Failed()) return false;
  }
}

RinexResult Convert(RinexEngineState& state, const RinexOptions& options, RinexRunReport& report) {
  CopyOptions(state, options);
  // The search moves the file position; LearnPass and WritePass each begin with Rewind, so they do
  // not depend on it.
  const bool bracketed = IsBracketedLog(options.inputFile);
  std::unique_ptr<RinexLogReader> reader;
  if (bracketed)
    reader = std::make_unique<CRinexBracketedReader>(options.inputFile, state.version);
  else
    reader = std::make_unique<CRinexLegacyReader>(options.inputFile);
  RinexPassProgress progress(options, *reader);

  // A legacy log is read twice: its two passes fill the bar together.
  progress.Begin(bracketed ? "1/3. scanning for header data" : "1/2. scanning for header data", 0, bracketed ? 100 : 50);
  // A legacy first pass takes the first epoch as it comes; the writing pass aligns it.
  LearnPass(state, *reader, progress, bracketed);
  // Taken before the next pass rewinds the reader, since CRinexFrameReader::Rewind sets its counts
  // back to zero.
  report.skippedFrames = reader->SkippedFrames();
  report.skippedBytes = reader->SkippedBytes();

  // A satellite is recorded only when an accepted epoch holds a valid L1 code for it, so three
  // empty sets mean there is nothing to write. The writer is not open yet, so no output has been
  // started.
  if (state.gpsObserved.Empty() && state.glonassObserved.Empty() && state.sbasObserved.Empty()) {
    report.failure = state.anyEpochWithData ? "No measurements were found between the chosen start and end times."
                                            : "No GPS measurements were found in " + options.inputPath + ".";
    return RINEX_RESULT_FAILED;
  }
  // The first pass fixes the interval once a gap does not exceed the one before. Two epochs 30 s
  // apart give no second gap to compare, so the measured 30 is taken here.
  if (!state.intervalFixed) {
    state.interval = state.measuredInterval;
    state.intervalFixed = true;
  }
  GpsWeekSecondsToDate(state.firstWeek, state.firstSeconds, state.firstObsDate);
  GpsWeekSecondsToDate(state.lastWeek, state.lastSeconds, state.lastObsDate);

  CRinexWriter writer;
  const std::string stem = options.outputStemDirectory + options.inputTitle;
  if (!writer.Open(stem, state.firstObsDate, !state.gpsEphemerisIds.Empty(), !state.glonassEphemerisIds.Empty(),
                   &report.failure))
    return RINEX_RESULT_FAILED;
  writer.WriteHeaders(state);

  bool written;
  if (bracketed) {
    progress.Begin("2/3. scanning for Ephemeris ID data", 0, 100);
    written = WritePass(state, *reader, writer, progress, RINEX_WANT_EPHEMERIDES);
    if (written) {
      progress.Begin("3/3. scanning for Measurement data", 0, 100);
      written = WritePass(state, *reader, writer, progress, RINEX_WANT_EPOCHS);
    }
  } else {
    progress.Begin("2/2. writing Ephemeris and Measurement data", 50, 100);
    written = WritePass(state, *reader, writer, progress, RINEX_WANT_EPHEMERIDES | RINEX_WANT_EPOCHS);
  }
  if (!written) {
    report.failure = writer.FailureText();
    return RINEX_RESULT_FAILED;
  }
  return writer.Finish(&report.failure) ? RINEX_RESULT_COMPLETED : RINEX_RESULT_FAILED;
}

}  // namespace

// The report is reset first so that nothing from an earlier run remains, and a local one takes its
// place when the caller passes none. The null test comes before the file is taken over.
RinexResult ConvertToRinex(const RinexOptions& options, RinexRunReport* report) {
  RinexRunReport own;
  RinexRunReport& r = report ? *report : own;
  r = RinexRunReport{};
  RinexClassicNumbers classic;
  auto state = std::make_unique<RinexEngineState>();
  SetRinexDefaults(*state);
  RinexResult result = RINEX_RESULT_FAILED;
  if (!options.inputFile) {
    r.failure = "No input file is open.";
    return result;
  }
  // The log is the conversion's from here: read through a large buffer, closed at the end.
  const CKivoLogFile input(options.inputFile);
  try {
    result = Convert(*state, options, r);
  } catch (const RinexCancelled&) {
    result = RINEX_RESULT_CANCELLED;
    // A cancelled run did not fail, so it gives no reason.
    r.failure.clear();
  } catch (const RinexReadError& e) {
    result = RINEX_RESULT_FAILED;
    r.failure = "Unable to read the input file (" + SystemErrorText(e.error) + ").";
  } catch (const std::exception& e) {
    // Whatever went wrong, the run ends with a result the caller can report.
    result = RINEX_RESULT_FAILED;
    r.failure = std::string("The conversion stopped: ") + e.what();
  }
  return result;
}

// ConvertToRinex calls this on a state it has just created. Marker name, run date, interval and
// time limits are not set here; they come from CopyOptions or the first pass.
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
  state.ionosphere = {};
  state.glonassAlmanacKnown = false;
  state.tauC = 0.0;
  state.tauCKnown = false;
  state.glonassFrequency = {};
}

// Seeks to the end and back. A failure gives 0, on which RinexPassProgress::Step reports no
// percentages.
std::int64_t RinexFileSize(std::FILE* file) {
  const long position = std::ftell(file);
  if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file);
  std::fseek(file, position, SEEK_SET);
  return size < 0 ? 0 : size;
}

// Works on the fraction instead of adding 0.5, which can itself round up: 0.49999999999999994 +
// 0.5 is 1.0 in doubles, yet the result here is 0. Halves go outwards: 2.5 gives 3 and -2.5 gives
// -3.
double RoundHalfAwayFromZero(double x) {
  if (x == 0.0) return 0.0;
  const double t = std::trunc(x);
  const double f = x - t;
  if (x > 0) return f >= 0.5 ? t + 1 : t;
  return f <= -0.5 ? t - 1 : t;
}

// Tests spacing, time limits, alignment and time order in turn. state and pass change only on the
// way to Accept, so gaps are measured from the last accepted epoch, not from a skipped one.
RinexEpochVerdict SelectRinexEpoch(RinexEngineState& state, RinexPassSelection& pass, std::uint16_t week,
                                   double seconds) {
  const double key = week + seconds * 1e-6;
  const double d = pass.accepted ? GpsTimeDiff(pass.lastSeconds, seconds) : 0.0;
  if (state.intervalFixed && pass.accepted) {
    // With an interval of 30, an epoch 1 s after the last accepted one is skipped and one 30 s
    // after it passes.
    if (state.interval > d + RinexSpacingTolerance(state.interval)) return RinexEpochVerdict::Skip;
  }
  if (state.startSet && state.start > key) return RinexEpochVerdict::Skip;
  if (state.endSet && key > state.end) return RinexEpochVerdict::EndOfPass;
  const int n = static_cast<int>(state.interval);
  // The first epoch must lie within 0.01 s of a multiple of n. For n = 30, 345630.005 / 30 is
  // about 0.00017 from 11521, below 0.01 / 30 = 0.00033, so it passes.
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
        // Gaps of 2 s and then 5 s differ by 3, so 5 is noted and measuring goes on; another gap
        // of 5 differs by 0 and fixes 5. From then on the spacing test above applies in this pass
        // too.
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
  // x, y and z carry the geodetic values into the conversion, which works in place; latitude,
  // longitude and height keep them.
  state.x = latitude;
  state.y = longitude;
  state.z = height;
  RinexGeodeticToEcef(state.x, state.y, state.z);
  state.positionKnown = true;
}

namespace {
// A satellite without a valid L1 code is passed over whole, whatever its other signals hold.
// Doppler counts only when the user asked for it, and SBAS satellites add only C1, L1 and D1.
void Learn(RinexEngineState& state, const SatObservationMap& map, RinexSmallSet& observed, bool sbas) {
  const bool doppler = state.doppler != 0;
  // The C2 observable came with RINEX 2.11, so a 2.10 file must not list it.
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
