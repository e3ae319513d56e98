#pragma once
// The GPS ('N') and GLONASS ('G') navigation files of a conversion, and the helpers that turn
// receiver data into RINEX values: GPS time into calendar dates, the GLONASS epoch, geodetic to
// ECEF coordinates and DDMMSS angles.

#include <cstdint>

#include "rinex/RinexRecords.h"

class CRinexOutputFile;

void WriteGpsNavHeader(CRinexOutputFile& file, const RinexEngineState& state);
void WriteGlonassNavHeader(CRinexOutputFile& file, const RinexEngineState& state);
void WriteGpsNavRecord(CRinexOutputFile& file, int prn, const GpsEphemeris& eph);
void WriteGlonassNavRecord(CRinexOutputFile& file, int slot, const GlonassEphemerisRecord& eph,
                           const RinexEngineState& state);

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
// A GLONASS navigation record's message frame time as RINEX 2 has it, seconds of the UTC day
// (0 <= t < 86400): the frame's start tk is a time of the GLONASS day, which is Moscow time
// (UTC + 3 h). Readers take it on the day that puts it nearest the record's epoch.
double GlonassFrameTimeToUtcSeconds(std::uint32_t tk);
