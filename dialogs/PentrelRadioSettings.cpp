/*
 * Turns entered radio settings into numbers, range verdicts and a command line, and takes the
 * radio's report apart into fields. The range checks and BuildRadioCommand read a text through the
 * same parsers, so they agree on what counts as a number. No state is kept between calls, and
 * sending and receiving are left to the caller.
 */
#include "dialogs/PentrelRadioSettings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "dialogs/ReplyText.h"
#include "messages/ByteCodec.h"

namespace {

void EraseFirst(std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  if (at != std::string::npos) text.erase(at, word.size());
}

// The text without the blanks around it and without one leading '+'.
std::string_view NumberText(const std::string& text) {
  // The view points into the caller's string, which must outlive it.
  std::string_view view(text);
  while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
  while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
  // std::from_chars takes neither leading blanks nor a '+', so both have to go before parsing.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  return view;
}

template <typename Number>
std::optional<Number> WholeNumber(const std::string& text) {
  const std::string_view view = NumberText(text);
  Number value{};
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // Parsing stops at the first character that does not fit, so "12abc" yields 12 with the end
  // short of the text and is refused. A value too large for the type comes back as an error and is
  // refused too.
  if (view.empty() || error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return value;
}

// Both limits count as inside, and a missing value is never in range.
bool InRange(const std::optional<double>& value, double low, double high) {
  return value && *value >= low && *value <= high;
}

// The texts of a value that does not count: a text that is no number says so, since its limits
// would not tell what is wrong with "450,125"; an empty text or a number out of range shows them.
RadioRangeCheck Refused(const std::string& text, bool number, std::string first, std::string second) {
  if (!number && !NumberText(text).empty()) return {false, "Not a number", ""};
  return {false, std::move(first), std::move(second)};
}

}  // namespace

std::optional<double> RadioTextToDouble(const std::string& text) {
  const std::optional<double> value = WholeNumber<double>(text);
  // std::from_chars also reads "inf" and "nan"; without this test BuildRadioCommand, which
  // compares no limits, would print them into the command.
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<int> RadioTextToInt(const std::string& text) { return WholeNumber<int>(text); }

RadioRangeCheck CheckRadioFrequency(const std::string& text) {
  const std::optional<double> value = RadioTextToDouble(text);
  if (InRange(value, RADIO_FREQUENCY_MIN, RADIO_FREQUENCY_MAX)) return {true, "Frequency Valid", ""};
  // "500" is a number out of range and shows "Min 403.000000" and "Max 473.000000", while "403,5"
  // shows "Not a number".
  return Refused(text, value.has_value(), FormatString("Min %f", RADIO_FREQUENCY_MIN),
                 FormatString("Max %f", RADIO_FREQUENCY_MAX));
}

RadioRangeCheck CheckRadioThreshold(const std::string& text) {
  const std::optional<double> value = RadioTextToDouble(text);
  if (InRange(value, RADIO_THRESHOLD_MIN, RADIO_THRESHOLD_MAX)) return {true, "Threshold Valid", ""};
  return Refused(text, value.has_value(), FormatString("Min %f", RADIO_THRESHOLD_MIN),
                 FormatString("Max %f", RADIO_THRESHOLD_MAX));
}

RadioRangeCheck CheckRadioNetworkId(const std::string& text) {
  const std::optional<int> value = RadioTextToInt(text);
  // The id is parsed as an int, so "12.5" stops at the dot and is no number, while 4091 is one and
  // shows "1 to 4090".
  if (value && *value >= RADIO_NETWORK_ID_MIN && *value <= RADIO_NETWORK_ID_MAX) return {true, "Id Valid", ""};
  return Refused(text, value.has_value(), FormatString("%i to %i", RADIO_NETWORK_ID_MIN, RADIO_NETWORK_ID_MAX), "");
}

std::string BuildRadioCommand(const RadioCommand& command) {
  const std::optional<double> frequency = RadioTextToDouble(command.strFrequency);
  const std::optional<double> threshold = RadioTextToDouble(command.strThreshold);
  const std::optional<int> networkId = RadioTextToInt(command.strNetworkId);
  // Only the parsing is tested here, not the ranges: those are the business of the Check
  // functions. The power text and the protocol number go out as they were given.
  if (!frequency || !threshold || !networkId) return {};
  return FormatString("[RADIO]%s,%f,%s,%f,%d,%s,%d\r\n", command.bOn ? "ON" : "OFF", *frequency,
                      command.strPower.c_str(), *threshold, *networkId, command.bWidth12k5 ? "12.5" : "25.0",
                      command.nProtocol);
}

RadioReport ParseRadioReport(const std::string& text) {
  RadioReport report;
  const std::string first = CompactReplyText(GetAsciiField(text, 0));
  // The expected phrase goes through the same compacting as the reply, so both sides are compared
  // in one form. This report and the next one return with fields left empty.
  if (first == CompactReplyText("Radio off")) {
    report.kind = RadioReportKind::Off;
    return report;
  }
  if (first == CompactReplyText("No response from radio")) {
    report.kind = RadioReportKind::NoResponse;
    return report;
  }
  std::string values = CompactReplyText(text);
  EraseFirst(values, "DBM");
  EraseFirst(values, "MHZ");
  EraseFirst(values, "MW");
  // EraseFirst removes a single occurrence, so the second "DBM" in the report needs a call of its
  // own.
  EraseFirst(values, "DBM");
  EraseFirst(values, "KHZ");
  // A Status report gets nine entries whatever the text held, so indexes 0 to 8 exist for the
  // reader. Any text that is neither phrase above ends up here.
  for (int i = 0; i < 9; ++i) report.fields.push_back(GetAsciiField(values, i));
  return report;
}

std::string RadioProtocolName(const std::string& option) {
  static constexpr std::array<const char*, 4> kNames = {"Satel 3AS", "Pacific Crest 4-FSK", "Pacific Crest GMSK",
                                                        "TRIMTALK GMSK"};
  // The length test comes first, so an empty option is not indexed and "12" is not taken for "1".
  // Option "2" gives index 2, "Pacific Crest GMSK".
  if (option.size() == 1 && option[0] >= '0' && option[0] <= '3') return kNames[option[0] - '0'];
  return {};
}
