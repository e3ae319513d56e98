#pragma once
// What one RINEX conversion is asked to do, and the window messages the conversion reports with.
//
// The dialog fills a RinexOptions record, hands it to a CRinexThread and keeps it unchanged until
// WM_RINEX_DONE arrives. Texts are UTF-8.

#include <cstdint>
#include <cstdio>
#include <string>

#include "parsing/ConversionProgress.h"
#include "platform/Window.h"
#include "rinex/RinexRunControl.h"

// Sent (synchronously) by the worker: wParam 0 and lParam the percentage 1..100 of the current
// pass (each pass of a bracketed log fills the bar; the two of a legacy log fill it together).
inline constexpr UINT WM_RINEX_PROGRESS = WM_USER + 2;
// Sent by the worker: lParam points to the status text (const char*, valid during the call).
inline constexpr UINT WM_RINEX_STATUS = WM_USER + 3;
// Posted by the worker when the run ended: wParam is the RinexResult.
inline constexpr UINT WM_RINEX_DONE = WM_USER + 1;

enum RinexResult : int {
  RINEX_RESULT_FAILED = 0,
  RINEX_RESULT_COMPLETED = 1,
  RINEX_RESULT_CANCELLED = 2,
};

inline constexpr const char* RINEX_DEFAULT_ANTENNA = "TVXAN7104T";

// How a run ended, beside its result.
struct RinexRunReport {
  std::string failure;  // why a failed run failed, a text for the user
  // Frames (blocks of a legacy log) of the kinds the conversion reads that failed their checks
  // and were passed over, and the log's bytes passed over with them.
  std::int64_t skippedFrames = 0;
  std::int64_t skippedBytes = 0;
};

struct RinexOptions {
  HWND window;  // the worker reports to it with the three messages above; none: nothing is reported
  // Opened "rb" by the caller, nothing read from it yet; the conversion reads it through its own
  // buffer and closes it.
  std::FILE* inputFile = nullptr;
  std::string inputPath;  // where inputFile was opened, for what the user is told of it
  std::string outputStemDirectory;  // the output folder, ending with '/'
  std::string inputTitle;  // the input file's name up to its first '.'
  std::string markerName;  // at most 60 characters are written; non-ASCII ones become '?'
  double antennaHeight = 0.0;  // m, antenna above the marker
  bool leapSecondsSet = false;  // the next field holds the user's leap seconds
  std::int32_t leapSeconds = 0;  // low 16 bits, signed; the log's UTC parameters take precedence
  bool rinex211 = true;  // false: RINEX 2.10
  bool defaultAntenna = true;  // true: RINEX_DEFAULT_ANTENNA
  std::string antennaType;  // used when defaultAntenna is false; cut to 20 characters
  bool intervalSet = false;
  std::int32_t interval = 0;  // s
  bool startSet = false;
  double start = 0.0;  // week + seconds of week * 1e-6
  bool endSet = false;
  double end = 0.0;  // week + seconds of week * 1e-6
  bool ephemerisOnly = false;  // only satellites with an ephemeris in the log
  std::int32_t doppler = 0;  // nonzero: D1/D2 may be written (no reader measures Doppler)
  bool positionSet = false;
  double latitude = 0.0;  // signed DDMMSS.sss
  double longitude = 0.0;  // signed DDDMMSS.sss
  double height = 0.0;  // m
  // The date the headers give for the files' making (PGM / RUN BY / DATE); empty: now.
  std::string runDate;
  // Pause and cancel requests, checked by the conversion at every progress step (the worker
  // supplies its own). Null: the run can be neither paused nor cancelled.
  CRinexRunControl* control = nullptr;
  // Where the conversion reports its status and progress (the worker supplies its own). Null:
  // nothing is reported.
  ConversionProgress* progress = nullptr;
};
