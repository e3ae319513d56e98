/*
 * Checks the text form of latitudes, longitudes and heights, and the control that shows and edits
 * them. The formatting and parsing functions are run over tables of magnitudes, without a sign.
 * The control tests then set a value, look at the edit text and the hemisphere or sign list, and
 * read the value back. What comes back is rebuilt from what is shown, so it carries the display's
 * rounding.
 */
#include "controls/TVXLatLonControl.h"

#include <gtest/gtest.h>

namespace {

TEST(LatLonFormatTest, FormatAndParseRoundTrips) {
  struct Case {
    double value;
    int format;
    bool longitude;
    const char* text;
  };
  // For 45.1234567 the fraction times 60 is 7.407402 minutes, and 0.407402 times 60 is 24.44412
  // seconds, shown as 24.4441.
  const Case cases[] = {
      {0, LATLON_DMS, false, "00 00 0.0000"},
      {0, LATLON_DMS, true, "000 00 0.0000"},
      {33.5, LATLON_DMS, false, "33 30 0.0000"},
      {151.25, LATLON_DM, true, "151 15.000000"},
      {45.1234567, LATLON_DMS, false, "45 07 24.4441"},
      {12.3456789, LATLON_DEGREES, false, "12.34567890"},
      // Seconds that round to 60.0000 carry into the minutes, and 60 minutes into the degrees.
      {10 + 29 / 60.0 + 59.99996 / 3600, LATLON_DMS, false, "10 30 0.0000"},
      {122 + 59 / 60.0 + 59.99997 / 3600, LATLON_DMS, true, "123 00 0.0000"},
      // Minutes that round to 60.000000 carry into the degrees as well.
      {10.99999999999, LATLON_DM, false, "11 0.000000"},
      {179.9999999999, LATLON_DM, true, "180 0.000000"},
  };
  for (const Case& c : cases) {
    const QString text = FormatLatLonAngle(c.value, c.format, c.longitude);
    EXPECT_EQ(text, c.text) << c.value;
    // Formatting drops digits, so the value returns only nearly: half of the last seconds digit is
    // about 1.4e-8 degrees, well inside the tolerance.
    EXPECT_NEAR(ParseLatLonAngle(text, c.format, c.longitude ? 180 : 90), c.value, 1e-5) << c.text;
  }
}

TEST(LatLonFormatTest, ParseClampsAndDropsTheSign) {
  struct Case {
    const char* text;
    int format;
    double limit;
    double value;
  };
  // Missing fields count as zero. The sign goes before the fields are added: "-10 30 0" gives
  // 10.5, where adding to a negative degree would give -9.5.
  const Case cases[] = {
      {"95", LATLON_DEGREES, 90, 90},  {"-45", LATLON_DEGREES, 90, 45},  {"-10 30 0", LATLON_DMS, 90, 10.5},
      {"10", LATLON_DMS, 90, 10},      {"-10 30", LATLON_DM, 90, 10.5},  {"abc", LATLON_DMS, 90, 0},
      {"200 0 0", LATLON_DMS, 180, 180}, {"", LATLON_DEGREES, 90, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseLatLonAngle(c.text, c.format, c.limit), c.value) << c.text;
}

class LatLonControlTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a control that was not created.
  void SetUp() override { ASSERT_TRUE(control.Create(nullptr, 0, QRect(0, 0, 320, 100))); }
  CTVXLatLonControl control;
};

TEST_F(LatLonControlTest, StartsAtZeroInDmsAndMetres) {
  EXPECT_EQ(control.LatitudeEdit().GetWindowText(), "00 00 0.0000");
  EXPECT_EQ(control.LongitudeEdit().GetWindowText(), "000 00 0.0000");
  EXPECT_EQ(control.HeightEdit().GetWindowText(), "0.000");
  EXPECT_EQ(control.LongitudeHemisphereList().GetWindowText(), "W");
  EXPECT_DOUBLE_EQ(control.GetLongitude(), 0);
  EXPECT_EQ(control.GetAngleUnitText(), "degrees");
  EXPECT_EQ(control.GetHeightUnitText(), "m");
}

TEST_F(LatLonControlTest, SettersSelectHemispheresAndReadBackWhatIsShown) {
  control.SetLatitude(-33.5);
  EXPECT_EQ(control.LatitudeHemisphereList().GetWindowText(), "S");
  EXPECT_EQ(control.LatitudeEdit().GetWindowText(), "33 30 0.0000");
  EXPECT_DOUBLE_EQ(control.GetLatitude(), -33.5);

  control.SetLatitude(45.1234567);
  EXPECT_EQ(control.LatitudeEdit().GetWindowText(), "45 07 24.4441");
  // The f suffix matters: seconds held in single precision differ from the double 24.4441 by more
  // than EXPECT_DOUBLE_EQ tolerates.
  EXPECT_DOUBLE_EQ(control.GetLatitude(), 45 + 7 / 60.0 + 24.4441f / 3600.0);

  control.FormatList().SetCurSel(LATLON_DM);
  // The test calls the change handler itself after each selection made in code.
  control.OnFormatChanged();
  control.SetLongitude(151.25);
  EXPECT_EQ(control.LongitudeHemisphereList().GetWindowText(), "E");
  EXPECT_EQ(control.LongitudeEdit().GetWindowText(), "151 15.000000");
  EXPECT_DOUBLE_EQ(control.GetLongitude(), 151.25);
  control.SetLatitude(10.99999999999);  // minutes rounded to those shown carry
  EXPECT_EQ(control.LatitudeEdit().GetWindowText(), "11 0.000000");
  EXPECT_DOUBLE_EQ(control.GetLatitude(), 11);

  // Typed text: the hemisphere list holds the sign.
  control.FormatList().SetCurSel(LATLON_DMS);
  control.OnFormatChanged();
  control.LatitudeHemisphereList().SetCurSel(1);  // S
  control.OnLatitudeHemisphereChanged();
  control.LatitudeEdit().SetWindowText("-10 30 0");
  // The typed minus adds nothing to the S: counted twice, it would give +10.5.
  EXPECT_DOUBLE_EQ(control.GetLatitude(), -10.5);
}

TEST_F(LatLonControlTest, NegativeHeightsAndFeet) {
  control.SetHeight(-12.5);
  EXPECT_EQ(control.HeightSignList().GetWindowText(), "-");
  EXPECT_DOUBLE_EQ(control.GetHeight(), -12.5);
  control.UnitList().SetCurSel(1);
  control.OnUnitChanged();
  EXPECT_EQ(control.HeightEdit().GetWindowText(), "41.010");
  // The height is still returned in metres: 12.5 m is 41.0105 ft, shown as 41.010, and 41.010
  // times 0.3048 is 12.49985.
  EXPECT_NEAR(control.GetHeight(), -12.49985, 1e-5);
  EXPECT_EQ(control.GetHeightUnitText(), "ft");
  control.LockControls(true);
  EXPECT_FALSE(control.HeightEdit().IsWindowEnabled());
  control.LockControls(false);
  EXPECT_TRUE(control.FormatList().IsWindowEnabled());
}

}  // namespace
