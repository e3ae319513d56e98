#pragma once
// GPS time (week and time of week, as every message header carries it) to and from calendar
// dates, and differences of times of week across the week boundary. The epoch is 6 January 1980;
// no leap seconds are applied. Two-digit years 0..79 mean 2000..2079 and 80..99 mean 1980..1999.

#include <cstddef>
#include <cstdint>

struct GpsTime {
  std::int32_t msOfWeek = 0;
  std::int32_t week = 0;  // full week number since the epoch
};

struct GpsCalendarTime {
  std::int32_t year = 0;  // four digits
  std::int32_t month = 0;  // 1..12
  std::int32_t day = 0;    // 1..31
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

struct GpsCalendarTime16 {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
};

struct GpsWeekSeconds {
  double seconds = 0.0;
  std::int32_t secondsInt = 0;
  std::int16_t week = 0;
};

constexpr std::int32_t GPS_SECONDS_PER_WEEK = 604800;
constexpr std::int32_t GPS_HALF_WEEK_SECONDS = 302400;

void GpsTimeToCalendar(const GpsTime& gps, GpsCalendarTime& calendar);
void CalendarToGpsTime(const GpsCalendarTime& calendar, GpsTime& gps);
// A week below 980 counts from the rollover of August 1999 and gets 1024 added; negative seconds
// belong to the previous week.
void GpsWeekSecondsToCalendar(std::int16_t week, std::int32_t seconds, GpsCalendarTime16& calendar);
void CalendarToGpsWeekSeconds(const GpsCalendarTime16& calendar, GpsWeekSeconds& gps);

// b - a in seconds of week, folded into (-302400, 302400].
double GpsTimeDiff(double a, double b);
std::int32_t GpsTimeDiffInt(std::int32_t a, std::int32_t b);

// "MM/DD/YYYY hh:mm:ss" (or "MM/DD/YYYY" without the time) of GPS seconds since the epoch, written
// into buffer (always terminated, cut to size).
void FormatGpsDateTime(bool withTime, std::uint32_t gpsSeconds, char* buffer, std::size_t size);

bool IsLeapYear(int year);
// Day of year, 1-based; 0 for a month outside 1..12.
std::int16_t DayOfYear(std::int16_t day, std::int16_t month, std::int16_t year);
std::int32_t DayOfYearInt(std::int32_t day, std::int32_t month, std::int32_t year);
void MonthDayFromDayOfYear(std::int16_t dayOfYear, std::int16_t year, std::int16_t* day, std::int16_t* month);
void MonthDayFromDayOfYearInt(std::int32_t dayOfYear, std::int32_t year, std::int32_t* month, std::int32_t* day);
// 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
