#include "dialogs/PentrelRadioSettings.h"

#include <array>
#include <cctype>
#include <charconv>

#include "dialogs/ReplyText.h"
#include "messages/ByteCodec.h"

namespace {

void EraseFirst(std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  if (at != std::string::npos) text.erase(at, word.size());
}

}  // namespace

double RadioTextToDouble(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0;
  if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

int RadioTextToInt(const std::string& text) { return StringToInt(text); }

RadioRangeCheck CheckRadioFrequency(const std::string& text) {
  const double value = RadioTextToDouble(text);
  if (value >= RADIO_FREQUENCY_MIN && value <= RADIO_FREQUENCY_MAX) return {true, "Frequency Valid", ""};
  return {false, FormatString("Min %f", RADIO_FREQUENCY_MIN), FormatString("Max %f", RADIO_FREQUENCY_MAX)};
}

RadioRangeCheck CheckRadioThreshold(const std::string& text) {
  const double value = RadioTextToDouble(text);
  if (value >= RADIO_THRESHOLD_MIN && value <= RADIO_THRESHOLD_MAX) return {true, "Threshold Valid", ""};
  return {false, FormatString("Min %f", RADIO_THRESHOLD_MIN), FormatString("Max %f", RADIO_THRESHOLD_MAX)};
}

RadioRangeCheck CheckRadioNetworkId(const std::string& text) {
  const int value = RadioTextToInt(text);
  if (value >= RADIO_NETWORK_ID_MIN && value <= RADIO_NETWORK_ID_MAX) return {true, "Id Valid", ""};
  return {false, FormatString("%i to %i", RADIO_NETWORK_ID_MIN, RADIO_NETWORK_ID_MAX), ""};
}

std::string BuildRadioCommand(const RadioCommand& command) {
  return FormatString("[RADIO]%s,%f,%s,%f,%d,%s,%d\r\n", command.bOn ? "ON" : "OFF",
                      RadioTextToDouble(command.strFrequency), command.strPower.c_str(),
                      RadioTextToDouble(command.strThreshold), RadioTextToInt(command.strNetworkId),
                      command.bWidth12k5 ? "12.5" : "25.0", command.nProtocol);
}

RadioReport ParseRadioReport(const std::string& text) {
  RadioReport report;
  const std::string first = CompactReplyText(GetAsciiField(text, 0));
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
  EraseFirst(values, "DBM");
  EraseFirst(values, "KHZ");
  for (int i = 0; i < 9; ++i) report.fields.push_back(GetAsciiField(values, i));
  return report;
}

std::string RadioProtocolName(const std::string& option) {
  static constexpr std::array<const char*, 4> kNames = {"Satel 3AS", "Pacific Crest 4-FSK", "Pacific Crest GMSK",
                                                        "TRIMTALK GMSK"};
  if (option.size() == 1 && option[0] >= '0' && option[0] <= '3') return kNames[option[0] - '0'];
  return {};
}
