#pragma once
// The RINEX conversion engine: one run turns a receiver log (bracketed binary messages, or the
// earlier generation's STX blocks) into an observation file and, when the log holds ephemerides,
// GPS and GLONASS navigation files. A run reports progress and status to the options' window,
// honours pause and cancel requests, and answers a RinexResult with a reason when it failed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rinex/RinexNavWriter.h"
#include "rinex/RinexObsWriter.h"
#include "rinex/RinexOptions.h"
#include "rinex/RinexOutputFile.h"

// Ends a run from deep inside a pass when the user cancelled; ConvertToRinex catches it.
struct RinexCancelled {};

struct RinexEngineState {
  // Files.
  std::FILE* input = nullptr;
  CRinexOutputFile obsFile;
  CRinexOutputFile gpsNavFile;
  CRinexOutputFile glonassNavFile;

  HWND window;
  CRinexRunControl* control = nullptr;
  std::uint32_t legacyByteCounter = 0;
  std::uint32_t progressCalls = 0;

  bool bracketed = false;
  int legacyMeasBlockId = 0;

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

  ObsEpoch epoch;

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
  double tauC = 0.0;
  bool tauCKnown = false;
  std::array<int, 25> glonassFrequency{};  // by almanac slot 1..24
};

// Runs a whole conversion on the calling thread. failure, when given, gets the reason of a failed
// run (a text for the user).
RinexResult ConvertToRinex(const RinexOptions& options, std::string* failure = nullptr);

void SetRinexDefaults(RinexEngineState& state);
// Whether the log holds a sound "[MEAS1B]" frame anywhere (else it is read as a legacy log).
// Leaves the file position where the search stopped.
bool IsBracketedLog(std::FILE* input);

// Sends WM_RINEX_PROGRESS when the percentage of file read passed last; answers the percentage
// last sent. Checks pause and cancel.
int ReportRinexProgress(RinexEngineState& state, std::FILE* file, std::int64_t total, int last);
// The pass read its file to the end: 100 % unless that was sent already.
void FinishRinexProgress(RinexEngineState& state, int last);
void ReportRinexStatus(RinexEngineState& state, const char* text);
// Waits while the run is paused; throws RinexCancelled when it was cancelled.
void CheckRinexCancel(RinexEngineState& state);
// Closes every file without reporting (cancelled or failed runs).
void CloseRinexFiles(RinexEngineState& state);
// The closing step of a completed writing pass: ends the last lines of the navigation files.
void FinishRinexFiles(RinexEngineState& state);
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
