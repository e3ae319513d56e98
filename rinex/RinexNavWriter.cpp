#include "rinex/RinexNavWriter.h"

#include <cmath>

#include "messages/GpsTime.h"
#include "rinex/RinexEngine.h"

namespace {

constexpr double kGpsPi = 3.1415926535898;  // GPS orbit arithmetic uses this rounded pi, not M_PI
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.006694379990141317;
constexpr double kOneMinusEccentricitySquared = 0.9933056200098587;

constexpr std::array<double, 16> kUraMetres = {1.0,    2.828000068664551, 4.0,    5.6568498611450195,
                                               8.0,    11.313699722290039, 16.0,  32.0,
                                               64.0,   128.0,             256.0,  512.0,
                                               1024.0, 2048.0,            4096.0, 10000.0};

constexpr std::uint32_t Bits(std::uint32_t word, int hi, int lo) {
  return (word >> lo) & ((1u << (hi - lo + 1)) - 1u);
}

double Scale(double value, int power) { return std::ldexp(value, power); }

RinexNumber D19(double value) { return RinexNumber(value, 19, 12, false); }
RinexNumber E12(double value) { return RinexNumber(value, 12, 4, true); }
RinexNumber E19(double value) { return RinexNumber(value, 19, 12, true); }

void PutProgramLines(CRinexOutputFile& file, const RinexEngineState& state) {
  file.Printf("%-20.20s%-20.20s%-20.20s%-20s\n", state.program.c_str(), state.runBy.c_str(), state.date.c_str(),
              "PGM / RUN BY / DATE");
  file.Printf("%-60.60s%-20s\n", state.comment.c_str(), "COMMENT");
}

void PutLeapSeconds(CRinexOutputFile& file, const RinexEngineState& state) {
  if (state.leapSecondsKnown) file.Printf("%6d%54c%-20s\n", state.leapSeconds, ' ', "LEAP SECONDS");
}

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
  if (state.ionosphereKnown) {
    file.Printf("  %12s%12s%12s%12s%10c%-20s\n", E12(state.ionAlpha[0]).c_str(),
                E12(state.ionAlpha[1]).c_str(), E12(state.ionAlpha[2]).c_str(),
                E12(state.ionAlpha[3]).c_str(), ' ', "ION ALPHA");
    file.Printf("  %12s%12s%12s%12s%10c%-20s\n", E12(state.ionBeta[0]).c_str(),
                E12(state.ionBeta[1]).c_str(), E12(state.ionBeta[2]).c_str(),
                E12(state.ionBeta[3]).c_str(), ' ', "ION BETA");
    file.Printf("   %19s%19s%9d%9d %-20s\n", E19(state.utcA0).c_str(),
                E19(state.utcA1).c_str(), state.utcT, state.utcW, "DELTA-UTC: A0,A1,T,W");
  }
  PutLeapSeconds(file, state);
  file.Printf("%60c%s", ' ', "END OF HEADER");
}

void WriteGlonassNavHeader(CRinexOutputFile& file, const RinexEngineState& state) {
  RinexClassicNumbers classic;
  file.Printf("%9.2f%11cG: GLONASS NAV DATA %20c%-20s\n", state.version, ' ', ' ', "RINEX VERSION / TYPE");
  PutProgramLines(file, state);
  if (state.tauCKnown) {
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
  const double transmission = eph.transmissionTime + (eph.week - toeWeek) * double{GPS_SECONDS_PER_WEEK};
  PutRecordFirstLine(file, prn, date, eph.af0, eph.af1, eph.af2);
  PutOrbitLine(file, eph.iode, eph.crs, eph.deltaN, eph.m0);
  PutOrbitLine(file, eph.cuc, eph.e, eph.cus, eph.sqrtA);
  PutOrbitLine(file, eph.toe, eph.cic, eph.omega0, eph.cis);
  PutOrbitLine(file, eph.i0, eph.crc, eph.omega, eph.omegaDot);
  PutOrbitLine(file, eph.idot, eph.codesOnL2, toeWeek, eph.l2PDataFlag);
  PutOrbitLine(file, eph.svAccuracy, eph.svHealth, eph.tgd, eph.iodc);
  file.Printf("\n   %19s%19s%19s%19s", D19(transmission).c_str(), D19(4.0).c_str(), "", "");
}

void WriteGlonassNavRecord(CRinexOutputFile& file, int slot, const GlonassEphemerisRecord& eph,
                           const RinexEngineState& state) {
  RinexClassicNumbers classic;
  int week = eph.GLNweek;
  if (eph.tb < 10800 && eph.tow < 43200.0) --week;
  RinexDate date;
  GpsWeekSecondsToDate(week, GlonassTimeToUtcSeconds(eph.tow, 0, eph.tb), date);
  // The ephemeris carries its own frequency channel; the almanac's stands in when it is not one.
  int frequency = eph.H;
  if (frequency < -7 || frequency > 13) frequency = slot >= 1 && slot <= 24 ? state.glonassFrequency[static_cast<std::size_t>(slot)] : 0;
  PutRecordFirstLine(file, slot, date, -eph.tau, eph.gama, static_cast<double>(eph.tk));
  PutOrbitLine(file, eph.px * 0.001, eph.vx * 0.001, eph.ax * 0.001, eph.usable == 1 ? 0.0 : 1.0);
  PutOrbitLine(file, eph.py * 0.001, eph.vy * 0.001, eph.ay * 0.001, frequency);
  PutOrbitLine(file, eph.pz * 0.001, eph.vz * 0.001, eph.az * 0.001, eph.En);
}

void DecodeGpsSubframes(const GpsSubframeWords& words, int prn, int referenceWeek, GpsEphemeris& eph) {
  (void)prn;
  auto word = [&words](int subframe, int n) { return words[static_cast<std::size_t>((subframe - 1) * 8 + n - 3)] & 0xFFFFFFu; };
  auto joined = [&word](int subframe, int n) { return (Bits(word(subframe, n), 7, 0) << 24) | word(subframe, n + 1); };

  const std::uint32_t sf1w3 = word(1, 3);
  eph.week = CKivoEPHEM1B::ResolveTxWeek(static_cast<std::uint16_t>(Bits(sf1w3, 23, 14)),
                                         static_cast<std::uint16_t>(referenceWeek));
  eph.codesOnL2 = static_cast<int>(Bits(sf1w3, 13, 12));
  eph.uraIndex = static_cast<int>(Bits(sf1w3, 11, 8));
  eph.svAccuracy = kUraMetres[static_cast<std::size_t>(eph.uraIndex)];
  eph.svHealth = static_cast<int>(Bits(sf1w3, 7, 7));
  eph.iodc = static_cast<int>((Bits(sf1w3, 1, 0) << 8) | Bits(word(1, 8), 23, 16));
  eph.l2PDataFlag = static_cast<int>(Bits(word(1, 4), 23, 23));
  eph.tgd = Scale(SignExtend16(Bits(word(1, 7), 7, 0), 8), -31);
  eph.toc = Bits(word(1, 8), 15, 0) * 16.0;
  eph.af2 = Scale(SignExtend16(Bits(word(1, 9), 23, 16), 8), -55);
  eph.af1 = Scale(SignExtend16(Bits(word(1, 9), 15, 0), 16), -43);
  eph.af0 = Scale(SignExtend32(Bits(word(1, 10), 23, 2), 22), -31);

  eph.iode = static_cast<int>(Bits(word(2, 3), 23, 16));
  eph.crs = Scale(SignExtend16(Bits(word(2, 3), 15, 0), 16), -5);
  eph.deltaN = Scale(SignExtend16(Bits(word(2, 4), 23, 8), 16), -43) * kGpsPi;
  eph.m0 = Scale(SignExtend32(joined(2, 4), 32), -31) * kGpsPi;
  eph.cuc = Scale(SignExtend16(Bits(word(2, 6), 23, 8), 16), -29);
  eph.e = Scale(joined(2, 6), -33);
  eph.cus = Scale(SignExtend16(Bits(word(2, 8), 23, 8), 16), -29);
  eph.sqrtA = Scale(joined(2, 8), -19);
  eph.toe = Bits(word(2, 10), 23, 8) * 16.0;

  eph.cic = Scale(SignExtend16(Bits(word(3, 3), 23, 8), 16), -29);
  eph.omega0 = Scale(SignExtend32(joined(3, 3), 32), -31) * kGpsPi;
  eph.cis = Scale(SignExtend16(Bits(word(3, 5), 23, 8), 16), -29);
  eph.i0 = Scale(SignExtend32(joined(3, 5), 32), -31) * kGpsPi;
  eph.crc = Scale(SignExtend16(Bits(word(3, 7), 23, 8), 16), -5);
  eph.omega = Scale(SignExtend32(joined(3, 7), 32), -31) * kGpsPi;
  eph.omegaDot = Scale(SignExtend32(word(3, 9), 24), -43) * kGpsPi;
  eph.idot = Scale(SignExtend32(Bits(word(3, 10), 15, 2), 14), -43) * kGpsPi;
}

int GpsWeekOfEphemerisTime(int txWeek, double txSeconds, double t) {
  const double d = t - txSeconds;
  if (d < -GPS_HALF_WEEK_SECONDS) return txWeek + 1;
  if (d > GPS_HALF_WEEK_SECONDS) return txWeek - 1;
  return txWeek;
}

void GpsWeekSecondsToDate(int week, double seconds, RinexDate& date) {
  const int w = week < 980 ? week + 1024 : week;
  const double whole = std::floor(seconds);
  const long s = static_cast<long>(whole);
  long days = s / 86400 + 7L * w - 360;  // 1 on 1 January 1981
  int year = 1981;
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
  date.seconds = static_cast<double>(s % 60) + (seconds - whole);
}

bool IsRinexLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

namespace {
constexpr std::array<int, 13> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
int DaysBefore(int month, int year) {
  return kDaysBefore[static_cast<std::size_t>(month - 1)] + (month > 2 && IsRinexLeapYear(year) ? 1 : 0);
}
}  // namespace

int RinexDayOfYear(int day, int month, int year) {
  if (month < 1 || month > 12) month = 1;
  return day + DaysBefore(month, year);
}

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

void RinexGeodeticToEcef(double& x, double& y, double& z) {
  const double latitude = x, longitude = y, height = z;
  const double s = std::sin(latitude);
  const double n = std::fabs(s) < 1e-4 ? kSemiMajorAxis * (1.0 + kEccentricitySquared * s * s / 2.0)
                                       : kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * s * s);
  x = (n + height) * std::cos(latitude) * std::cos(longitude);
  y = (n + height) * std::cos(latitude) * std::sin(longitude);
  z = (n * kOneMinusEccentricitySquared + height) * s;
}

double DdmmssToRadians(double ddmmss) {
  const double a = std::fabs(ddmmss);
  const double degrees = std::trunc(a / 10000.0);
  const double minutes = std::trunc((a - degrees * 10000.0) / 100.0);
  const double seconds = a - degrees * 10000.0 - minutes * 100.0;
  const double radians = (degrees + minutes / 60.0 + seconds / 3600.0) / 180.0 * M_PI;
  return std::signbit(ddmmss) ? -radians : radians;
}

double GlonassTimeToUtcSeconds(double towSeconds, int leapSeconds, std::uint32_t tb) {
  const double c = static_cast<double>(tb) - 10800.0 + leapSeconds;
  double d;
  if (c < 0) {
    d = std::trunc(towSeconds / 86400.0 + 0.5);
    if (d == 0) d = 7;
  } else {
    d = std::trunc(towSeconds / 86400.0);
  }
  return c + d * 86400.0;
}

std::int16_t SignExtend16(std::uint32_t value, int bits) {
  if (bits > 16 || bits <= 0) return 0;
  const std::uint32_t v = value & ((1u << bits) - 1u);
  const std::int32_t r = (v & (1u << (bits - 1))) ? static_cast<std::int32_t>(v) - (1 << bits) : static_cast<std::int32_t>(v);
  return static_cast<std::int16_t>(r);
}

std::int32_t SignExtend32(std::uint32_t value, int bits) {
  if (bits > 32 || bits <= 0) return 0;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1u;
  const std::uint64_t v = value & mask;
  const std::int64_t r = (v >> (bits - 1)) & 1u ? static_cast<std::int64_t>(v) - (std::int64_t{1} << bits) : static_cast<std::int64_t>(v);
  return static_cast<std::int32_t>(r);
}
