#pragma once
// The RINEX conversion engine: one run turns a receiver log (bracketed binary messages, or the
// earlier generation's STX blocks) into an observation file and, when the log holds ephemerides,
// GPS and GLONASS navigation files. A log reader turns the log into epochs and navigation records
// (RinexLogReader), the writer turns those into RINEX text (CRinexWriter); the engine runs the
// passes between them: the first learns what the headers need, the others write. A run reports
// its status and progress, honours pause and cancel requests, and answers a RinexResult with a
// report of what it skipped and, when it failed, why.

#include <cstdint>
#include <cstdio>
#include <string>

#include "rinex/RinexOptions.h"
#include "rinex/RinexRecords.h"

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
