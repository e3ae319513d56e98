/*
 * Checks how the text typed into the RINEX dialog is judged and turned into options. Single fields
 * go through CheckRinexField, which yields either a normalised text to write back or a message;
 * CheckRinexDialogEntries does this for a whole dialog, and ApplyRinexDialogEntries then fills the
 * options from a check without messages. Angles end up as one signed ddmmss number and times as a
 * week key.
 */
#include <gtest/gtest.h>

#include <string>

#include "rinex/RinexInputChecks.h"
#include "rinex/RinexOptions.h"

TEST(RinexInputChecksTest, FieldsAcceptWriteBackOrRefuse) {
  struct Case {
    RinexField field;
    const char* text;
    bool ok;
    const char* expected;  // write-back text, or the message
  };
  // Accepted text comes back in the field's own format, such as six decimals for seconds and two
  // columns for minutes. Range ends count as valid for the time of week (604800) but 60 seconds of
  // arc does not. Empty text passes for the antenna height and is refused for the longitude
  // seconds. Accepted leap seconds have an empty write-back.
  const Case cases[] = {
      {RinexField::LatitudeSeconds, "24.5", true, "24.500000"},
      {RinexField::LatitudeSeconds, "60", false, "Please specify the latitude seconds value as a number from 0.000000 to 59.999999"},
      {RinexField::LatitudeSeconds, "12abc", false, "Please specify the latitude seconds value as a number from 0.000000 to 59.999999"},
      {RinexField::LatitudeMinutes, "45", true, "45"},
      {RinexField::LatitudeMinutes, "5", true, " 5"},
      {RinexField::LatitudeMinutes, "x", false, "Please specify the latitude minutes value as a number from 0 to 59"},
      {RinexField::LatitudeDegrees, "-0", true, "-0"},
      {RinexField::LatitudeDegrees, "-91", false, "Please specify the latitude degrees value as a number from -90 to 90"},
      {RinexField::LongitudeMinutes, "75", false, "Please specify the longitude minutes value as a number from 0 to 59"},
      {RinexField::LongitudeDegrees, "-118", true, "-118"},
      {RinexField::LongitudeDegrees, "181", false, "Please specify the longitude degrees value as a number from -180 to 180"},
      {RinexField::LongitudeSeconds, "", false, "Please specify the longitude seconds value as a number from 0.000000 to 59.999999"},
      {RinexField::Height, "-14.971", true, "-14.9710"},
      {RinexField::Height, "1e6", false, "Please specify the height meters value as a number from -99999 to 99999"},
      {RinexField::StartWeek, "2345", true, "2345"},  // weeks after the 2019 roll-over are fine
      {RinexField::StartWeek, "2.5", false, "Please specify the starting week as a number from 0 to 9999"},
      {RinexField::StartTimeOfWeek, "604800", true, "604800"},
      {RinexField::EndTimeOfWeek, "604801", false, "Please specify the ending Time Of Week as a number from 0 to 604800"},
      {RinexField::EndWeek, "nan", false, "Please specify the ending week as a number from 0 to 9999"},
      {RinexField::AntennaHeight, "123.4567", true, "123.457"},  // more than six characters is fine
      {RinexField::AntennaHeight, "1234.567", false, "Please specify the Antenna Height as a number from 0 to 999"},
      {RinexField::AntennaHeight, "", true, ""},
      {RinexField::LeapSeconds, "18", true, ""},
      {RinexField::LeapSeconds, "  ", true, ""},
      {RinexField::LeapSeconds, "ab", false, "Please specify the Leap Seconds as a number from 0 to 9999"},
  };
  for (const Case& c : cases) {
    const RinexFieldCheck check = CheckRinexField(c.field, c.text);
    EXPECT_EQ(check.ok, c.ok) << c.text;
    // One expected column serves both outcomes, so ok decides which of the two texts is compared.
    EXPECT_EQ(c.ok ? check.writeBack : check.message, c.expected) << c.text;
  }
}

TEST(RinexInputChecksTest, NegativeZeroDegreesKeepTheirSign) {
  const auto deg = CheckRinexField(RinexField::LatitudeDegrees, "-0");
  const auto min = CheckRinexField(RinexField::LatitudeMinutes, "30");
  const auto sec = CheckRinexField(RinexField::LatitudeSeconds, "15.5");
  // 0 degrees, 30 minutes and 15.5 seconds pack to 0 * 10000 + 30 * 100 + 15.5 = 3015.5. The minus
  // of "-0" has to travel in the check result, since an integer zero would lose it.
  EXPECT_DOUBLE_EQ(RinexDdmmss(deg, min, sec), -3015.5);
  const auto south = CheckRinexField(RinexField::LatitudeDegrees, "-1");
  EXPECT_DOUBLE_EQ(RinexDdmmss(south, min, sec), -13015.5);
  const auto north = CheckRinexField(RinexField::LatitudeDegrees, "0");
  EXPECT_DOUBLE_EQ(RinexDdmmss(north, min, sec), 3015.5);
  // 345600 s times 1e-6 is 0.3456, added to the week.
  EXPECT_DOUBLE_EQ(RinexTimeKey(2300, 345600), 2300.3456);
}

TEST(RinexInputChecksTest, MarkerNameAndTitle) {
  // The replacement works per character, not per byte: the two UTF-8 bytes of an umlaut give one
  // question mark.
  EXPECT_EQ(RinexAsciiText("Zürich Süd", 60), "Z?rich S?d");
  EXPECT_EQ(RinexAsciiText("東京", 60), "??");
  EXPECT_EQ(RinexAsciiText("a\tb\xff", 60), "a b?");
  EXPECT_EQ(RinexAsciiText("TVXAN7104T-PLUS-A-LONG-NAME", 20), "TVXAN7104T-PLUS-A-LO");
  // No value means the name is accepted; otherwise the result holds the message.
  EXPECT_FALSE(CheckRinexMarkerName(std::string(60, 'x')));
  // 45 letters and 15 umlauts are 60 characters but 75 bytes, so passing shows that the limit
  // counts characters.
  EXPECT_FALSE(CheckRinexMarkerName(std::string(30, 'x') + std::string(15, 'x') + "äöüäöüäöüäöüäöü"));
  EXPECT_EQ(CheckRinexMarkerName(std::string(61, 'x')).value_or(""),
            "Marker name length is 61, but it must be no greater than 60, Please enter a new value");
  EXPECT_EQ(RinexInputTitle("/home/u/LOG12345.DAT"), "LOG12345");
  // Dots in the directory are ignored, and the title ends at the first dot of the file name.
  EXPECT_EQ(RinexInputTitle("/home/u.v/a.b.c"), "a");
  EXPECT_EQ(RinexInputTitle("plain"), "plain");
}

TEST(RinexInputChecksTest, DialogEntriesCheckedTogether) {
  RinexDialogEntries e;
  e.positionChecked = true;
  e.endChecked = true;
  // Order: latitude seconds, minutes, degrees; the same for longitude; height; start week and
  // time; end week and time; antenna height; leap seconds.
  e.texts = {"12.5", "30", "-0", "x", "75", "200", "10", "1", "2", "2345", "345600", "1.5", ""};
  const RinexDialogCheck check = CheckRinexDialogEntries(e);
  // One message per bad entry, in order; the start time is not checked and emptied.
  EXPECT_EQ(check.messages, (std::vector<std::string>{
                                "Please specify the longitude seconds value as a number from 0.000000 to 59.999999",
                                "Please specify the longitude minutes value as a number from 0 to 59",
                                "Please specify the longitude degrees value as a number from -180 to 180"}));
  EXPECT_EQ(check.writeBack[0], "12.500000");
  EXPECT_EQ(check.writeBack[2], "-0");
  // A refused entry has no write-back, which differs from the empty text given to the unchecked
  // start time.
  EXPECT_FALSE(check.writeBack[3].has_value());
  EXPECT_EQ(check.writeBack[7], "");
  EXPECT_EQ(check.writeBack[8], "");
  EXPECT_EQ(check.writeBack[9], "2345");
  EXPECT_EQ(check.writeBack[11], " 1.500");
  EXPECT_EQ(check.writeBack[12], "");

  e.texts[3] = "1";
  e.texts[4] = "2";
  e.texts[5] = "-3";
  e.texts[12] = "18";
  const RinexDialogCheck good = CheckRinexDialogEntries(e);
  // Applying follows only after a check without messages, so the test stops here if one remains.
  ASSERT_TRUE(good.Ok());
  EXPECT_FALSE(good.writeBack[12].has_value());  // leap seconds are not written back
  RinexOptions options;
  ApplyRinexDialogEntries(e, good, options);
  EXPECT_TRUE(options.positionSet);
  // The "-0" degrees still make the packed value negative: -(30 * 100 + 12.5).
  EXPECT_DOUBLE_EQ(options.latitude, -3012.5);
  // -3 degrees, 2 minutes and 1 second give -(30000 + 200 + 1).
  EXPECT_DOUBLE_EQ(options.longitude, -30201.0);
  EXPECT_DOUBLE_EQ(options.height, 10.0);
  EXPECT_FALSE(options.startSet);
  EXPECT_TRUE(options.endSet);
  EXPECT_DOUBLE_EQ(options.end, 2345.3456);
  EXPECT_DOUBLE_EQ(options.antennaHeight, 1.5);
  EXPECT_TRUE(options.leapSecondsSet);
  EXPECT_EQ(options.leapSeconds, 18);
}

TEST(RinexInputChecksTest, ListsOfTheDialog) {
  // An assertion rather than an expectation, as front() and back() below need a list that is not
  // empty.
  ASSERT_EQ(RinexAntennaTypes().size(), 173u);
  EXPECT_EQ(RinexAntennaTypes().front(), RINEX_DEFAULT_ANTENNA);
  EXPECT_EQ(RinexAntennaTypes().back(), "GPPNULLATENNA");
  EXPECT_EQ(RinexIntervalChoices().size(), 7u);
  EXPECT_EQ(RinexIntervalSeconds("15"), 15);
  // A choice without a number gives no value, not 0.
  EXPECT_EQ(RinexIntervalSeconds("Original Output Interval"), std::nullopt);
  EXPECT_EQ(RinexIntervalSeconds(""), std::nullopt);
}
