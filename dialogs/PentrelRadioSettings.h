#pragma once
// The CV-7140 radio's settings as texts, without any window: the range checks of the entered
// values, the "[RADIO]" command built from parsed numbers, and the fields of a "[RADIOSTAT]"
// report.

#include <optional>
#include <string>
#include <vector>

inline constexpr double RADIO_FREQUENCY_MIN = 403.0;  // MHz
inline constexpr double RADIO_FREQUENCY_MAX = 473.0;
inline constexpr double RADIO_THRESHOLD_MIN = -118.0;  // dBm
inline constexpr double RADIO_THRESHOLD_MAX = -80.0;
inline constexpr int RADIO_NETWORK_ID_MIN = 1;
inline constexpr int RADIO_NETWORK_ID_MAX = 4090;

// The number an entered text holds when the whole text is that number (blanks around it aside);
// nothing otherwise: "403,5", "-110,5" and "12abc" are no numbers, and neither is an empty text.
// The network id is a whole decimal number.
std::optional<double> RadioTextToDouble(const std::string& text);
std::optional<int> RadioTextToInt(const std::string& text);

// One range check: whether the value lies in its range, and the two texts under the edit
// ("Frequency Valid" and nothing, the limits, or "Not a number" and nothing).
struct RadioRangeCheck {
  bool bValid = false;
  std::string strFirst;
  std::string strSecond;
};
RadioRangeCheck CheckRadioFrequency(const std::string& text);
RadioRangeCheck CheckRadioThreshold(const std::string& text);
// Only the first text: the id has one line under it.
RadioRangeCheck CheckRadioNetworkId(const std::string& text);

// The parts of a "[RADIO]" command.
struct RadioCommand {
  bool bOn = false;
  std::string strFrequency;  // as entered; sent as its number
  std::string strPower;      // the selected list item
  std::string strThreshold;
  std::string strNetworkId;
  bool bWidth12k5 = false;   // else 25 kHz
  int nProtocol = 0;         // 0..3
};
// "[RADIO]ON,450.125000,500,-110.000000,12,12.5,1\r\n": the frequency and the threshold as "%f"
// of their numbers, the id as "%d". Empty when one of the three texts is not a number: nothing
// may go out cut to the digits before a typing slip.
std::string BuildRadioCommand(const RadioCommand& command);

// What a "[RADIOSTAT]" report says.
enum class RadioReportKind { Off, NoResponse, Status };
struct RadioReport {
  RadioReportKind kind = RadioReportKind::Status;
  // Status: fields 0..8 of the report with the units removed (field strength, frequency, power,
  // threshold, network id, software version, serial number, channel width, protocol option).
  std::vector<std::string> fields;
};
RadioReport ParseRadioReport(const std::string& text);

// "Satel 3AS" and the others: the protocol's name for the report's option text ("0".."3"), empty for
// an option that is not 0..3.
std::string RadioProtocolName(const std::string& option);
