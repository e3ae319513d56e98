#pragma once
// The checks of the RINEX dialog's entries, as pure functions: each field's text is parsed
// (numbers in the "C" layout, the whole text or nothing), range-checked, and either refused with
// the message the user sees or accepted with the text to write back into its edit.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RinexOptions;

enum class RinexField {
  LatitudeSeconds,
  LatitudeMinutes,
  LatitudeDegrees,
  LongitudeSeconds,
  LongitudeMinutes,
  LongitudeDegrees,
  Height,
  StartWeek,
  StartTimeOfWeek,
  EndWeek,
  EndTimeOfWeek,
  AntennaHeight,
  LeapSeconds,
};
inline constexpr int RINEX_FIELD_COUNT = 13;

struct RinexFieldCheck {
  bool ok = false;
  double value = 0.0;  // the number read (integers exactly)
  bool negative = false;  // the text carries a minus sign (so "-0" degrees stay negative)
  std::string writeBack;  // accepted: the text for the edit (empty: leave the edit as it is)
  std::string message;  // refused: the message box text
};

// Checks one entry. A text that is not a number of the field's kind is refused with the field's
// range message.
RinexFieldCheck CheckRinexField(RinexField field, std::string_view text);

// Signed DDMMSS.sss (latitude) or DDDMMSS.sss (longitude) of three checked entries; the sign is
// that of the degrees text, so "-0" degrees 30 minutes is south or west.
double RinexDdmmss(const RinexFieldCheck& degrees, const RinexFieldCheck& minutes, const RinexFieldCheck& seconds);

// The start or end key of week and seconds of week: week + seconds * 1e-6.
double RinexTimeKey(int week, int secondsOfWeek);

// At most maxCharacters characters of UTF-8 text, each non-ASCII character (or invalid byte)
// replaced by one '?', and control characters by blanks: the 8-bit text of a RINEX header field.
std::string RinexAsciiText(std::string_view utf8, std::size_t maxCharacters);

// Marker name check: the message when the name has more than 60 characters, else none.
std::optional<std::string> CheckRinexMarkerName(std::string_view utf8);

// The input file's title as the file names use it: its name up to the first '.'.
std::string RinexInputTitle(std::string_view path);

// The dialog's numeric entries and the three boxes that enable them.
struct RinexDialogEntries {
  bool positionChecked = false;  // "Marker position:"
  bool startChecked = false;  // "Output start time:"
  bool endChecked = false;  // "Output end time:"
  std::array<std::string, RINEX_FIELD_COUNT> texts;  // by RinexField
};

struct RinexDialogCheck {
  // One message per refused entry, in the order the user should see them.
  std::vector<std::string> messages;
  // New text for each edit (an empty text empties it); none: leave the edit as it is.
  std::array<std::optional<std::string>, RINEX_FIELD_COUNT> writeBack;
  std::array<RinexFieldCheck, RINEX_FIELD_COUNT> fields;
  bool Ok() const { return messages.empty(); }
};

// Checks every entry: the position's seven only when its box is checked (else they are emptied),
// the start and end times likewise, the antenna height and leap seconds when not empty.
RinexDialogCheck CheckRinexDialogEntries(const RinexDialogEntries& entries);

// Puts the checked values into the options: position, start and end keys with their flags,
// antenna height, leap seconds (set only when entered).
void ApplyRinexDialogEntries(const RinexDialogEntries& entries, const RinexDialogCheck& check, RinexOptions& options);

// The antenna types offered, in the list's order; the first is the default antenna.
const std::vector<std::string>& RinexAntennaTypes();
// The interval choices; the last, "Original Output Interval", keeps the log's own interval.
const std::vector<std::string>& RinexIntervalChoices();
// The interval in seconds of a choice, or none for "Original Output Interval" (or no choice).
std::optional<int> RinexIntervalSeconds(std::string_view choice);
