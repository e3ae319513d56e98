// The CV-7140 accessory's texts: battery states, the radio's range checks, its "[RADIO]" line
// and its reports.
#include <gtest/gtest.h>

#include <tuple>

#include "shell/BatteryStatus.h"
#include "dialogs/PentrelRadioSettings.h"

// The words are looked for inside the field, in a fixed order and with their case. "XGOODLOW"
// holds both GOOD and LOW and comes out as LOW, so the order of the search decides, not the place
// in the text; "good" matches nothing and gets the not-installed status with no description.
TEST(BatteryStateText, FirstWordInOrderDecides) {
  struct Case {
    const char* field;
    int status;
    const char* description;
  } cases[] = {
      {"NONE", BATTERY_STATUS_NOT_INSTALLED, " - less than 0.9V: no battery installed"},
      {"LOW", BATTERY_STATUS_RUNNING_DOWN, " - under voltage threshold; replace battery soon"},
      {"SWITCHED", BATTERY_STATUS_REPLACE, " - already switched out; replace battery now"},
      {"GOOD", BATTERY_STATUS_GOOD, " - above threshold; battery is operating properly"},
      {"XGOODLOW", BATTERY_STATUS_RUNNING_DOWN, " - under voltage threshold; replace battery soon"},
      {"good", BATTERY_STATUS_NOT_INSTALLED, ""},
      {"", BATTERY_STATUS_NOT_INSTALLED, ""},
  };
  for (const Case& c : cases) {
    const BatteryState state = BatteryStateOfText(c.field);
    EXPECT_EQ(state.nStatus, c.status) << c.field;
    EXPECT_EQ(state.strDescription, c.description) << c.field;
  }
}

TEST(RadioRangeChecks, LimitsAndTexts) {
  EXPECT_FALSE(CheckRadioFrequency("402.99").bValid);
  EXPECT_EQ(CheckRadioFrequency("402.99").strFirst, "Min 403.000000");
  // An empty text is not valid, yet it shows the limits.
  EXPECT_EQ(CheckRadioFrequency("").strSecond, "Max 473.000000");
  // Both limits belong to the range: 403 and 473 pass, 402.99 and 473.0001 do not.
  EXPECT_TRUE(CheckRadioFrequency("403").bValid);
  EXPECT_TRUE(CheckRadioFrequency("473").bValid);
  EXPECT_EQ(CheckRadioFrequency("473").strFirst, "Frequency Valid");
  // A valid value puts its verdict in the first text and empties the second, so no limit stays
  // beside it.
  EXPECT_EQ(CheckRadioFrequency("473").strSecond, "");
  EXPECT_FALSE(CheckRadioFrequency("473.0001").bValid);
  // Only a text that is wholly a number passes.
  for (const char* slip : {"450,125", "450.1.2", "450x", "4 50", "inf", "nan"})
    EXPECT_FALSE(CheckRadioFrequency(slip).bValid) << slip;
  // Blanks around the number are allowed, while the one inside "4 50" above is not.
  EXPECT_TRUE(CheckRadioFrequency(" 450.125 ").bValid);
  EXPECT_FALSE(CheckRadioThreshold("-110,5").bValid);
  EXPECT_FALSE(CheckRadioNetworkId("12abc").bValid);
  // 12.5 lies between 1 and 4090 but fails, because an id has to be a whole number.
  EXPECT_FALSE(CheckRadioNetworkId("12.5").bValid);
  EXPECT_TRUE(CheckRadioThreshold("-118").bValid);
  EXPECT_TRUE(CheckRadioThreshold("-80").bValid);
  // With negative limits -79 is too high, not too low: it lies above the maximum of -80.
  EXPECT_EQ(CheckRadioThreshold("-79").strFirst, "Min -118.000000");
  EXPECT_EQ(CheckRadioThreshold("-79").strSecond, "Max -80.000000");
  EXPECT_EQ(CheckRadioThreshold("-100").strFirst, "Threshold Valid");
  // The id has one text for its whole range, so strFirst holds both limits.
  EXPECT_EQ(CheckRadioNetworkId("4091").strFirst, "1 to 4090");
  EXPECT_FALSE(CheckRadioNetworkId("0").bValid);
  EXPECT_TRUE(CheckRadioNetworkId("4090").bValid);
  EXPECT_EQ(CheckRadioNetworkId("1").strFirst, "Id Valid");
}

TEST(RadioCommandLine, SendsParsedNumbers) {
  RadioCommand command{.bOn = true, .strFrequency = "450.125", .strPower = "500", .strThreshold = "-110",
                       .strNetworkId = "12", .bWidth12k5 = true, .nProtocol = 1};
  // Frequency and threshold are printed anew from the parsed numbers, with six decimals: "450.125"
  // goes out as 450.125000. The power goes as its text stands, and the width flag picks 12.5 or
  // 25.0.
  EXPECT_EQ(BuildRadioCommand(command), "[RADIO]ON,450.125000,500,-110.000000,12,12.5,1\r\n");
  // The plus sign and the blanks disappear in parsing, so "+403" is sent as 403.000000 and " -80 "
  // as -80.000000. OFF still carries all the settings.
  command = {.bOn = false, .strFrequency = "+403", .strPower = "Select...", .strThreshold = " -80 ",
             .strNetworkId = "4090", .bWidth12k5 = false, .nProtocol = 3};
  EXPECT_EQ(BuildRadioCommand(command), "[RADIO]OFF,403.000000,Select...,-80.000000,4090,25.0,3\r\n");
  // A text that is not wholly a number sends nothing, rather than the digits before the slip.
  for (const auto& [frequency, threshold, id] :
       {std::tuple{"450,125", "-110", "12"}, std::tuple{"450.125", "-110,5", "12"}, std::tuple{"450.125", "-110", "12abc"},
        std::tuple{"450.125", "-110", "12.0"}, std::tuple{"", "-110", "12"}, std::tuple{"nan", "-110", "12"}}) {
    // The other settings stay as assigned above, and each row has just one bad text beside two
    // good ones, so the empty result is owed to that text alone. "12.0" is refused as an id
    // although its value is whole.
    command.strFrequency = frequency;
    command.strThreshold = threshold;
    command.strNetworkId = id;
    EXPECT_EQ(BuildRadioCommand(command), "") << frequency << " " << threshold << " " << id;
  }
}

TEST(RadioReportText, KindsAndFields) {
  EXPECT_EQ(ParseRadioReport("[RADIOSTAT]Radio off\r\n").kind, RadioReportKind::Off);
  // Neither case nor the blanks around the words may change the kind.
  EXPECT_EQ(ParseRadioReport("[RADIOSTAT] RADIO OFF \r\n").kind, RadioReportKind::Off);
  EXPECT_EQ(ParseRadioReport("[RADIOSTAT]No response from radio\r\n").kind, RadioReportKind::NoResponse);
  const RadioReport report =
      ParseRadioReport("[RADIOSTAT]-95dBm,450.1250MHz,500mW,-110dBm,12,V1.2,SN123,12.5kHz,2\r\n");
  ASSERT_EQ(report.kind, RadioReportKind::Status);
  // Units are cut off even with no blank before them, and the values stay text: "450.1250" keeps
  // its last zero, which a parsed number would lose.
  const std::vector<std::string> expected = {"-95", "450.1250", "500", "-110", "12", "V1.2", "SN123", "12.5", "2"};
  EXPECT_EQ(report.fields, expected);
  EXPECT_EQ(RadioProtocolName("2"), "Pacific Crest GMSK");
  // A protocol number without a name gives an empty text, not an error.
  EXPECT_EQ(RadioProtocolName("4"), "");
}
