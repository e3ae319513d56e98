#include <gtest/gtest.h>

#include <cmath>

#include "rinex/RinexNavWriter.h"

TEST(RinexDateTest, GpsTimeToDateAcrossRollOversAndLeapDays) {
  struct Case {
    int week;
    double seconds;
    int year, month, day, hour, minute;
    double sec;
  };
  const Case cases[] = {
      {0, 0.0, 1999, 8, 22, 0, 0, 0.0},  // below 980: counted from the 1999 roll-over
      {1620, 259200.5, 2011, 1, 26, 0, 0, 0.5},
      {1023, 604799.9, 1999, 8, 21, 23, 59, 59.9},  // last tenth before the first roll-over
      {1024, 0.0, 1999, 8, 22, 0, 0, 0.0},
      {2047, 604799.0, 2019, 4, 6, 23, 59, 59.0},  // the second roll-over
      {2048, 0.0, 2019, 4, 7, 0, 0, 0.0},
      {2303, 345600.0, 2024, 2, 29, 0, 0, 0.0},  // a leap day
      {2303, 432000.0, 2024, 3, 1, 0, 0, 0.0},
      {1825, 86399.0, 2014, 12, 28, 23, 59, 59.0},
      {1077, 0.0, 2000, 8, 27, 0, 0, 0.0},
      {1051, 172800.0, 2000, 2, 29, 0, 0, 0.0},  // a century's leap day
  };
  for (const Case& c : cases) {
    RinexDate d;
    GpsWeekSecondsToDate(c.week, c.seconds, d);
    EXPECT_EQ(d.year, c.year) << c.week << " " << c.seconds;
    EXPECT_EQ(d.month, c.month) << c.week << " " << c.seconds;
    EXPECT_EQ(d.day, c.day) << c.week << " " << c.seconds;
    EXPECT_EQ(d.hour, c.hour);
    EXPECT_EQ(d.minute, c.minute);
    EXPECT_NEAR(d.seconds, c.sec, 1e-9);
  }
}

TEST(RinexDateTest, DayOfYearBothWays) {
  EXPECT_EQ(RinexDayOfYear(3, 2, 2011), 34);
  EXPECT_EQ(RinexDayOfYear(1, 3, 2024), 61);
  EXPECT_EQ(RinexDayOfYear(1, 3, 2023), 60);
  EXPECT_EQ(RinexDayOfYear(31, 12, 2024), 366);
  EXPECT_EQ(RinexDayOfYear(5, 13, 2024), 5);  // a month outside 1..12 counts as January
  int month = 0, day = 0;
  RinexDayOfYearToDate(60, 2024, month, day);
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 29);
  RinexDayOfYearToDate(366, 2024, month, day);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 31);
  RinexDayOfYearToDate(1, 2023, month, day);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
  EXPECT_TRUE(IsRinexLeapYear(2000));
  EXPECT_FALSE(IsRinexLeapYear(1900));
  EXPECT_TRUE(IsRinexLeapYear(2024));
}

TEST(RinexDateTest, EphemerisTimesInTheNeighbouringWeek) {
  // Sent on Saturday evening for a toe early next week.
  EXPECT_EQ(GpsWeekOfEphemerisTime(2300, 597600.0, 7200.0), 2301);
  // Sent on Sunday morning for a toc late last week.
  EXPECT_EQ(GpsWeekOfEphemerisTime(2300, 3600.0, 597600.0), 2299);
  EXPECT_EQ(GpsWeekOfEphemerisTime(2300, 300000.0, 302400.0), 2300);
}

TEST(RinexDateTest, GlonassEpochs) {
  // tb 01:00 Moscow time, received Wednesday 21:00 GPS: Wednesday 22:00 UTC.
  EXPECT_DOUBLE_EQ(GlonassTimeToUtcSeconds(3 * 86400 + 75600, 0, 3600), 3 * 86400 + 79200);
  // tb 02:45, received Sunday 00:05: Saturday 23:45 of the week before.
  EXPECT_DOUBLE_EQ(GlonassTimeToUtcSeconds(300, 0, 9900), 604800 - 900);
  EXPECT_DOUBLE_EQ(GlonassTimeToUtcSeconds(2 * 86400 + 3600, 0, 12600), 2 * 86400 + 1800);
}

TEST(RinexDateTest, GeodesyAndDdmmss) {
  EXPECT_NEAR(DdmmssToRadians(335024.82134), (33 + 50 / 60.0 + 24.82134 / 3600) * M_PI / 180, 1e-15);
  EXPECT_NEAR(DdmmssToRadians(-1182325.96368), -(118 + 23 / 60.0 + 25.96368 / 3600) * M_PI / 180, 1e-15);
  EXPECT_NEAR(DdmmssToRadians(-3000.0), -0.5 * M_PI / 180, 1e-15);  // -0 degrees 30 minutes
  double x = 0, y = 0, z = 0;
  RinexGeodeticToEcef(x, y, z);
  EXPECT_DOUBLE_EQ(x, 6378137.0);  // latitude 0: N = a exactly
  EXPECT_DOUBLE_EQ(y, 0.0);
  EXPECT_DOUBLE_EQ(z, 0.0);
  x = 48.0 * M_PI / 180, y = 11.0 * M_PI / 180, z = 500.0;
  RinexGeodeticToEcef(x, y, z);
  EXPECT_NEAR(x, 4197489.2434, 1e-4);
  EXPECT_NEAR(y, 815909.2567, 1e-4);
  EXPECT_NEAR(z, 4717247.9025, 1e-4);
}
