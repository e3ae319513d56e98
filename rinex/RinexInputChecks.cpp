#include "rinex/RinexInputChecks.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/Numbers.h"
#include "rinex/RinexOutputFile.h"

namespace {

// Highest week accepted for the start and end times: far beyond any week a receiver reports now.
constexpr int kMaxWeek = 9999;

enum class Kind { Integer, Real };

struct FieldRule {
  Kind kind;
  double min;
  double max;
  const char* message;
  // The two numbers the message shows, as integers or as reals.
  double shownMin;
  double shownMax;
  const char* writeBack;  // format of the write-back, nullptr: none
  bool emptyPasses;
};

constexpr double kSecondsMax = 59.999999;

const FieldRule& Rule(RinexField field) {
  static const std::array<FieldRule, 13> rules = {{
      {Kind::Real, 0, kSecondsMax, "Please specify the latitude seconds value as a number from %8.6f to %8.6f", 0,
       kSecondsMax, "%8.6f", false},
      {Kind::Integer, 0, 59, "Please specify the latitude minutes value as a number from %u to %u", 0, 59, "%2d", false},
      {Kind::Integer, -90, 90, "Please specify the latitude degrees value as a number from %d to %d", -90, 90, "%2d", false},
      {Kind::Real, 0, kSecondsMax, "Please specify the longitude seconds value as a number from %8.6f to %8.6f", 0,
       kSecondsMax, "%8.6f", false},
      {Kind::Integer, 0, 59, "Please specify the longitude minutes value as a number from %u to %u", 0, 59, "%2d", false},
      {Kind::Integer, -180, 180, "Please specify the longitude degrees value as a number from %d to %d", -180, 180, "%2d",
       false},
      {Kind::Real, -99999.99999, 99999.99999, "Please specify the height meters value as a number from %d to %d", -99999,
       99999, "%8.4f", false},
      {Kind::Integer, 0, kMaxWeek, "Please specify the starting week as a number from %d to %d", 0, kMaxWeek, "%u", false},
      {Kind::Integer, 0, 604800, "Please specify the starting Time Of Week as a number from %d to %d", 0, 604800, "%u",
       false},
      {Kind::Integer, 0, kMaxWeek, "Please specify the ending week as a number from %d to %d", 0, kMaxWeek, "%u", false},
      {Kind::Integer, 0, 604800, "Please specify the ending Time Of Week as a number from %d to %d", 0, 604800, "%u",
       false},
      {Kind::Real, 0, 999.999, "Please specify the Antenna Height as a number from %d to %d", 0, 999, "%6.3f", true},
      {Kind::Integer, 0, 9999, "Please specify the Leap Seconds as a number from %d to %d", 0, 9999, nullptr, true},
  }};
  return rules[static_cast<std::size_t>(field)];
}

bool ShowsReals(const char* message) { return std::string_view(message).find("%8.6f") != std::string_view::npos; }

std::string RangeMessage(const FieldRule& rule) {
  char text[160];
  if (ShowsReals(rule.message))
    std::snprintf(text, sizeof text, rule.message, rule.shownMin, rule.shownMax);
  else
    std::snprintf(text, sizeof text, rule.message, static_cast<int>(rule.shownMin), static_cast<int>(rule.shownMax));
  return text;
}

bool StartsWithMinus(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first != std::string_view::npos && text[first] == '-';
}

}  // namespace

RinexFieldCheck CheckRinexField(RinexField field, std::string_view text) {
  RinexClassicNumbers classic;
  const FieldRule& rule = Rule(field);
  RinexFieldCheck check;
  if (rule.emptyPasses && text.find_first_not_of(" \t") == std::string_view::npos) {
    check.ok = true;
    return check;
  }
  std::optional<double> value;
  if (rule.kind == Kind::Integer) {
    if (const auto n = ParseInt64(text)) value = static_cast<double>(*n);
  } else if (const auto d = ParseDouble(text); d && std::isfinite(*d)) {
    value = *d;
  }
  if (!value || *value < rule.min || *value > rule.max) {
    check.message = RangeMessage(rule);
    return check;
  }
  check.ok = true;
  check.value = *value;
  check.negative = StartsWithMinus(text);
  if (rule.writeBack) {
    char out[64];
    if (rule.kind == Kind::Real)
      std::snprintf(out, sizeof out, rule.writeBack, *value);
    else if (check.negative && *value == 0)
      std::snprintf(out, sizeof out, "-0");
    else
      std::snprintf(out, sizeof out, rule.writeBack, static_cast<int>(*value));
    check.writeBack = out;
  }
  return check;
}

double RinexDdmmss(const RinexFieldCheck& degrees, const RinexFieldCheck& minutes, const RinexFieldCheck& seconds) {
  const double magnitude = std::fabs(degrees.value) * 10000.0 + std::fabs(minutes.value) * 100.0 + std::fabs(seconds.value);
  return degrees.negative ? -magnitude : magnitude;
}

double RinexTimeKey(int week, int secondsOfWeek) { return week + secondsOfWeek * 1e-6; }

std::string RinexAsciiText(std::string_view utf8, std::size_t maxCharacters) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size() && out.size() < maxCharacters) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    // One '?' for a whole multi-byte character; a stray byte counts as one character.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::size_t k = 1;
    while (k < length && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) ++k;
    out += '?';
    i += k;
  }
  return out;
}

std::optional<std::string> CheckRinexMarkerName(std::string_view utf8) {
  std::size_t characters = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  if (characters <= 60) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "Marker name length is %d, but it must be no greater than %d, Please enter a new value",
                static_cast<int>(characters), 60);
  return std::string(text);
}

std::string RinexInputTitle(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}
