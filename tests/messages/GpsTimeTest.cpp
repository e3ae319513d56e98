/*
 * Checks the conversions between GPS week time and calendar dates, the day-of-year and
 * time-difference helpers, and the geodetic functions of CTVXConversionUtils. Calendar conversions
 * are compared with a table of known dates and run in both directions, so an error in either one
 * shows. The geodetic tests use points whose coordinates are known by hand, then a round trip
 * through a local inverse. The helpers keep no state between tests.
 */
#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One moment in both notations. The week starts on Sunday at 00:00, so 5 x 86400000 + 3723000 ms
// in week 0 is Friday 11 January 1980, 01:02:03, five days after 6 January.
struct CalendarCase {
  std::int32_t week;
  std::int32_t msOfWeek;
  int year, month, day, hour, minute, second;
};

// Known GPS time / calendar pairs across year ends, leap days and the 1024-week rollovers.
const CalendarCase kCalendarCases[] = {
    {0, 0, 1980, 1, 6, 0, 0, 0},
    {1, 0, 1980, 1, 13, 0, 0, 0},
    {0, 86400000 * 5 + 3723000, 1980, 1, 11, 1, 2, 3},
    {51, 86400000 * 3, 1980, 12, 31, 0, 0, 0},  // day 366 of a leap year
    {51, 86400000 * 4, 1981, 1, 1, 0, 0, 0},
    {52, 0, 1981, 1, 4, 0, 0, 0},
    {1023, 86400000 * 6 + 86399000, 1999, 8, 21, 23, 59, 59},
    {1024, 0, 1999, 8, 22, 0, 0, 0},
    {1042, 86400000 * 5, 1999, 12, 31, 0, 0, 0},
    {1042, 86400000 * 6, 2000, 1, 1, 0, 0, 0},
    {1064, 86400000 * 2, 2000, 5, 30, 0, 0, 0},
    {1655, 86400000 * 2, 2011, 9, 27, 0, 0, 0},
    {1660, 259200000, 2011, 11, 2, 0, 0, 0},
    {1468, 86400000 * 3, 2008, 2, 27, 0, 0, 0},
    {1468, 86400000 * 5, 2008, 2, 29, 0, 0, 0},  // leap day
    {1468, 86400000 * 6, 2008, 3, 1, 0, 0, 0},
    {1721, 86400000 * 1 + 3600000 * 12, 2012, 12, 31, 12, 0, 0},
    {1721, 86400000 * 2, 2013, 1, 1, 0, 0, 0},
    {2047, 86400000 * 6 + 86399000, 2019, 4, 6, 23, 59, 59},
    {2048, 0, 2019, 4, 7, 0, 0, 0},
    {2086, 86400000 * 2, 2019, 12, 31, 0, 0, 0},
    {2086, 0, 2019, 12, 29, 0, 0, 0},
    {2303, 86400000 * 4, 2024, 2, 29, 0, 0, 0},
};

TEST(GpsTime, ToCalendarAndBack) {
  for (const CalendarCase& c : kCalendarCases) {
    GpsCalendarTime cal;
    // The initializer takes milliseconds first and the week second, the reverse of the field order
    // in CalendarCase.
    GpsTimeToCalendar({c.msOfWeek, c.week}, cal);
    EXPECT_EQ(cal.year, c.year) << "week " << c.week << " ms " << c.msOfWeek;
    EXPECT_EQ(cal.month, c.month) << "week " << c.week << " ms " << c.msOfWeek;
    EXPECT_EQ(cal.day, c.day) << "week " << c.week << " ms " << c.msOfWeek;
    EXPECT_EQ(cal.hour, c.hour);
    EXPECT_EQ(cal.minute, c.minute);
    EXPECT_EQ(cal.second, c.second);

    GpsTime back;
    CalendarToGpsTime(cal, back);
    EXPECT_EQ(back.week, c.week) << c.year << "-" << c.month << "-" << c.day;
    // The expected value is cut to whole seconds, since the calendar fields are compared as whole
    // seconds; the cases in the table have no millisecond part to lose.
    EXPECT_EQ(back.msOfWeek, c.msOfWeek / 1000 * 1000) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(GpsTime, TwoDigitYears) {
  struct Case {
    int year;
    int fullYear;
  };
  // Years 0 to 79 belong to 2000 and 80 to 99 to 1900. The pair 79 and 80 pins the switch: 2079
  // against 1980.
  const Case cases[] = {{11, 2011}, {0, 2000}, {79, 2079}, {80, 1980}, {99, 1999}};
  for (const Case& c : cases) {
    GpsCalendarTime two{c.year, 11, 2, 0, 0, 0};
    GpsCalendarTime four{c.fullYear, 11, 2, 0, 0, 0};
    GpsTime a, b;
    CalendarToGpsTime(two, a);
    CalendarToGpsTime(four, b);
    EXPECT_EQ(a.week, b.week) << c.year;
    EXPECT_EQ(a.msOfWeek, b.msOfWeek) << c.year;
  }
  GpsTime t;
  CalendarToGpsTime({11, 11, 2, 0, 0, 0}, t);
  EXPECT_EQ(t.week, 1660);
  // 2 November 2011 is a Wednesday, three days into the week: 3 x 86400000 = 259200000 ms.
  EXPECT_EQ(t.msOfWeek, 259200000);
}

TEST(GpsTime, WeekSecondsToCalendarWithRollover) {
  struct Case {
    std::int16_t week;
    std::int32_t seconds;
    int year, month, day, hour, minute, second;
  };
  // The cases fix the limit for adding 1024 weeks between 979 and 980. A week number of 980 or
  // more counts from January 1980, so genuine weeks 0 to 979 cannot be expressed through this
  // function. Negative seconds borrow from the week before.
  const Case cases[] = {
      {0, 0, 1999, 8, 22, 0, 0, 0},           // counted from the August 1999 rollover
      {979, 0, 2018, 5, 27, 0, 0, 0},         // 979 + 1024 = 2003
      {980, 0, 1998, 10, 18, 0, 0, 0},        // taken as it stands
      {1023, 604799, 1999, 8, 21, 23, 59, 59},
      {1660, 259200, 2011, 11, 2, 0, 0, 0},
      {1660, -1, 2011, 10, 29, 23, 59, 59},   // last second of the previous week
      {2048, 0, 2019, 4, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GpsCalendarTime16 cal;
    GpsWeekSecondsToCalendar(c.week, c.seconds, cal);
    EXPECT_EQ(cal.year, c.year) << c.week << "/" << c.seconds;
    EXPECT_EQ(cal.month, c.month) << c.week << "/" << c.seconds;
    EXPECT_EQ(cal.day, c.day) << c.week << "/" << c.seconds;
    EXPECT_EQ(cal.hour, c.hour);
    EXPECT_EQ(cal.minute, c.minute);
    EXPECT_EQ(cal.second, c.second);
  }
  GpsWeekSeconds ws;
  CalendarToGpsWeekSeconds({11, 11, 2, 1, 2, 3}, ws);
  EXPECT_EQ(ws.week, 1660);
  EXPECT_EQ(ws.secondsInt, 259200 + 3723);
  EXPECT_EQ(ws.seconds, 259200.0 + 3723);
  CalendarToGpsWeekSeconds({1980, 1, 6, 0, 0, 0}, ws);
  EXPECT_EQ(ws.week, 0);
  EXPECT_EQ(ws.secondsInt, 0);
}

TEST(GpsTime, DayOfYearHelpers) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DayOfYear(31, 12, 2008), 366);
  EXPECT_EQ(DayOfYearInt(31, 12, 2009), 365);
  // 31 days of January + 29 of February + 1 = 61 in a leap year.
  EXPECT_EQ(DayOfYearInt(1, 3, 2008), 61);
  // An invalid month gives 0, which is no valid day number, so callers can test for it.
  EXPECT_EQ(DayOfYearInt(1, 13, 2008), 0);
  std::int16_t d16 = 0, m16 = 0;
  // This variant takes the day pointer before the month pointer, while the Int variant below takes
  // the month first. Swapped arguments would compile, because both pointers have the same type.
  MonthDayFromDayOfYear(366, 2008, &d16, &m16);
  EXPECT_EQ(m16, 12);
  EXPECT_EQ(d16, 31);
  std::int32_t m = 0, d = 0;
  MonthDayFromDayOfYearInt(60, 2008, &m, &d);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  MonthDayFromDayOfYearInt(60, 2009, &m, &d);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(2, 2100), 28);
  EXPECT_EQ(DaysInMonth(0, 2000), 0);
}

TEST(GpsTime, TimeDifferencesFoldToHalfAWeek) {
  // The result is the second argument minus the first, folded by 604800 s: 100 - 604000 = -603900,
  // plus 604800 is 900. A difference of exactly half a week comes out as +302400 in either
  // direction, so the range excludes -302400.
  EXPECT_EQ(GpsTimeDiff(604000, 100), 900);
  EXPECT_EQ(GpsTimeDiff(100, 302600), -302300);
  EXPECT_EQ(GpsTimeDiff(302400, 0), 302400);
  EXPECT_EQ(GpsTimeDiff(0, 302400), 302400);
  EXPECT_EQ(GpsTimeDiff(1.5, 1.0), -0.5);
  EXPECT_EQ(GpsTimeDiffInt(604000, 100), 900);
  EXPECT_EQ(GpsTimeDiffInt(100, 302600), -302300);
  EXPECT_EQ(GpsTimeDiffInt(302400, 0), 302400);
}

TEST(GpsTime, FormatGpsDateTime) {
  char buffer[32];
  FormatGpsDateTime(true, 0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "01/06/1980 00:00:00");
  FormatGpsDateTime(false, 1660u * 604800u + 259200u + 3723u, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "11/02/2011");
  // Six bytes hold five characters and the terminator, so the text is cut and still terminated.
  char tiny[6];
  FormatGpsDateTime(true, 0, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "01/06");
}

// Inverse of GeodeticToEcef for the round trip (Bowring's iteration).
void EcefToGeodetic(const EcefVector& v, double& lat, double& lon, double& h) {
  const double a = WGS84_SEMI_MAJOR_AXIS, e2 = WGS84_ECCENTRICITY_SQUARED;
  const double p = std::hypot(v.x, v.y);
  lon = std::atan2(v.y, v.x);
  // This starting latitude is exact for a point on the ellipsoid; the loop corrects it for height.
  lat = std::atan2(v.z, p * (1 - e2));
  for (int i = 0; i < 10; ++i) {
    const double sl = std::sin(lat);
    const double n = a / std::sqrt(1 - e2 * sl * sl);
    // Near a pole both p and cos(lat) approach zero and their quotient loses its meaning, so the
    // height is taken from z instead.
    h = std::fabs(std::cos(lat)) > 1e-9 ? p / std::cos(lat) - n : v.z / sl - n * (1 - e2);
    lat = std::atan2(v.z, p * (1 - e2 * n / (n + h)));
  }
  // The loop ends by changing lat, so the height is computed once more to belong to the final
  // latitude.
  const double sl = std::sin(lat);
  const double n = a / std::sqrt(1 - e2 * sl * sl);
  h = std::fabs(std::cos(lat)) > 1e-9 ? p / std::cos(lat) - n : v.z / sl - n * (1 - e2);
}

TEST(Geodesy, GeodeticToEcefKnownPointsAndRoundTrip) {
  CTVXConversionUtils utils;
  EcefVector v;
  utils.GeodeticToEcef(0, 0, 0, v);
  EXPECT_NEAR(v.x, 6378137.0, 1e-3);
  EXPECT_NEAR(v.y, 0.0, 1e-3);
  EXPECT_NEAR(v.z, 0.0, 1e-3);
  utils.GeodeticToEcef(M_PI / 2, 0, 0, v);
  EXPECT_NEAR(v.x, 0.0, 1e-3);
  EXPECT_NEAR(v.z, 6356752.314245, 1e-3);
  utils.GeodeticToEcef(-M_PI / 2, 1.0, 100.0, v);
  EXPECT_NEAR(v.z, -6356852.314245, 1e-3);
  utils.GeodeticToEcef(0, M_PI / 2, 10.0, v);
  EXPECT_NEAR(v.y, 6378147.0, 1e-3);

  const double points[][3] = {
      {0, 0, 0},          {M_PI / 2, 0, 0},   {-M_PI / 2, 2.0, 1500}, {0, M_PI, -50},
      {0.00005, -1.0, 3}, {0.7853981633974483, -2.1, 250.25},           {-0.6, 2.9, 8848},
  };
  for (const auto& p : points) {
    utils.GeodeticToEcef(p[0], p[1], p[2], v);
    double lat = 0, lon = 0, h = 0;
    EcefToGeodetic(v, lat, lon, h);
    EcefVector again;
    // Longitude is not compared directly, because it is arbitrary at a pole and may come back as
    // -pi instead of pi. Converting again and comparing the Cartesian points covers it.
    utils.GeodeticToEcef(lat, lon, h, again);
    // 1 mm on the ground: 1e-3 / 6.4e6 radians.
    EXPECT_NEAR(lat, p[0], 1.6e-10) << p[0] << "," << p[1];
    EXPECT_NEAR(h, p[2], 1e-3) << p[0] << "," << p[1];
    EXPECT_NEAR(again.x, v.x, 1e-3);
    EXPECT_NEAR(again.y, v.y, 1e-3);
    EXPECT_NEAR(again.z, v.z, 1e-3);
  }
}

TEST(Geodesy, RotationToNorthEastUp) {
  CTVXConversionUtils utils;
  const double lat = 0.8, lon = -1.9;
  EcefVector base, moved, delta;
  utils.GeodeticToEcef(lat, lon, 100, base);
  utils.GeodeticToEcef(lat, lon, 110, moved);
  // Raising the point by 10 m at the same latitude and longitude moves it along the ellipsoid
  // normal, so the rotated difference must be purely up. The result order is north, east, up.
  utils.SubtractVectors(moved, base, delta);
  double m[9], neu[3];
  utils.GetEcefToNeuMatrix(lat, lon, m);
  utils.MultiplyMatrixVector(m, delta, neu);
  EXPECT_NEAR(neu[0], 0.0, 1e-6);
  EXPECT_NEAR(neu[1], 0.0, 1e-6);
  EXPECT_NEAR(neu[2], 10.0, 1e-6);

  utils.GetEcefToNeuMatrix(0, 0, m);
  utils.MultiplyMatrixVector(m, EcefVector{0, 1, 0}, neu);  // east at the origin
  EXPECT_NEAR(neu[1], 1.0, 1e-12);
  utils.MultiplyMatrixVector(m, EcefVector{0, 0, 1}, neu);  // north
  EXPECT_NEAR(neu[0], 1.0, 1e-12);
}

TEST(Geodesy, DmsToRadiansTakesTheSignFromNonZeroDegreesOnly) {
  CTVXConversionUtils utils;
  const double r = RADIANS_PER_DEGREE;
  EXPECT_DOUBLE_EQ(utils.DmsToRadians(0, 30, 0), 0.5 * r);  // positive, not negative
  EXPECT_DOUBLE_EQ(utils.DmsToRadians(12, 30, 36), 12.51 * r);
  // The sign covers minutes and seconds too: -(12 + 30/60 + 36/3600) = -12.51, not -12 + 0.51.
  EXPECT_DOUBLE_EQ(utils.DmsToRadians(-12, 30, 36), -12.51 * r);
  EXPECT_DOUBLE_EQ(utils.DmsToRadians(0, 0, 0), 0.0);
}

TEST(Geodesy, FlatEarthDelta) {
  CTVXConversionUtils utils;
  // The outputs start at 1 so that the zeros expected below prove they were written.
  double n = 1, e = 1, u = 1;
  utils.FlatEarthDelta(0.5, 1.0, 20, 0.5, 1.0, 20, &n, &e, &u);
  EXPECT_EQ(n, 0.0);
  EXPECT_EQ(e, 0.0);
  EXPECT_EQ(u, 0.0);
  utils.FlatEarthDelta(1e-6, 2e-6, 25, 0, 0, 20, &n, &e, &u);
  // The result is the first point minus the second: 1e-6 rad x 6378137 m = 6.378137 m north, and
  // twice that east at the equator.
  EXPECT_NEAR(n, 6.378137, 1e-9);
  EXPECT_NEAR(e, 12.756274, 1e-9);
  EXPECT_EQ(u, 5.0);
}

}  // namespace
