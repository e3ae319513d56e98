/*
 * Converts positions between signed degrees and the receiver's degree, minute and second fields,
 * and turns status replies into what the dialog shows. SplitDegrees feeds the START command and
 * JoinDegrees undoes such a split for a position reply. Nothing is kept between calls: the caller
 * hands the nPollCount of one step back in with the next reply. EvaluateQuickStartStatus does not
 * look at bUsable, so the caller checks it first; an unusable reply would read as idle.
 */
#include "dialogs/QuickStartPosition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "dialogs/ReplyText.h"
#include "messages/ByteCodec.h"

namespace {

// The leading decimal number of a field, 0 when it has none.
double LeadingDouble(const std::string& field) {
  const char* begin = field.data();
  const char* end = begin + field.size();
  // from_chars accepts a minus sign but no plus, so the plus is skipped first.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}

long LeadingLong(const std::string& field) { return StringToInt(field); }

// The parts are added as magnitudes and the sign is put on last. "-0", "30", "36" gives 0 + 0.5 +
// 0.01, and the minus in the text makes it -0.51, since the number 0 alone has lost the sign.
double JoinDegrees(const std::string& degrees, const std::string& minutes, const std::string& seconds) {
  const long whole = LeadingLong(degrees);
  const double magnitude = std::abs(whole) + LeadingLong(minutes) / 60.0 + LeadingDouble(seconds) / 3600.0;
  const bool negative = whole < 0 || (!degrees.empty() && degrees.front() == '-');
  return negative ? -magnitude : magnitude;
}

}  // namespace

SplitCoordinate SplitDegrees(double degrees) {
  const bool negative = degrees < 0;
  const double magnitude = std::abs(degrees);
  SplitCoordinate split;
  split.nDegrees = static_cast<int>(std::floor(magnitude));
  const double minutes = (magnitude - split.nDegrees) * 60.0;
  split.nMinutes = static_cast<int>(std::floor(minutes));
  // Seconds as the command shows them, so 59.9999996 does not go out as 60.000000.
  split.dSeconds = std::round((minutes - split.nMinutes) * 60.0 * 1e6) / 1e6;
  // The carry may run through both fields: 10.9999999999 splits into 10, 59 and 60.000000 after
  // rounding, which becomes 10, 60, 0 and then 11, 0, 0.
  if (split.dSeconds >= 60.0) {
    split.dSeconds = 0;
    ++split.nMinutes;
  }
  if (split.nMinutes >= 60) {
    split.nMinutes = 0;
    ++split.nDegrees;
  }
  // The text is made while the degrees are still a magnitude, because an int cannot hold -0.
  split.strDegrees = (negative ? "-" : "") + std::to_string(split.nDegrees);
  if (negative) split.nDegrees = -split.nDegrees;
  return split;
}

std::string FormatQuickStartCommand(double latitude, double longitude, double height) {
  const SplitCoordinate lat = SplitDegrees(latitude);
  const SplitCoordinate lon = SplitDegrees(longitude);
  return FormatString("[QRXQUICKSTART]START,%s,%i,%f,%s,%i,%f,%f\r\n", lat.strDegrees.c_str(), lat.nMinutes,
                      lat.dSeconds, lon.strDegrees.c_str(), lon.nMinutes, lon.dSeconds, height);
}

SetPositionReply ParseSetPositionReply(const std::string& text) {
  static constexpr std::size_t kNameLength = 13;  // "[SETPOSITION]"
  constexpr std::size_t kFields = 7;
  const std::string upper = CompactReplyText(text);
  std::string fields[kFields];
  std::size_t field = 0;
  for (std::size_t i = kNameLength; i < upper.size(); ++i) {
    const char c = upper[i];
    if (c == '\r' || c == '\n') break;
    if (c == ',') {
      // A comma after the seventh field ends the reading, which keeps the index inside the array
      // and later text out of the height.
      if (++field >= kFields) break;
      continue;
    }
    fields[field].push_back(c);
  }
  SetPositionReply reply;
  reply.dLatitude = JoinDegrees(fields[0], fields[1], fields[2]);
  reply.dLongitude = JoinDegrees(fields[3], fields[4], fields[5]);
  reply.dHeight = LeadingDouble(fields[6]);
  return reply;
}

QuickStartStatusReply ParseQuickStartStatus(const std::string& text) {
  const std::string upper = CompactReplyText(text);
  const std::size_t close = upper.find(']');
  std::vector<std::string> fields;
  std::string current;
  // Without a closing bracket the loop does not run, no field is closed and the reply stays
  // unusable.
  for (std::size_t i = close == std::string::npos ? upper.size() : close + 1; i < upper.size(); ++i) {
    const char c = upper[i];
    if (c == ',' || c == '\r' || c == '\n') {
      fields.push_back(current);
      current.clear();
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      current.push_back(c);
    } else {
      // Only what follows the last foreign character of a field survives: "12A3," gives "3".
      current.clear();
    }
  }
  QuickStartStatusReply reply;
  if (fields.size() <= 5) return reply;
  reply.bUsable = true;
  reply.strStatus = fields[0];
  reply.nStatus = LeadingLong(fields[0]);
  reply.nLimit = LeadingLong(fields[1]);
  reply.nCycles = LeadingLong(fields[2]);
  return reply;
}

QuickStartStep EvaluateQuickStartStatus(const QuickStartStatusReply& reply, int nPollCount) {
  QuickStartStep step;
  // Cleared for the two final states, so the cycle figures cannot overwrite their 100 or 0.
  bool fromCycles = true;
  switch (reply.nStatus) {
    case QUICKSTART_IDLE:
      step.strStatus = "Idling...";
      step.nPollCount = nPollCount + 1;
      break;
    case QUICKSTART_WAITING:
      step.strStatus = "Waiting for sufficient measurements...";
      step.nPollCount = nPollCount + 1;
      break;
    case QUICKSTART_IN_PROGRESS:
      // nPollCount keeps its default 0 here, so progress restarts the count of idle replies.
      step.strStatus = "Quick start in progress...";
      break;
    case QUICKSTART_COMPLETED:
      step.strStatus = "Quick start completed!";
      step.nProgress = 100;
      fromCycles = false;
      break;
    case QUICKSTART_FAILED_NAV_PROXIMITY:
      step.strStatus = "Quick start failed due to nav proximity!";
      step.nProgress = 0;
      fromCycles = false;
      break;
    default:
      step.strStatus = "Unknown status " + reply.strStatus;
      step.nPollCount = nPollCount + 1;
      break;
  }
  // Closing is blocked for states 0 to 2 only; unknown values leave it enabled.
  step.bCloseEnabled = reply.nStatus < QUICKSTART_IDLE || reply.nStatus > QUICKSTART_IN_PROGRESS;
  // With 50 idle replies counted, the next one makes 51 and times out, whatever its cycles say.
  if (step.nPollCount > QUICKSTART_MAX_IDLE_REPLIES) {
    step.strStatus = "Quick start timed out";
    step.bBeginClose = true;
  } else if (fromCycles && reply.nLimit > 0 && reply.nCycles >= 0) {
    if (reply.nCycles > reply.nLimit) {
      step.strStatus = "Cycle count exceeded its limit, QuickStart was aborted";
      step.bBeginClose = true;
    } else {
      // The fraction is cut off, so 1 cycle of 3 shows 33.
      step.nProgress = static_cast<int>(static_cast<double>(reply.nCycles) / reply.nLimit * 100.0);
    }
  }
  return step;
}
