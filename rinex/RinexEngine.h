#pragma once
// The RINEX conversion engine: one run turns a receiver log (bracketed binary messages, or the
// earlier generation's STX blocks) into an observation file and, when the log holds ephemerides,
// GPS and GLONASS navigation files. A log reader turns the log into epochs and navigation records
// (RinexLogReader), the writer turns those into RINEX text (CRinexWriter); the engine runs the
// passes between them: the first learns what the headers need, the others write. A run reports
// its status and progress, honours pause and cancel requests, and answers a RinexResult with a
// report of what it skipped and, when it failed, why.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rinex/RinexNavWriter.h"
#include "rinex/RinexObsWriter.h"
#include "rinex/RinexOptions.h"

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

  // GPS ionosphere and UTC, from the log.
  std::array<double, 4> ionAlpha{};
  std::array<double, 4> ionBeta{};
  double utcA0 = 0.0;
  double utcA1 = 0.0;
  std::int32_t utcT = 0;
  std::int16_t utcW = 0;
  std::int16_t leapSeconds = 0;
  bool ionosphereKnown = false;
  bool leapSecondsKnown = false;  // from the log's UTC parameters or the user

  // GLONASS.
  bool glonassAlmanacKnown = false;
  double tauC = 0.0;
  bool tauCKnown = false;
  std::array<int, 25> glonassFrequency{};  // by almanac slot 1..24
};

// Runs a whole conversion on the calling thread; the input file is closed at the end. report,
// when given, gets what was skipped and, for a failed run, why.
RinexResult ConvertToRinex(const RinexOptions& options, RinexRunReport* report = nullptr);

void SetRinexDefaults(RinexEngineState& state);
double RoundHalfAwayFromZero(double x);
// Size of an open file in bytes (0 when unknown); the position is kept.
std::int64_t RinexFileSize(std::FILE* file);

// Epoch selection shared by every pass over measurement epochs.
enum class RinexEpochVerdict { Skip, Accept, EndOfPass };
struct RinexPassSelection {
  bool firstPass = false;
  bool alignment = true;  // the first accepted epoch must lie on a multiple of the interval
  bool accepted = false;  // an epoch was accepted in this pass
  double lastSeconds = 0.0;  // of the last accepted epoch
};
RinexEpochVerdict SelectRinexEpoch(RinexEngineState& state, RinexPassSelection& pass, std::uint16_t week,
                                   double seconds);
// The marker position from latitude and longitude (radians) and height (m); it is then known.
void SetRinexMarkerPosition(RinexEngineState& state, double latitude, double longitude, double height);
// What the first pass learns from an accepted epoch: its satellites and observables.
void LearnRinexEpoch(RinexEngineState& state, const ObsEpoch& epoch);
