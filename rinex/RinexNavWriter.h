#pragma once
// The GPS ('N') and GLONASS ('G') navigation files of a conversion, and the helpers that turn
// receiver data into RINEX values: GPS subframes 1-3 into an ephemeris, GPS time into calendar
// dates, the GLONASS epoch, geodetic to ECEF coordinates and DDMMSS angles.

#include <array>
#include <cstdint>

#include "messages/KivoEPHEM1B.h"

class CRinexOutputFile;
struct RinexEngineState;

struct GpsEphemeris {
  int week = 0;  // full GPS week of the transmission, resolved from the 10-bit broadcast week
  double transmissionTime = 0.0;  // seconds of that week, set by the caller
  int svHealth = 0;  // 0 or 1
  int uraIndex = 0;
  double svAccuracy = 0.0;  // m
  int codesOnL2 = 0;
  int l2PDataFlag = 0;
  int iode = 0;
  int iodc = 0;
  double tgd = 0.0;
  double m0 = 0.0;
  double e = 0.0;
  double i0 = 0.0;
  double omega = 0.0;
  double idot = 0.0;
  double omegaDot = 0.0;
  double deltaN = 0.0;
  double omega0 = 0.0;
  double cuc = 0.0;
  double cus = 0.0;
  double cic = 0.0;
  double cis = 0.0;
  double crc = 0.0;
  double crs = 0.0;
  double toe = 0.0;
  double toc = 0.0;
  double af0 = 0.0;
  double af1 = 0.0;
  double af2 = 0.0;
  double sqrtA = 0.0;
};

struct RinexDate {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double seconds = 0.0;
};

using GpsSubframeWords = std::array<std::uint32_t, 24>;  // subframes 1..3, words 3..10 each

void WriteGpsNavHeader(CRinexOutputFile& file, const RinexEngineState& state);
void WriteGlonassNavHeader(CRinexOutputFile& file, const RinexEngineState& state);
void WriteGpsNavRecord(CRinexOutputFile& file, int prn, const GpsEphemeris& eph);
void WriteGlonassNavRecord(CRinexOutputFile& file, int slot, const GlonassEphemerisRecord& eph,
                           const RinexEngineState& state);

// Decodes the 24 data words (the low 24 bits of each). The 10-bit week is resolved to the full
// week within 512 weeks of referenceWeek (a full week the log gives, such as a measurement's).
void DecodeGpsSubframes(const GpsSubframeWords& words, int prn, int referenceWeek, GpsEphemeris& eph);

// The full week that goes with a time of week t (toe, toc) of an ephemeris transmitted at
// txSeconds of txWeek: t is at most half a week away from the transmission.
int GpsWeekOfEphemerisTime(int txWeek, double txSeconds, double t);

void GpsWeekSecondsToDate(int week, double seconds, RinexDate& date);
bool IsRinexLeapYear(int year);
int RinexDayOfYear(int day, int month, int year);
void RinexDayOfYearToDate(int dayOfYear, int year, int& month, int& day);
// latitude, longitude (radians) and height (m) in; X, Y, Z (m) out, in the same variables.
void RinexGeodeticToEcef(double& x, double& y, double& z);
double DdmmssToRadians(double ddmmss);
double GlonassTimeToUtcSeconds(double towSeconds, int leapSeconds, std::uint32_t tb);
std::int16_t SignExtend16(std::uint32_t value, int bits);
std::int32_t SignExtend32(std::uint32_t value, int bits);
