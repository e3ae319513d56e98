#pragma once
// The quick start's texts, without any window: the position in the START command, the position
// in the receiver's "[SETPOSITION]" reply, and the quick-start status replies with what the
// status dialog makes of them.
//
// The receiver writes each coordinate as whole degrees, whole minutes and seconds, and only the
// degrees field carries the sign. A coordinate between -1 and 0 degrees therefore goes out and
// comes back with "-0" in its degrees field.

#include <string>

// A coordinate split for the receiver: the degrees field as text ("-0" for a coordinate between
// -1 and 0 degrees), minutes 0..59 and seconds as "%f" shows them. Seconds that would show as
// 60.000000 carry into the minutes, and minutes of 60 into the degrees.
struct SplitCoordinate {
  std::string strDegrees;
  int nDegrees = 0;  // without the sign's text: -0 reads 0 here
  int nMinutes = 0;
  double dSeconds = 0;
};
SplitCoordinate SplitDegrees(double degrees);

// "[QRXQUICKSTART]START,<lat d>,<lat m>,<lat s>,<lon d>,<lon m>,<lon s>,<height>\r\n", the
// seconds and the height with six decimals.
std::string FormatQuickStartCommand(double latitude, double longitude, double height);

// The position of a "[SETPOSITION]" reply (the whole text, name included): latitude and longitude
// in signed degrees, height in metres; missing fields read 0, a degrees field that is negative or
// written "-0" makes its coordinate negative.
struct SetPositionReply {
  double dLatitude = 0;
  double dLongitude = 0;
  double dHeight = 0;
};
SetPositionReply ParseSetPositionReply(const std::string& text);

// The quick-start status values.
enum QuickStartStatus {
  QUICKSTART_IDLE = 0,
  QUICKSTART_WAITING = 1,
  QUICKSTART_IN_PROGRESS = 2,
  QUICKSTART_COMPLETED = 3,
  QUICKSTART_FAILED_NAV_PROXIMITY = 4,
};

// More than this many replies in a row that report idling, waiting or an unknown status end the
// dialog.
inline constexpr int QUICKSTART_MAX_IDLE_REPLIES = 50;

// A "[QRXQUICKSTART]" status reply split into its fields: each ',', CR or LF closes a field
// (also an empty one), digits and '.' make up a field, any other character empties it. The
// reply counts only with more than five fields closed.
struct QuickStartStatusReply {
  bool bUsable = false;
  std::string strStatus;  // field 0 as written
  long nStatus = 0;
  long nLimit = 0;   // field 1: the cycle limit
  long nCycles = 0;  // field 2: the cycles so far
};
QuickStartStatusReply ParseQuickStartStatus(const std::string& text);

// What the status dialog does with one usable reply, given the count of idle replies so far.
struct QuickStartStep {
  std::string strStatus;   // the status line
  int nPollCount = 0;      // the idle replies in a row after this one
  int nProgress = -1;      // the progress bar's new position, -1: unchanged
  bool bCloseEnabled = false;
  bool bBeginClose = false;  // timed out or the cycles ran over their limit
};
QuickStartStep EvaluateQuickStartStatus(const QuickStartStatusReply& reply, int nPollCount);
