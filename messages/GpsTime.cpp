/*
 * Converts between GPS week and time of week and calendar dates by way of one number, the count of
 * days since 6 January 1980. Towards the calendar, seven times the week plus the day of the week
 * gives that count, then the year and day of year, then month and day; the other direction runs
 * the chain backwards. No function keeps state between calls.
 */
#include "messages/GpsTime.h"

#include <cstdio>

namespace {

// Row 0 is for common years and row 1 for leap years, so the bool from IsLeapYear is the index;
// entry m - 1 counts the days before month m.
constexpr std::int16_t kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};
constexpr std::int32_t kDaysIn[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int YearLength(int year) { return IsLeapYear(year) ? 366 : 365; }

// Days since 6 January 1980 to year and day of year.
void DaysToYearAndDay(std::int64_t days, std::int32_t& year, std::int32_t& dayOfYear) {
  // Day 0 is 6 January, so the leap year 1980 ends at day 360 with day of year 366, and day 361 is
  // 1 January 1981.
  if (days <= 360) {
    year = 1980;
    dayOfYear = static_cast<std::int32_t>(days + 6);
    return;
  }
  days -= 360;
  year = 1981;
  // The day of year is 1-based, hence > and not >=: day 365 of 1981 is still 31 December.
  while (days > YearLength(year)) {
    days -= YearLength(year);
    ++year;
  }
  dayOfYear = static_cast<std::int32_t>(days);
}

int FullYear(int year) {
  // A year lifted to 2000 or more skips the second test: 24 gives 2024, 85 gives 1985, and 1999
  // stays.
  if (year < 80) year += 2000;
  if (year < 100) year += 1900;
  return year;
}

// Days since 6 January 1980 of a day of a year.
std::int64_t DaysSinceEpoch(int year, int dayOfYear) {
  if (year <= 1980) return dayOfYear - 6;
  // Mirrors DaysToYearAndDay: 1 January 1981 is 1 + 360 = 361.
  std::int64_t days = dayOfYear + 360;
  for (int y = 1981; y < year; ++y) days += YearLength(y);
  return days;
}

}  // namespace

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::int32_t DayOfYearInt(std::int32_t day, std::int32_t month, std::int32_t year) {
  if (month < 1 || month > 12) return 0;
  return kDaysBefore[IsLeapYear(year)][month - 1] + day;
}

std::int16_t DayOfYear(std::int16_t day, std::int16_t month, std::int16_t year) {
  return static_cast<std::int16_t>(DayOfYearInt(day, month, year));
}

void MonthDayFromDayOfYearInt(std::int32_t dayOfYear, std::int32_t year, std::int32_t* month, std::int32_t* day) {
  const std::int16_t* before = kDaysBefore[IsLeapYear(year)];
  int m = 12;
  for (int candidate = 1; candidate <= 11; ++candidate) {
    // before[candidate] is the last day of month candidate. Day 60 of a leap year stops at
    // February (60 >= 60) and gives 60 - 31 = 29; in a common year it passes 59 and gives 1 March.
    if (before[candidate] >= dayOfYear) {
      m = candidate;
      break;
    }
  }
  *month = m;
  *day = dayOfYear - before[m - 1];
}

void MonthDayFromDayOfYear(std::int16_t dayOfYear, std::int16_t year, std::int16_t* day, std::int16_t* month) {
  std::int32_t m = 0, d = 0;
  // The 32-bit version takes month before day, this one day before month.
  MonthDayFromDayOfYearInt(dayOfYear, year, &m, &d);
  *day = static_cast<std::int16_t>(d);
  *month = static_cast<std::int16_t>(m);
}

int DaysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return kDaysIn[IsLeapYear(year)][month - 1];
}

void GpsTimeToCalendar(const GpsTime& gps, GpsCalendarTime& calendar) {
  std::int32_t s = gps.msOfWeek / 1000;
  const std::int32_t d = s / 86400;
  s -= 86400 * d;
  calendar.hour = s / 3600;
  calendar.minute = (s % 3600) / 60;
  calendar.second = s % 60;
  std::int32_t dayOfYear = 0;
  DaysToYearAndDay(7 * static_cast<std::int64_t>(gps.week) + d, calendar.year, dayOfYear);
  MonthDayFromDayOfYearInt(dayOfYear, calendar.year, &calendar.month, &calendar.day);
}

void CalendarToGpsTime(const GpsCalendarTime& calendar, GpsTime& gps) {
  const int year = FullYear(calendar.year);
  const std::int64_t days = DaysSinceEpoch(year, DayOfYearInt(calendar.day, calendar.month, year));
  gps.week = static_cast<std::int32_t>(days / 7);
  gps.msOfWeek = static_cast<std::int32_t>(
      ((days % 7) * 86400 + 3600 * calendar.hour + 60 * calendar.minute + calendar.second) * 1000);
}

void GpsWeekSecondsToCalendar(std::int16_t week, std::int32_t seconds, GpsCalendarTime16& calendar) {
  std::int32_t w = week;
  // One week is borrowed, enough for seconds down to -604800: week 2000 with -1 becomes week 1999
  // with 604799, its last second.
  if (seconds < 0) {
    seconds += GPS_SECONDS_PER_WEEK;
    --w;
  }
  const std::int32_t dayOfWeek = seconds / 86400;
  const std::int32_t s = seconds - 86400 * dayOfWeek;
  calendar.hour = static_cast<std::int16_t>(s / 3600);
  calendar.minute = static_cast<std::int16_t>((s % 3600) / 60);
  calendar.second = static_cast<std::int16_t>(s % 60);
  if (w < 980) w += 1024;
  std::int32_t year = 0, dayOfYear = 0;
  DaysToYearAndDay(7 * static_cast<std::int64_t>(w) + dayOfWeek, year, dayOfYear);
  calendar.year = static_cast<std::int16_t>(year);
  MonthDayFromDayOfYear(static_cast<std::int16_t>(dayOfYear), calendar.year, &calendar.day, &calendar.month);
}

void CalendarToGpsWeekSeconds(const GpsCalendarTime16& calendar, GpsWeekSeconds& gps) {
  const int year = FullYear(calendar.year);
  const std::int64_t days = DaysSinceEpoch(year, DayOfYearInt(calendar.day, calendar.month, year));
  gps.week = static_cast<std::int16_t>(days / 7);
  gps.secondsInt =
      static_cast<std::int32_t>((days % 7) * 86400 + 3600 * calendar.hour + 60 * calendar.minute + calendar.second);
  gps.seconds = gps.secondsInt;
}

double GpsTimeDiff(double a, double b) {
  double d = b - a;
  // One fold suffices for times within a week. From a = 604790 to b = 5 the raw -604785 becomes
  // 15; exactly -302400 becomes 302400.
  if (d > GPS_HALF_WEEK_SECONDS) d -= GPS_SECONDS_PER_WEEK;
  if (d <= -GPS_HALF_WEEK_SECONDS) d += GPS_SECONDS_PER_WEEK;
  return d;
}

std::int32_t GpsTimeDiffInt(std::int32_t a, std::int32_t b) {
  // 64 bits keep the subtraction from overflowing for extreme inputs.
  std::int64_t d = static_cast<std::int64_t>(b) - a;
  if (d > GPS_HALF_WEEK_SECONDS) d -= GPS_SECONDS_PER_WEEK;
  if (d <= -GPS_HALF_WEEK_SECONDS) d += GPS_SECONDS_PER_WEEK;
  return static_cast<std::int32_t>(d);
}

void FormatGpsDateTime(bool withTime, std::uint32_t gpsSeconds, char* buffer, std::size_t size) {
  if (size == 0) return;
  GpsTime gps;
  gps.week = static_cast<std::int32_t>(gpsSeconds / GPS_SECONDS_PER_WEEK);
  gps.msOfWeek = static_cast<std::int32_t>(gpsSeconds % GPS_SECONDS_PER_WEEK) * 1000;
  GpsCalendarTime c;
  GpsTimeToCalendar(gps, c);
  if (withTime) {
    std::snprintf(buffer, size, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, c.hour, c.minute, c.second);
  } else {
    std::snprintf(buffer, size, "%02d/%02d/%04d", c.month, c.day, c.year);
  }
}
