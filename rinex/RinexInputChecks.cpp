/*
 * Checks and converts what a user types for a conversion. CheckRinexDialogEntries runs each
 * enabled entry through CheckRinexField, which applies the limits and formats of a rule table, and
 * gathers values, messages and tidied texts. ApplyRinexDialogEntries then turns the checked values
 * into RinexOptions, packing angles with RinexDdmmss and times with RinexTimeKey. The other
 * functions cover texts, file titles and the lists of choices.
 */
#include "rinex/RinexInputChecks.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/Numbers.h"
#include "platform/Text.h"
#include "rinex/RinexOptions.h"
#include "rinex/RinexOutputFile.h"

namespace {

// Highest week accepted for the start and end times: far beyond any week a receiver reports now.
constexpr int kMaxWeek = 9999;

enum class Kind { Integer, Real };

// Limits and texts for one field. The shown numbers are kept apart from the limits because they
// can differ: height is accepted up to 99999.99999, but its message shows 99999.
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

// The largest value that "%8.6f" still prints below 60; 59.9999999 would be written back as
// 60.000000, so it is refused.
constexpr double kSecondsMax = 59.999999;

const FieldRule& Rule(RinexField field) {
  // Indexed by the value of RinexField, so the rows must stay in the order of that enum: seconds,
  // minutes, then degrees for each angle.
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

// The message's own format decides whether RangeMessage passes doubles or ints; a mismatch would
// be undefined behaviour in snprintf.
bool ShowsReals(const char* message) { return std::string_view(message).find("%8.6f") != std::string_view::npos; }

std::string RangeMessage(const FieldRule& rule) {
  char text[160];
  if (ShowsReals(rule.message))
    std::snprintf(text, sizeof text, rule.message, rule.shownMin, rule.shownMax);
  else
    std::snprintf(text, sizeof text, rule.message, static_cast<int>(rule.shownMin), static_cast<int>(rule.shownMax));
  return text;
}

// Reads the sign from the text because the number loses it: "-0" parses to the integer 0, yet as
// degrees it means south or west.
bool StartsWithMinus(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first != std::string_view::npos && text[first] == '-';
}

}  // namespace

// An entry that passes gives its value, its sign and, where the rule has a format, a tidied text.
// One that fails gives only the message with the allowed range.
RinexFieldCheck CheckRinexField(RinexField field, std::string_view text) {
  RinexClassicNumbers classic;
  const FieldRule& rule = Rule(field);
  RinexFieldCheck check;
  if (rule.emptyPasses && text.find_first_not_of(" \t") == std::string_view::npos) {
    check.ok = true;
    return check;
  }
  // Stays empty when the text does not parse or gives an infinity or NaN. NaN has to be stopped
  // here, since it would pass both range comparisons below.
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
    // Integers need the separate "-0" case: "%2d" would print " 0", and the minus sign would be
    // gone when the text is checked again. The cast to int cannot overflow, as the range test came
    // first.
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

// Joins both parts into one number that sorts by time: week 2000 and 345600 s give 2000.3456. Even
// 604800 s adds only 0.6048, so it never reaches the next week. SelectRinexEpoch builds the key of
// an epoch the same way, and the two must stay alike to be comparable.
double RinexTimeKey(int week, int secondsOfWeek) { return week + secondsOfWeek * 1e-6; }

// Yields plain ASCII with one output character for each input character, so the limit counts
// characters, not bytes: "Zürich" becomes "Z?rich". Control characters turn into spaces, which
// keeps a line break from splitting a header line.
std::string RinexAsciiText(std::string_view utf8, std::size_t maxCharacters) {
  std::string out;
  while (!utf8.empty() && out.size() < maxCharacters) {
    // One '?' for a whole multi-byte character; a stray byte is a character of its own.
    const std::string_view character = Utf8Prefix(utf8, 1);
    const auto c = static_cast<unsigned char>(character.front());
    out += character.size() > 1 || c >= 0x80 ? '?' : c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    utf8.remove_prefix(character.size());
  }
  return out;
}

// Gives no value when the name fits and the message to show when it does not. Characters are
// counted instead of bytes, in line with the 60 that CopyOptions lets through RinexAsciiText.
std::optional<std::string> CheckRinexMarkerName(std::string_view utf8) {
  const std::size_t characters = Utf8CharacterCount(utf8);
  if (characters <= 60) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "Marker name length is %d, but it must be no greater than %d, Please enter a new value",
                static_cast<int>(characters), 60);
  return std::string(text);
}

// Cuts at the first dot of the file name, not the last: "/data/site.01.log" gives "site". Dots in
// directory names do not matter, and a name without a dot is kept whole.
std::string RinexInputTitle(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

RinexDialogCheck CheckRinexDialogEntries(const RinexDialogEntries& entries) {
  RinexDialogCheck result;
  for (int i = 0; i < RINEX_FIELD_COUNT; ++i) {
    const auto field = static_cast<RinexField>(i);
    // Relies on the order of RinexField: position fields up to Height, then the start pair, then
    // the end pair. Antenna height and leap seconds come after these and are always checked.
    const bool enabled = field <= RinexField::Height           ? entries.positionChecked
                         : field <= RinexField::StartTimeOfWeek ? entries.startChecked
                         : field <= RinexField::EndTimeOfWeek   ? entries.endChecked
                                                                : true;
    const auto index = static_cast<std::size_t>(i);
    // An entry whose box is unchecked is emptied without a check or a message, so leftover text
    // there cannot block the dialog.
    if (!enabled) {
      result.writeBack[index] = std::string();
      continue;
    }
    RinexFieldCheck check = CheckRinexField(field, entries.texts[index]);
    const bool empty = entries.texts[index].find_first_not_of(" \t") == std::string::npos;
    // A refused entry gets no write-back, so the user's text is left to be corrected. Leap seconds
    // have no write-back format, so a valid entry keeps the text as typed.
    if (!check.ok)
      result.messages.push_back(check.message);
    else if (!check.writeBack.empty() || empty)  // an empty entry that may be empty is emptied
      result.writeBack[index] = check.writeBack;
    // Moved last, because the message and write-back are still read from check above.
    result.fields[index] = std::move(check);
  }
  return result;
}

// Copies values without testing ok, so call it only with a check that has no messages. Position
// and times are copied only when their boxes are checked; otherwise the earlier numbers stay in
// options with the set flag off.
void ApplyRinexDialogEntries(const RinexDialogEntries& entries, const RinexDialogCheck& check, RinexOptions& options) {
  auto f = [&check](RinexField field) -> const RinexFieldCheck& { return check.fields[static_cast<std::size_t>(field)]; };
  options.positionSet = entries.positionChecked;
  if (entries.positionChecked) {
    options.latitude = RinexDdmmss(f(RinexField::LatitudeDegrees), f(RinexField::LatitudeMinutes), f(RinexField::LatitudeSeconds));
    options.longitude =
        RinexDdmmss(f(RinexField::LongitudeDegrees), f(RinexField::LongitudeMinutes), f(RinexField::LongitudeSeconds));
    options.height = f(RinexField::Height).value;
  }
  options.startSet = entries.startChecked;
  if (entries.startChecked)
    options.start = RinexTimeKey(static_cast<int>(f(RinexField::StartWeek).value), static_cast<int>(f(RinexField::StartTimeOfWeek).value));
  options.endSet = entries.endChecked;
  if (entries.endChecked)
    options.end = RinexTimeKey(static_cast<int>(f(RinexField::EndWeek).value), static_cast<int>(f(RinexField::EndTimeOfWeek).value));
  options.antennaHeight = f(RinexField::AntennaHeight).value;
  const std::string& leap = entries.texts[static_cast<std::size_t>(RinexField::LeapSeconds)];
  // Decided by the text and not by the value, since 0 is a valid number of leap seconds and an
  // empty entry also passes the check.
  options.leapSecondsSet = leap.find_first_not_of(" \t") != std::string::npos;
  options.leapSeconds = static_cast<std::int32_t>(f(RinexField::LeapSeconds).value);
}

// The list is built on the first call and then shared, so the reference stays valid for later use.
const std::vector<std::string>& RinexAntennaTypes() {
  static const std::vector<std::string> types = {
      "TVXAN7104T", "TVXAN7108T", "TVXANT7301A", "TVXANT7301B", "TALRK7010S", "TALCV7240G", "TVX_ANT7301BR",
      "TVX_ANT7301R", "3S-02-1AERO-CR", "3S-02-1AERO+CR", "3S-02-2AERO+GP", "3S-02-2AERO+CR", "3S-02-DM+CR",
      "3S-02-DM-CR", "3S-02-TE+GP", "3S-02-MAN", "3S-02-MACOM+GP", "3S-02-TSADM", "3S-02-TSATE",
      "ASHMAR/RANGE", "ASH700699.L1", "ASH700700.A", "ASH700700.B", "ASH700700.C", "ASHAC_L1", "ASHAC_L1/L2",
      "ASH700228A", "ASH700228A+EX", "ASH700228B", "ASH700228B+EX", "ASH700228C", "ASH700228C+EX",
      "ASH700228D", "ASH700228E", "ASH700718A", "ASH700718A1", "ASH700718B", "ASH700829.2", "ASH700829.3",
      "ASH700829.A", "ASH700829.A1", "ASH701008.01B", "ASH700936A_M", "ASH700936B_M", "ASH700936C_M",
      "ASH700936D_M", "ASH700936E", "ASH700936E_C", "ASH700936F_C", "ASH701933A_M", "ASH701933B_M",
      "ASH701933C_M", "ASH701941.1", "ASH701941.2", "ASH701941.A", "ASH701941.B", "ASH701945.B_M",
      "ASH701945.C_M", "ASH701945.D_M", "ASH701945.E_M", "ASH701945.G_M", "ASH701946.2", "ASH701946.3",
      "ASH701957.01A", "ASH701957.01Agp", "ASH701073.1", "ASH701073.3", "JPSLEGANT_E", "JPSODYSSEY_I",
      "JPSREGANT_SD_E", "JPSREGANT_DD_E", "JPSREGANT_SD_I", "JPSREGANT_DD_I", "JNSMARANT_GGD", "LEISR299_INT",
      "LEISR399_INT", "LEISR399_INTA", "LEIAT201", "LEIAT202+GP", "LEIAT202-GP", "LEIAT302+GP", "LEIAT302-GP",
      "LEIAT303", "LEIAT501", "LEIAT502", "LEIAT503", "LEIAT504", "LEIAX1201", "LEIAX1202", "LEIAX1230",
      "LEIAX1202GG", "LEIAX1230GG", "MAC4647942", "MACPATCH", "NOV501", "NOV501+CR", "NOV502", "NOV502+CR",
      "NOV503+CR", "NOV531", "NOV531+CR", "NOV600", "NOV_WAAS_600", "JPLD/M_R", "AOAD/M_B", "AOAD/M_T",
      "AOAD/M_TA_NGS", "JPLD/M_RA_SOP", "BLOCK I", "BLOCK II", "BLOCK IIA", "BLOCK IIR-A", "BLOCK IIR-B",
      "BLOCK IIR-M", "BLOCK IIF", "GLONASS", "GLONASS-M", "GLONASS-K", "SOK502", "SOK600", "SOK_RADIAN_IS",
      "SOK702", "SPP571908273", "SPP5712122238+GP", "TI4100_100", "TI4100_2000", "TI4100_4000", "TOP700337",
      "TOP700779A", "TOP72110", "TPSCR3_GGD", "TPSCR4", "TPSHIPER_GD", "TPSHIPER_GDD", "TPSHIPER_LITE",
      "TPSHIPER_PLUS", "TPSLEGANT_G", "TPSLEGANT2", "TPSLEGANT3_UHF", "TPSODYSSEY_I", "TPSPG_A1",
      "TRM10877.10_H", "TRM11877.10+SGP", "TRM12333.00+RGP", "TRM12562.00+SGP", "TRM12562.10+RGP",
      "TRM4000ST_INI", "TRM14156.00-GP", "TRM14177.00", "TRM14532.00", "TRM14532.10", "TRM16741.00",
      "TRM17200.00", "TRM22020.00+GP", "TRM22020.00-GP", "TRM23903.00", "TRM23965.00", "TRM26738.00",
      "TRM27947.00+GP", "TRM27947.00-GP", "TRM29659.00", "TRM33429.00+GP", "TRM33429.00-GP", "TRM33429.20+GP",
      "TRM39105.00", "TRM41249.00", "TRM55971.00", "TRM4800.00", "TRM5800.00", "TRM4129USCG", "MPLL1/L2_SURV",
      "MP-1372FW+REGP", "GPPNULLATENNA"};
  return types;
}

// The choice without a number must stay last, because RinexIntervalSeconds recognises it by its
// place at the end of the list.
const std::vector<std::string>& RinexIntervalChoices() {
  static const std::vector<std::string> choices = {"1", "2", "5", "10", "15", "30", "Original Output Interval"};
  return choices;
}

// "15" gives 15, while an empty choice or the last one gives no value, meaning that no fixed
// interval was chosen.
std::optional<int> RinexIntervalSeconds(std::string_view choice) {
  if (choice.empty() || choice == RinexIntervalChoices().back()) return std::nullopt;
  return ParseInt(choice);
}
