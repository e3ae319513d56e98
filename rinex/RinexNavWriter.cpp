/*
 * Writes the headers and records of GPS and GLONASS navigation files, and holds the date, week and
 * coordinate conversions they and other code can call. A header ends without a line break and each
 * record line begins with one, so a header must be written before its records, and nothing here
 * ends the last line. Record times are first placed in the right week, then turned into a calendar
 * date by GpsWeekSecondsToDate. The header lines pad their content to 60 columns so that the label
 * starts in column 61.
 */
#include "rinex/RinexNavWriter.h"

#include <cmath>

#include "messages/GpsTime.h"
#include "rinex/RinexObsWriter.h"
#include "rinex/RinexOutputFile.h"

namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.006694379990141317;
// Must stay equal to 1 - kEccentricitySquared; it scales the polar component in
// RinexGeodeticToEcef.
constexpr double kOneMinusEccentricitySquared = 0.9933056200098587;

// The width of 19 matches the %19s fields, four of which fill an orbit line after its 3 blanks.
RinexNumber D19(double value) { return RinexNumber(value, 19, 12, false); }
RinexNumber E12(double value) { return RinexNumber(value, 12, 4, true); }
RinexNumber E19(double value) { return RinexNumber(value, 19, 12, true); }

// The precisions cut long texts as well as padding short ones; without them a long program name
// would push the label out of its column.
void PutProgramLines(CRinexOutputFile& file, const RinexEngineState& state) {
  file.Printf("%-20.20s%-20.20s%-20.20s%-20s\n", state.program.c_str(), state.runBy.c_str(), state.date.c_str(),
              "PGM / RUN BY / DATE");
  file.Printf("%-60.60s%-20s\n", state.comment.c_str(), "COMMENT");
}

void PutLeapSeconds(CRinexOutputFile& file, const RinexEngineState& state) {
  if (state.leapSecondsKnown) file.Printf("%6d%54c%-20s\n", state.ionosphere.leapSeconds, ' ', "LEAP SECONDS");
}

// The year is written with two digits, so 2005 becomes 05. The fields before the clock values take
// 22 columns, and three numbers of 19 bring the line to 79.
void PutRecordFirstLine(CRinexOutputFile& file, int id, const RinexDate& date, double a, double b, double c) {
  file.Printf("\n%2d %02d%3d%3d%3d%3d%5.1f%19s%19s%19s", id, date.year % 100, date.month, date.day, date.hour,
              date.minute, date.seconds, D19(a).c_str(), D19(b).c_str(), D19(c).c_str());
}

void PutOrbitLine(CRinexOutputFile& file, double a, double b, double c, double d) {
  file.Printf("\n   %19s%19s%19s%19s", D19(a).c_str(), D19(b).c_str(), D19(c).c_str(), D19(d).c_str());
}

}  // namespace

void WriteGpsNavHeader(CRinexOutputFile& file, const RinexEngineState& state) {
  RinexClassicNumbers classic;
  file.Printf("%9.2f%11cN: GPS NAV DATA %24c%-20s\n", state.version, ' ', ' ', "RINEX VERSION / TYPE");
  PutProgramLines(file, state);
  // The three lines come from one set of parameters and are written or left out together.
  if (state.ionosphereKnown) {
    file.Printf("  %12s%12s%12s%12s%10c%-20s\n", E12(state.ionosphere.alpha[0]).c_str(),
                E12(state.ionosphere.alpha[1]).c_str(), E12(state.ionosphere.alpha[2]).c_str(),
                E12(state.ionosphere.alpha[3]).c_str(), ' ', "ION ALPHA");
    file.Printf("  %12s%12s%12s%12s%10c%-20s\n", E12(state.ionosphere.beta[0]).c_str(),
                E12(state.ionosphere.beta[1]).c_str(), E12(state.ionosphere.beta[2]).c_str(),
                E12(state.ionosphere.beta[3]).c_str(), ' ', "ION BETA");
    file.Printf("   %19s%19s%9d%9d %-20s\n", E19(state.ionosphere.a0).c_str(),
                E19(state.ionosphere.a1).c_str(), state.ionosphere.t, state.ionosphere.w, "DELTA-UTC: A0,A1,T,W");
  }
  PutLeapSeconds(file, state);
  file.Printf("%60c%s", ' ', "END OF HEADER");
}

void WriteGlonassNavHeader(CRinexOutputFile& file, const RinexEngineState& state) {
  RinexClassicNumbers classic;
  file.Printf("%9.2f%11cG: GLONASS NAV DATA %20c%-20s\n", state.version, ' ', ' ', "RINEX VERSION / TYPE");
  PutProgramLines(file, state);
  if (state.tauCKnown) {
    // RINEX wants the correction with the opposite sign to tauC. The date is that of the first
    // observation, so the state must hold it before this header is written.
    file.Printf("%6d%6d%6d%3c%19s%20c%-20s\n", state.firstObsDate.year, state.firstObsDate.month,
                state.firstObsDate.day, ' ', D19(-state.tauC).c_str(), ' ', "CORR TO SYSTEM TIME");
  }
  PutLeapSeconds(file, state);
  file.Printf("%60c%s", ' ', "END OF HEADER");
}

void WriteGpsNavRecord(CRinexOutputFile& file, int prn, const GpsEphemeris& eph) {
  RinexClassicNumbers classic;
  // The record is dated and weeked by toe and toc, which may lie in the week after (or before)
  // the transmission; the transmission time then refers to the record's week.
  const int tocWeek = GpsWeekOfEphemerisTime(eph.week, eph.transmissionTime, eph.toc);
  const int toeWeek = GpsWeekOfEphemerisTime(eph.week, eph.transmissionTime, eph.toe);
  RinexDate date;
  GpsWeekSecondsToDate(tocWeek, eph.toc, date);
  // Example: sent at second 604000 of week 1000 with toe 7200, the record belongs to week 1001 and
  // the transmission time becomes 604000 - 604800 = -800.
  const double transmission = eph.transmissionTime + (eph.week - toeWeek) * double{GPS_SECONDS_PER_WEEK};
  PutRecordFirstLine(file, prn, date, eph.af0, eph.af1, eph.af2);
  PutOrbitLine(file, eph.iode, eph.crs, eph.deltaN, eph.m0);
  PutOrbitLine(file, eph.cuc, eph.e, eph.cus, eph.sqrtA);
  PutOrbitLine(file, eph.toe, eph.cic, eph.omega0, eph.cis);
  PutOrbitLine(file, eph.i0, eph.crc, eph.omega, eph.omegaDot);
  // toeWeek rather than eph.week, so that the week fits the toe written two lines earlier.
  PutOrbitLine(file, eph.idot, eph.codesOnL2, toeWeek, eph.l2PDataFlag);
  PutOrbitLine(file, eph.svAccuracy, eph.svHealth, eph.tgd, eph.iodc);
  // The second value is a constant, not taken from the ephemeris; the empty strings fill the last
  // two fields with blanks.
  file.Printf("\n   %19s%19s%19s%19s", D19(transmission).c_str(), D19(4.0).c_str(), "", "");
}

void WriteGlonassNavRecord(CRinexOutputFile& file, int slot, const GlonassEphemerisRecord& eph,
                           const RinexEngineState& state) {
  RinexClassicNumbers classic;
  int week = eph.GLNweek;
  // Matches the case in which GlonassTimeToUtcSeconds, called with 0 leap seconds, changes day 0
  // into day 7: the time then lies on the last day of the week before. A change to either
  // condition needs the same change in the other.
  if (eph.tb < 10800 && eph.tow < 43200.0) --week;
  RinexDate date;
  GpsWeekSecondsToDate(week, GlonassTimeToUtcSeconds(eph.tow, 0, eph.tb), date);
  // The ephemeris carries its own frequency channel; the almanac's stands in when it is not one.
  int frequency = eph.H;
  // A slot outside 1..24 has no almanac entry to index, so the channel falls back to 0.
  if (frequency < -7 || frequency > 13) frequency = slot >= 1 && slot <= 24 ? state.glonassFrequency[static_cast<std::size_t>(slot)] : 0;
  PutRecordFirstLine(file, slot, date, -eph.tau, eph.gama, GlonassFrameTimeToUtcSeconds(eph.tk));
  // RINEX gives GLONASS positions, velocities and accelerations in km, hence the factor 0.001. The
  // fourth value is the health, where 0 means usable.
  PutOrbitLine(file, eph.px * 0.001, eph.vx * 0.001, eph.ax * 0.001, eph.usable == 1 ? 0.0 : 1.0);
  PutOrbitLine(file, eph.py * 0.001, eph.vy * 0.001, eph.ay * 0.001, frequency);
  PutOrbitLine(file, eph.pz * 0.001, eph.vz * 0.001, eph.az * 0.001, eph.En);
}

// Picks the week that puts t within half a week of the transmission: sent at 600000 with t = 7200,
// the difference is -592800 and t falls in the next week. A difference of exactly half a week
// keeps txWeek.
int GpsWeekOfEphemerisTime(int txWeek, double txSeconds, double t) {
  const double d = t - txSeconds;
  if (d < -GPS_HALF_WEEK_SECONDS) return txWeek + 1;
  if (d > GPS_HALF_WEEK_SECONDS) return txWeek - 1;
  return txWeek;
}

// Expects seconds of 0 or more, as the hour and minute come from remainders. Seconds beyond a week
// simply move the date on.
void GpsWeekSecondsToDate(int week, double seconds, RinexDate& date) {
  // Weeks below 980 are taken as counted modulo 1024 and moved up one cycle, so 100 becomes 1124.
  const int w = week < 980 ? week + 1024 : week;
  const double whole = std::floor(seconds);
  const long s = static_cast<long>(whole);
  long days = s / 86400 + 7L * w - 360;  // 1 on 1 January 1981
  int year = 1981;
  // Takes off whole years until a day of the year is left: week 1000, second 0 starts with 6640,
  // loses 6574 days for 1981 to 1998, and ends as day 66 of 1999, which is 7 March.
  for (;;) {
    const int length = IsRinexLeapYear(year) ? 366 : 365;
    if (days <= length) break;
    days -= length;
    ++year;
  }
  date.year = year;
  RinexDayOfYearToDate(static_cast<int>(days), year, date.month, date.day);
  date.hour = static_cast<int>((s % 86400) / 3600);
  date.minute = static_cast<int>((s % 3600) / 60);
  // The fraction was split off before the integer arithmetic and is added back here.
  date.seconds = static_cast<double>(s % 60) + (seconds - whole);
}

bool IsRinexLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

namespace {
constexpr std::array<int, 13> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
int DaysBefore(int month, int year) {
  // The leap day counts from March on.
  return kDaysBefore[static_cast<std::size_t>(month - 1)] + (month > 2 && IsRinexLeapYear(year) ? 1 : 0);
}
}  // namespace

int RinexDayOfYear(int day, int month, int year) {
  // Keeps the table index in range; an invalid month is treated as January.
  if (month < 1 || month > 12) month = 1;
  return day + DaysBefore(month, year);
}

// Takes the first month whose successor starts after dayOfYear, or December if none does. Day 60
// is 1 March in 2023, but 29 February in 2024, where 60 days precede March.
void RinexDayOfYearToDate(int dayOfYear, int year, int& month, int& day) {
  month = 12;
  for (int m = 1; m <= 11; ++m) {
    if (DaysBefore(m + 1, year) >= dayOfYear) {
      month = m;
      break;
    }
  }
  day = dayOfYear - DaysBefore(month, year);
}

// The arguments serve both ways: latitude and longitude in radians and height in metres go in,
// Cartesian metres come out. The inputs are copied first because the results overwrite them.
void RinexGeodeticToEcef(double& x, double& y, double& z) {
  const double latitude = x, longitude = y, height = z;
  const double s = std::sin(latitude);
  // Near the equator the first term of the series replaces the root; the terms dropped are far
  // below double precision.
  const double n = std::fabs(s) < 1e-4 ? kSemiMajorAxis * (1.0 + kEccentricitySquared * s * s / 2.0)
                                       : kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * s * s);
  x = (n + height) * std::cos(latitude) * std::cos(longitude);
  y = (n + height) * std::cos(latitude) * std::sin(longitude);
  z = (n * kOneMinusEccentricitySquared + height) * s;
}

// Works on the absolute value and puts the sign back last, so minutes and seconds share it:
// -303045.5 is -(30 + 30/60 + 45.5/3600), about -30.5126 degrees.
double DdmmssToRadians(double ddmmss) {
  const double a = std::fabs(ddmmss);
  const double degrees = std::trunc(a / 10000.0);
  const double minutes = std::trunc((a - degrees * 10000.0) / 100.0);
  const double seconds = a - degrees * 10000.0 - minutes * 100.0;
  const double radians = (degrees + minutes / 60.0 + seconds / 3600.0) / 180.0 * M_PI;
  return std::signbit(ddmmss) ? -radians : radians;
}

// Gives seconds of the week for tb, a Moscow time of day 3 hours ahead of UTC. A negative c means
// the UTC day before, so the day is rounded to the nearest midnight first: tow 594000 and tb 900
// give day 7 and 604800 - 9900 = 594900.
double GlonassTimeToUtcSeconds(double towSeconds, int leapSeconds, std::uint32_t tb) {
  const double c = static_cast<double>(tb) - 10800.0 + leapSeconds;
  double d;
  if (c < 0) {
    d = std::trunc(towSeconds / 86400.0 + 0.5);
    // Keeps the result from going negative; the caller has to take the week back by one.
    if (d == 0) d = 7;
  } else {
    d = std::trunc(towSeconds / 86400.0);
  }
  return c + d * 86400.0;
}

double GlonassFrameTimeToUtcSeconds(std::uint32_t tk) {
  constexpr double kMoscowAheadOfUtc = 10800.0;
  constexpr double kDay = 86400.0;
  // Adding a day before the remainder keeps early Moscow times positive: 3600 gives 79200, which
  // is 22:00 UTC of the day before.
  return std::fmod(static_cast<double>(tk) + kDay - kMoscowAheadOfUtc, kDay);
}
