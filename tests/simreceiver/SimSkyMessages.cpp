/*
 * Turns the simulated sky at one GPS time into the bytes a receiver would send. A call to Binary
 * or Nmea picks a builder by name; the builder asks the sky for the satellites in view and, for
 * solutions, for the fix made from that same list, then packs the values into a FrameBuilder frame
 * or a checksummed sentence. The helpers in the namespace hold the shared scaling, bit packing and
 * calendar work. No results are kept between calls, and the object only refers to the sky, which
 * must outlive it. A name without a builder gives an empty string.
 */
#include "tests/simreceiver/SimSkyMessages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"
#include "tests/common/FrameBuilder.h"
#include "tests/logs/LogFrames.h"

namespace sim_sky_messages {

// One knot is 1852 metres an hour, so the factor is 3600 / 1852.
constexpr double kKnotsPerMetrePerSecond = 1.9438444924406;
constexpr std::int32_t kLeapSecondsMs = 18000;
constexpr int kLeapSeconds = 18;
constexpr std::uint8_t kLockedState = 24;
constexpr std::uint8_t kCodeGpsL1 = 3;
constexpr std::uint8_t kCodeGpsL2PSemiCodeless = 14;  // YL2A
constexpr std::uint8_t kCodeGlonassG1 = 26;
constexpr std::uint8_t kCodeGlonassG2 = 27;
constexpr std::uint32_t kCorvantaChannel = 402;

// Holds any shifted calendar time, not only UTC: Ephemerides takes a Moscow date from it as well.
struct UtcTime {
  GpsCalendarTime calendar;
  int centiseconds = 0;
};

// The calendar time offsetMs after a GPS time.
UtcTime CalendarAfter(std::uint16_t week, std::uint32_t towMs, std::int32_t offsetMs) {
  // The week is corrected by one step at most, so the offset must be shorter than a week. For
  // example, 5000 ms with an offset of -18000 gives -13000, which becomes 604787000 ms of the week
  // before.
  constexpr std::int32_t weekMs = GPS_SECONDS_PER_WEEK * 1000;
  GpsTime gps{static_cast<std::int32_t>(towMs) + offsetMs, week};
  if (gps.msOfWeek < 0) {
    gps.msOfWeek += weekMs;
    --gps.week;
  } else if (gps.msOfWeek >= weekMs) {
    gps.msOfWeek -= weekMs;
    ++gps.week;
  }
  UtcTime utc;
  GpsTimeToCalendar(gps, utc.calendar);
  // Cut off rather than rounded, so 999 ms gives 99 and never a hundredth that would need a carry
  // into the seconds.
  utc.centiseconds = (gps.msOfWeek % 1000) / 10;
  return utc;
}

UtcTime UtcOf(std::uint16_t week, std::uint32_t towMs) { return CalendarAfter(week, towMs, -kLeapSecondsMs); }

// The values go straight to a C variadic call: pass c_str() for text and match each specifier to
// its argument's type. Text beyond 255 characters is cut off without notice, which is why the long
// sentences are joined from several pieces.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string TimeField(const UtcTime& utc) {
  return Format("%02d%02d%02d.%02d", utc.calendar.hour, utc.calendar.minute, utc.calendar.second, utc.centiseconds);
}

// "4530.0000000,N" from degrees; the longitude takes three digits of degrees.
std::string AngleFields(double degrees, bool longitude) {
  // The sign is dropped first because the hemisphere letter carries it. For -122.75 the whole
  // degrees are 122 and the minutes 0.75 * 60 = 45, giving "12245.0000000,W". The width of 10
  // counts two digits, the point and seven decimals.
  const double magnitude = std::fabs(degrees);
  const int whole = static_cast<int>(magnitude);
  const double minutes = (magnitude - whole) * 60;
  const char hemisphere = longitude ? (degrees < 0 ? 'W' : 'E') : (degrees < 0 ? 'S' : 'N');
  return Format(longitude ? "%03d%010.7f,%c" : "%02d%010.7f,%c", whole, minutes, hemisphere);
}

double Course(const SSimFix& fix) {
  // East comes first, so the angle runs clockwise from north. Motion due west gives -90, which is
  // returned as 270.
  const double course = std::atan2(fix.dEast, fix.dNorth) * DEGREES_PER_RADIAN;
  return course < 0 ? course + 360 : course;
}

double Speed(const SSimFix& fix) { return std::hypot(fix.dNorth, fix.dEast); }

// Horizontal dilution is the root of the summed squares of the north and east parts; Nmea adds the
// vertical part to it in the same way for the PDOP.
double Hdop(const SSimFix& fix) { return std::hypot(fix.dNDop, fix.dEDop); }

// Values above 25.5 stay at 255 instead of wrapping to a small, good-looking DOP.
std::uint8_t Tenths(double value) { return static_cast<std::uint8_t>(std::min(255.0, std::round(value * 10))); }

// Units of 1/1024, so -20 m becomes -20480. There is no range check: the value must stay within
// about 8191 either way to fit a signed 24-bit field.
std::int32_t Int24(double value) { return static_cast<std::int32_t>(std::lround(value * 1024)); }

// A latitude or longitude as the compact layout carries it: whole 1/2048 arcseconds and a nibble
// of sixteenths of that unit (never negative).
void CompactAngle(double degrees, std::int32_t& whole, std::uint8_t& nibble) {
  // The angle is rounded once, in sixteenths, so the two parts cannot round apart. At 180 degrees
  // the whole part is 1327104000, which still fits 32 bits.
  const long long sixteenths = std::llround(degrees * 3600 * 2048 * 16);
  // Division in C++ truncates toward zero, so negative values are pushed down to the next lower
  // whole unit. For -17 sixteenths the whole is -(32 / 16) = -2 and the nibble -17 + 32 = 15, so
  // whole * 16 + nibble gives the angle back.
  whole = static_cast<std::int32_t>(sixteenths >= 0 ? sixteenths / 16 : -((-sixteenths + 15) / 16));
  nibble = static_cast<std::uint8_t>(sixteenths - static_cast<long long>(whole) * 16);
}

void Word24(FrameBuilder& frame, std::uint32_t word) {
  // High byte first; the top eight bits of the word are dropped.
  frame.U8(static_cast<std::uint8_t>(word >> 16)).U8(static_cast<std::uint8_t>(word >> 8)).U8(static_cast<std::uint8_t>(word));
}

std::uint32_t Mask(const std::vector<SSimSatellite>& satellites, int system, int first) {
  std::uint32_t mask = 0;
  for (const SSimSatellite& s : satellites) {
    // The range test also keeps the shift between 0 and 31, since a shift by 32 or more is
    // undefined. GPS PRN 5 with first 1 sets bit 4; SBAS PRN 133 with first 120 sets bit 13.
    if (s.nSystem == system && s.nPrn >= first && s.nPrn < first + 32) mask |= 1u << (s.nPrn - first);
  }
  return mask;
}

// The carrier phase's whole-cycle offset from the pseudorange, fixed for each satellite.
int Ambiguity(const SSimSatellite& s) { return 300 + 7 * s.nPrn + 50 * s.nSystem; }

// GLONASS keeps Moscow time, three hours ahead of UTC; its ephemerides hold for a quarter of an
// hour about their reference time.
constexpr std::int32_t kMoscowMs = 3 * 3600 * 1000 - kLeapSecondsMs;
constexpr std::uint32_t kGlonassIntervalMs = 900 * 1000;

// The day of a date counted from the 1st of January of the leap year before it (that day is 1).
std::uint32_t GlonassDayNumber(const GpsCalendarTime& date) {
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int yearInInterval = date.year % 4;
  // The leap year comes first in the four-year interval, hence one extra day for the years after
  // it. 1 March 2024 is 1 + 31 + 29 = 61, and 1 January 2025 is 1 + 365 + 1 = 367.
  int day = date.day + yearInInterval * 365 + (yearInInterval > 0 ? 1 : 0);
  for (int m = 1; m < date.month; ++m) day += kMonthDays[m - 1] + (m == 2 && yearInInterval == 0 ? 1 : 0);
  return static_cast<std::uint32_t>(day);
}

// One axis of an ephemeris string: velocity (km/s, 2^-20), acceleration (km/s^2, 2^-30) and
// position (km, 2^-11), each sign and magnitude, where strings 1 to 3 carry them.
void PutGlonassAxis(std::array<std::uint32_t, 3>& words, double position, double velocity) {
  const auto magnitude = [](double value, int power2) {
    return static_cast<std::uint32_t>(std::llround(std::ldexp(std::fabs(value), -power2)));
  };
  // The 23-bit velocity and 26-bit position are split across word boundaries. A velocity of 3000
  // m/s is 3 * 2^20 = 3145728, whose upper 11 bits (768) go into word 0 and whose lower 12 (zero
  // here) go into word 1. The sign has its own bit, so the magnitude is not in two's complement.
  const std::uint32_t v = magnitude(velocity / 1000, -20) & 0x7FFFFF;
  const std::uint32_t x = magnitude(position / 1000, -11) & 0x3FFFFFF;
  words[0] |= (velocity < 0 ? 1u : 0u) << 11 | v >> 12;
  // Bits 15 to 19, between velocity and position, stay zero, so the acceleration is sent as zero.
  // The words are only ORed into, so they must be zero in these fields beforehand.
  words[1] |= (v & 0xFFF) << 20 | (position < 0 ? 1u : 0u) << 14 | x >> 12;
  words[2] |= (x & 0xFFF) << 8;
}

std::string ToString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace sim_sky_messages

namespace skymsg = sim_sky_messages;

std::string CSimSkyMessages::Sentence(const std::string& body) {
  std::uint8_t sum = 0;
  // The checksum is the XOR of the characters between "$" and "*", both left out. For a body "AB"
  // it is 41 ^ 42 = 03 in hexadecimal. The body is appended as it is, so its length is not bound
  // by Format's buffer.
  for (const char c : body) sum = static_cast<std::uint8_t>(sum ^ static_cast<std::uint8_t>(c));
  return "$" + body + skymsg::Format("*%02X\r\n", sum);
}

std::string CSimSkyMessages::Binary(const std::string& name, std::uint16_t week, std::uint32_t towMs) const {
  if (name == "PVT1B") return Pvt(week, towMs, MODE_CORVANTA_DUAL);
  if (name == "CHNLSTATUS1B") return ChannelStatus(week, towMs);
  if (name == "MEAS1B") return Measurements(week, towMs);
  if (name == "EPHEM1B") return Ephemerides(week, towMs);
  if (name == "ALM1B") return Almanac(week, towMs);
  if (name == "NAVCONFIG1B") return skymsg::ToString(logframes::NavConfigFrame(week, towMs, {2, 1}, {1, 2, 3}));
  // CSimWholeReceiver's Once treats the empty string as a message left for another part to answer.
  return {};
}

// Navigation status: valid, 3-D, dual frequency, and the flags of the geoid model.
std::string CSimSkyMessages::Pvt(std::uint16_t week, std::uint32_t towMs, std::uint8_t mode, std::uint8_t geoid) const {
  // The geoid flags lie in the top two bits, clear of 0x0D; GEOID_GGM02, for example, gives 0x8D.
  return Solution(week, towMs, mode, static_cast<std::uint8_t>(0x0D | geoid));
}

std::string CSimSkyMessages::PvtWithoutFix(std::uint16_t week, std::uint32_t towMs, std::uint8_t mode) const {
  // Pvt's base value with bit 0 clear; no geoid flag is set.
  return Solution(week, towMs, mode, 0x0C);
}

std::string CSimSkyMessages::Solution(std::uint16_t week, std::uint32_t towMs, std::uint8_t mode, std::uint8_t navStatus) const {
  const double tow = towMs / 1000.0;
  // One satellite list feeds the DOPs, the count and the masks, so the three agree within the
  // frame.
  const std::vector<SSimSatellite> satellites = m_sky.SatellitesAt(tow);
  const SSimFix fix = m_sky.FixAt(tow, satellites);
  std::int32_t latitude, longitude;
  std::uint8_t latitudeNibble, longitudeNibble;
  skymsg::CompactAngle(fix.dLatitude, latitude, latitudeNibble);
  skymsg::CompactAngle(fix.dLongitude, longitude, longitudeNibble);
  FrameBuilder f("[PVT1B]");
  f.Week(week).TowMs(towMs).Version(2).TimeQuality(3);
  // Builder calls follow the layout's byte order, so none may be moved. The latitude's nibble
  // takes the upper half of the shared byte. The height goes out in millimetres (60 m is 60000)
  // and the geoid separation in 1/1024 m.
  f.U8(navStatus)
      .I32(latitude)
      .I32(longitude)
      .U8(static_cast<std::uint8_t>(latitudeNibble << 4 | longitudeNibble))
      .I32(static_cast<std::int32_t>(std::lround(fix.dHeight * 1000)))
      .I24(skymsg::Int24(fix.dGeoidSeparation));
  // Sigmas grow with the DOPs.
  f.U16(static_cast<std::uint16_t>(std::lround(0.04 * fix.dNDop * 1024)))
      .U16(static_cast<std::uint16_t>(std::lround(0.04 * fix.dEDop * 1024)))
      .U16(static_cast<std::uint16_t>(std::lround(0.07 * fix.dVDop * 1024)));
  f.U8(skymsg::Tenths(fix.dNDop)).U8(skymsg::Tenths(fix.dEDop)).U8(skymsg::Tenths(fix.dVDop));
  f.I24(skymsg::Int24(fix.dNorth)).I24(skymsg::Int24(fix.dEast)).I24(skymsg::Int24(fix.dUp));
  f.U8(static_cast<std::uint8_t>(satellites.size())).U8(mode).U16(40).U16(0);
  f.U8(2).U8(0).I16(0).I16(0).I16(0);
  // Bits 0, 1 and 4 announce the three systems in the order their masks are written, each mask
  // twice with the same value. Adding or dropping a system means changing this byte and its masks
  // together.
  f.U8(0x13)  // GPS, GLONASS and SBAS masks follow
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_GPS, 1))
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_GPS, 1))
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_GLONASS, 1))
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_GLONASS, 1))
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_SBAS, 120))
      .U32(skymsg::Mask(satellites, SIM_SYSTEM_SBAS, 120));
  f.U8(0x01);  // Doppler used
  return f.BuildString();
}

std::string CSimSkyMessages::ChannelStatus(std::uint16_t week, std::uint32_t towMs) const {
  const std::vector<SSimSatellite> satellites = m_sky.SatellitesAt(towMs / 1000.0);
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Week(week).TowMs(towMs).Version(0).TimeQuality(3);
  f.U8(static_cast<std::uint8_t>(satellites.size())).U8(1).U32(skymsg::Mask(satellites, SIM_SYSTEM_GPS, 1));
  f.U8(180).U8(6).U32(skymsg::kCorvantaChannel);
  // Numbered across all satellites, one for each signal: a two-signal satellite first in the list
  // takes channels 1 and 2, and the next starts at 3.
  std::uint8_t channel = 1;
  for (const SSimSatellite& s : satellites) {
    struct Signal {
      std::uint8_t code;
      double cn0;
    };
    std::vector<Signal> signals;
    switch (s.nSystem) {
      case SIM_SYSTEM_GPS: signals = {{skymsg::kCodeGpsL1, s.dCn0}, {skymsg::kCodeGpsL2PSemiCodeless, s.dCn0 - 6}}; break;
      case SIM_SYSTEM_GLONASS: signals = {{skymsg::kCodeGlonassG1, s.dCn0}, {skymsg::kCodeGlonassG2, s.dCn0 - 5}}; break;
      default: signals = {{skymsg::kCodeGpsL1, s.dCn0}}; break;
    }
    f.U8(static_cast<std::uint8_t>(s.nPrn)).U8(static_cast<std::uint8_t>(s.nSystem));
    // The remainder is taken after rounding, so 359.6 degrees goes out as 0, not 360.
    f.U16(static_cast<std::uint16_t>(std::lround(s.dAzimuth) % 360)).U8(static_cast<std::uint8_t>(std::lround(s.dElevation)));
    f.U8(4).U8(static_cast<std::uint8_t>(signals.size()));
    for (const Signal& signal : signals) {
      f.U8(channel++).U8(signal.code).U8(skymsg::kLockedState).U8(2);
      // Signal strength is in quarters of a dB-Hz, so 45.25 becomes 181, and anything up to 63.75
      // fits the byte.
      f.U8(static_cast<std::uint8_t>(std::lround(signal.cn0 * 4))).I8(static_cast<std::int8_t>(90 + s.nPrn % 9));
      f.U8(0).U8(0x10);
    }
  }
  return f.BuildString();
}

std::string CSimSkyMessages::Measurements(std::uint16_t week, std::uint32_t towMs) const {
  const std::vector<SSimSatellite> satellites = m_sky.SatellitesAt(towMs / 1000.0);
  FrameBuilder f("[MEAS1B]");
  f.Week(week).TowMs(towMs).Version(1).TimeQuality(3);
  f.U8(static_cast<std::uint8_t>(satellites.size()));
  for (const SSimSatellite& s : satellites) {
    // GLONASS slots are moved above the GPS numbers so one byte can tell them apart: slot 1
    // becomes 38.
    const int id = s.nSystem == SIM_SYSTEM_GLONASS ? s.nPrn + 37 : s.nPrn;
    const double pseudorange = s.dPseudorange;
    const double doppler = -s.dRangeRate;  // m/s, positive while the satellite comes closer
    // Truncated, not rounded, so the remainder sent for each band as an unsigned number is never
    // negative. 22345678.91 m gives 223456 here and 7891 cm below. Nineteen bits of 100 m reach
    // about 52000 km.
    const long long coarseRange = static_cast<long long>(pseudorange / 100);
    // Rounded, because the fine part is signed. A Doppler of -523.4 m/s gives -52, stored in nine
    // bits as 460; the remaining -3.4 m/s is -680 steps of 0.005, stored in twelve bits as 3416.
    const long long coarseDoppler = std::llround(doppler / 10);
    // A second wavelength of 0 marks a single-signal satellite; skipping that band also avoids
    // dividing by zero in the phase below.
    const int bands = s.dL2Wavelength > 0 ? 2 : 1;
    f.U8(static_cast<std::uint8_t>(id));
    f.U32(static_cast<std::uint32_t>(bands) << 28 | static_cast<std::uint32_t>(coarseRange & 0x7FFFF) << 9 |
          static_cast<std::uint32_t>(coarseDoppler & 0x1FF));
    for (int band = 0; band < bands; ++band) {
      const double cn0 = band == 0 ? s.dCn0 : s.dCn0 - 6;
      // The ionosphere delays the code and advances the carrier, more on the lower frequency.
      const double lambda = band == 0 ? s.dL1Wavelength : s.dL2Wavelength;
      // The delay grows with the square of the wavelength: 5 m on GPS L1 is about 8.2 m on L2. The
      // next line swaps the L1 delay in the pseudorange for this band's, which leaves band 0
      // unchanged.
      const double ionosphere = s.dIonosphere * (lambda / s.dL1Wavelength) * (lambda / s.dL1Wavelength);
      const double bandRange = pseudorange - s.dIonosphere + ionosphere;
      // GPS L2 is the P(Y) code (code 1 of its band), GLONASS G2 its C/A code (code 0).
      const int code = band == 1 && s.nSystem == SIM_SYSTEM_GPS ? 1 : 0;
      f.U16(static_cast<std::uint16_t>(band << 13 | code << 10 | (std::lround(cn0) & 0x3F) << 4));
      f.U16(static_cast<std::uint16_t>(std::lround((bandRange - coarseRange * 100.0) * 100)));
      // The code is late and the carrier early by the same amount, so their difference holds the
      // delay twice. The constant ambiguity keeps the phase continuous from one epoch to the next.
      // GPS PRN 5 with 5 m on L1 gives 335 - 52.5, about 282.5 cycles, sent in 1/256 cycle.
      const double phaseMinusRange = skymsg::Ambiguity(s) - 2 * ionosphere / lambda;  // cycles
      const std::uint32_t phase = static_cast<std::uint32_t>(std::lround(phaseMinusRange * 256)) & 0xFFFFF;
      const std::uint32_t fineDoppler = static_cast<std::uint32_t>(std::lround((doppler - coarseDoppler * 10.0) / 0.005)) & 0xFFF;
      f.U32(phase << 12 | fineDoppler);
    }
  }
  return f.BuildString();
}

std::string CSimSkyMessages::Ephemerides(std::uint16_t week, std::uint32_t towMs) const {
  // Integer division rounds down to a two-hour step, so the reference time is never later than
  // now: 100000 s gives 93600.
  const int toe = static_cast<int>(towMs / 1000 / 7200 * 7200);
  std::string frames;
  for (const SSimSatellite& s : m_sky.SatellitesAt(towMs / 1000.0)) {
    if (s.nSystem != SIM_SYSTEM_GPS) continue;
    FrameBuilder f("[EPHEM1B]");
    f.Week(week).TowMs(towMs).Version(0).TimeQuality(3).U8(static_cast<std::uint8_t>(s.nPrn));
    // The orbit is found by position, so the GPS orbits must be stored in PRN order from 1 without
    // gaps.
    for (const std::uint32_t word : CSimSky::EphemerisWords(m_sky.GpsOrbits()[static_cast<std::size_t>(s.nPrn - 1)], week, toe)) {
      skymsg::Word24(f, word);
    }
    frames += f.BuildString();
  }
  // GLONASS: each satellite's state at the quarter hour of Moscow time nearest now, the frame's
  // own time as tk.
  const std::int64_t dayMs = 86400000;
  // A GPS week starts at midnight and holds whole days, so the remainder is Moscow's time of day.
  // At the week's start it is 10782000 ms, 02:59:42; the nearest quarter is then number 12, 03:00,
  // and toReference is +18000.
  const std::int64_t moscowDayMs = ((static_cast<std::int64_t>(towMs) + skymsg::kMoscowMs) % dayMs + dayMs) % dayMs;
  const std::int64_t quarter = (moscowDayMs + skymsg::kGlonassIntervalMs / 2) / skymsg::kGlonassIntervalMs;
  const std::int64_t toReference = quarter * skymsg::kGlonassIntervalMs - moscowDayMs;
  // The date belongs to the reference time, not to now. At 23:55 the nearest quarter is 96, sent
  // as 0, and the day must already be the next one.
  const std::uint32_t day = skymsg::GlonassDayNumber(
      skymsg::CalendarAfter(week, towMs, static_cast<std::int32_t>(skymsg::kMoscowMs + toReference)).calendar);
  // Whole half minutes since midnight: 02:59:42 gives 359, which splits below into hour 2, minute
  // 59 and a half-minute bit of 1.
  const std::uint32_t halfMinutes = static_cast<std::uint32_t>(moscowDayMs / 30000);
  for (const SSimSatellite& s : m_sky.SatellitesAt(towMs / 1000.0)) {
    if (s.nSystem != SIM_SYSTEM_GLONASS) continue;
    std::array<double, 3> position, velocity;
    // The state is computed for the reference time, up to seven and a half minutes from now,
    // because that is the moment the string names.
    CSimSky::EarthFixedState(m_sky.GlonassOrbits()[static_cast<std::size_t>(s.nPrn - 1)], (towMs + toReference) / 1000.0,
                             position, velocity);
    // Must start at zero, since both PutGlonassAxis and the lines below OR their fields in.
    std::array<std::array<std::uint32_t, 3>, 4> strings{};
    for (std::size_t axis = 0; axis < 3; ++axis) skymsg::PutGlonassAxis(strings[axis], position[axis], velocity[axis]);
    // String 1: a 30-minute interval, tk, the frequency channel; string 2: healthy, tb; string 3:
    // no frequency offset, healthy; string 4: no clock offset, accuracy 2.5 m, the day, the slot,
    // GLONASS-M.
    strings[0][0] |= 1u << 24 | (halfMinutes / 120) << 19 | (halfMinutes / 2 % 60) << 13 | (halfMinutes % 2) << 12;
    // A negative channel becomes its five-bit two's complement: -7 is sent as 25.
    strings[0][2] |= static_cast<std::uint32_t>(s.nGlonassChannel < 0 ? s.nGlonassChannel + 32 : s.nGlonassChannel) << 20;
    strings[1][0] |= static_cast<std::uint32_t>(quarter % 96) << 17;
    // The day straddles two words, with its lower five bits in the next: day 61 is split into 1
    // and 29.
    strings[3][1] |= 2u << 9 | (day >> 5);
    strings[3][2] |= (day & 0x1F) << 15 | static_cast<std::uint32_t>(s.nPrn) << 10 | 1u << 8;
    FrameBuilder f("[EPHEM1B]");
    f.Week(week).TowMs(towMs).Version(1).TimeQuality(3).U8(SIM_SYSTEM_GLONASS).U8(static_cast<std::uint8_t>(s.nPrn));
    for (const auto& string : strings) {
      for (const std::uint32_t word : string) f.U32(word);
    }
    frames += f.BuildString();
  }
  return frames;
}

std::string CSimSkyMessages::Almanac(std::uint16_t week, std::uint32_t towMs) const {
  // Rounded down to a multiple of 4096 s, the unit in which the pages carry it; the largest count
  // in a week is 147, so it fits eight bits.
  const int toa = static_cast<int>(towMs / 1000 / 4096 * 4096);
  FrameBuilder f("[ALM1B]");
  f.Week(week).TowMs(towMs).Version(0).TimeQuality(3);
  f.U8(0).U16(week).U32(towMs).U16(week).U32(static_cast<std::uint32_t>(toa)).U8(1);
  for (int sv = 1; sv <= 32; ++sv) {
    std::array<std::uint32_t, 8> words{};
    // Numbers beyond the constellation get eight zero words, so the pages after them stay at a
    // fixed offset.
    if (sv <= static_cast<int>(m_sky.GpsOrbits().size())) words = CSimSky::AlmanacWords(m_sky.GpsOrbits()[static_cast<std::size_t>(sv - 1)], toa);
    for (const std::uint32_t word : words) skymsg::Word24(f, word);
  }
  // Health page (subframe 5, page 25): every satellite healthy.
  skymsg::Word24(f, 1u << 22 | 51u << 16 | static_cast<std::uint32_t>(toa / 4096) << 8 | (week & 0xFF));
  for (int i = 0; i < 7; ++i) skymsg::Word24(f, 0);
  // Ionosphere and UTC page (subframe 4, page 18): the usual ionosphere, 18 leap seconds.
  skymsg::Word24(f, 1u << 22 | 56u << 16 | 12u << 8 | 1u);
  // Bytes in two's complement: -1, -1 and 44 here, then 0, -3 and 3. They repeat SIM_IONO_ALPHA
  // and SIM_IONO_BETA from SimSky.h, so a change there must be made here too, or the broadcast
  // model no longer matches those constants.
  skymsg::Word24(f, 0xFFu << 16 | 0xFFu << 8 | 44u);
  skymsg::Word24(f, 0u << 16 | 0xFDu << 8 | 3u);
  skymsg::Word24(f, 0);
  skymsg::Word24(f, 0);
  skymsg::Word24(f, static_cast<std::uint32_t>(toa / 4096 & 0xFF) << 8 | (week & 0xFF));
  // The current and the future leap second counts are equal, so no coming change is announced.
  skymsg::Word24(f, static_cast<std::uint32_t>(skymsg::kLeapSeconds) << 16 | (week & 0xFF) << 8 | 7u);
  skymsg::Word24(f, static_cast<std::uint32_t>(skymsg::kLeapSeconds) << 16);
  // Configuration page (subframe 4, page 25): anti-spoofing on, block II/IIA/IIR.
  skymsg::Word24(f, 1u << 22 | 63u << 16 | 0x9999u);
  // One nibble for each satellite: four in the word before, twenty-four here and four in the word
  // after make 32.
  for (int i = 0; i < 4; ++i) skymsg::Word24(f, 0x999999u);
  skymsg::Word24(f, 0x9999u << 8);
  skymsg::Word24(f, 0);
  skymsg::Word24(f, 0);
  return f.BuildString();
}

std::string CSimSkyMessages::Nmea(const std::string& output, std::uint16_t week, std::uint32_t towMs) const {
  const double tow = towMs / 1000.0;
  const std::vector<SSimSatellite> satellites = m_sky.SatellitesAt(tow);
  const SSimFix fix = m_sky.FixAt(tow, satellites);
  const skymsg::UtcTime utc = skymsg::UtcOf(week, towMs);
  const std::string time = skymsg::TimeField(utc);
  const std::string position = skymsg::AngleFields(fix.dLatitude, false) + "," + skymsg::AngleFields(fix.dLongitude, true);
  // Computed from the whole satellite list, so both GSA sentences report the same DOPs.
  const double pdop = std::hypot(skymsg::Hdop(fix), fix.dVDop);
  if (output == "NMEAGGA") {
    // The altitude is above the geoid, ellipsoidal height minus separation: 60 - (-20) = 80 m.
    return Sentence(skymsg::Format("GPGGA,%s,%s,2,%02zu,%.1f,%.3f,M,%.3f,M,4.0,0000", time.c_str(), position.c_str(),
                                satellites.size(), skymsg::Hdop(fix), fix.dHeight - fix.dGeoidSeparation, fix.dGeoidSeparation));
  }
  if (output == "NMEAGLL") return Sentence(skymsg::Format("GPGLL,%s,%s,A,D", position.c_str(), time.c_str()));
  if (output == "NMEARMC" || output == "NMEAVTG") {
    const double knots = skymsg::Speed(fix) * skymsg::kKnotsPerMetrePerSecond;
    if (output == "NMEAVTG") {
      return Sentence(skymsg::Format("GPVTG,%.1f,T,,M,%.2f,N,%.2f,K,D", skymsg::Course(fix), knots, skymsg::Speed(fix) * 3.6));
    }
    return Sentence(skymsg::Format("GPRMC,%s,A,%s,%.2f,%.1f,%02d%02d%02d,,,D", time.c_str(), position.c_str(), knots,
                                skymsg::Course(fix), utc.calendar.day, utc.calendar.month, utc.calendar.year % 100));
  }
  if (output == "NMEAZDA") {
    return Sentence(skymsg::Format("GPZDA,%s,%02d,%02d,%04d,00,00", time.c_str(), utc.calendar.day, utc.calendar.month,
                                utc.calendar.year));
  }
  if (output == "NMEAGST") {
    // The factors 0.04 and 0.07 are those of the sigmas in Solution and must change together with
    // them.
    return Sentence(skymsg::Format("GPGST,%s,0.8,0.06,0.04,12.0,%.3f,%.3f,%.3f", time.c_str(), 0.04 * fix.dNDop,
                                0.04 * fix.dEDop, 0.07 * fix.dVDop));
  }
  if (output == "NMEAGSA") {
    std::string sentences;
    for (const auto& [system, talker] : {std::pair{SIM_SYSTEM_GLONASS, "GL"}, std::pair{SIM_SYSTEM_GPS, "GP"}}) {
      std::string body = std::string(talker) + "GSA,A,3";
      int listed = 0;
      for (const SSimSatellite& s : satellites) {
        // The sentence has exactly twelve satellite fields: further satellites are left out here,
        // and the loop after this one fills unused fields with bare commas.
        if (s.nSystem != system || listed == 12) continue;
        // GLONASS slots are sent as slot plus 64, so slot 1 is 65 and cannot be taken for a GPS
        // PRN.
        body += skymsg::Format(",%02d", system == SIM_SYSTEM_GLONASS ? s.nPrn + 64 : s.nPrn);
        ++listed;
      }
      for (; listed < 12; ++listed) body += ",";
      sentences += Sentence(body + skymsg::Format(",%.1f,%.1f,%.1f", pdop, skymsg::Hdop(fix), fix.dVDop));
    }
    return sentences;
  }
  if (output == "NMEAGSV") {
    std::string sentences;
    for (const auto& [system, talker] : {std::pair{SIM_SYSTEM_GLONASS, "GL"}, std::pair{SIM_SYSTEM_GPS, "GP"}}) {
      std::vector<const SSimSatellite*> inView;
      for (const SSimSatellite& s : satellites) {
        if (s.nSystem == system) inView.push_back(&s);
      }
      // Rounded up to four satellites a sentence: nine need three. With none in view the count is
      // zero and the system sends no GSV at all.
      const std::size_t count = (inView.size() + 3) / 4;
      for (std::size_t n = 0; n < count; ++n) {
        std::string body = skymsg::Format("%sGSV,%zu,%zu,%02zu", talker, count, n + 1, inView.size());
        for (std::size_t i = n * 4; i < std::min(inView.size(), n * 4 + 4); ++i) {
          const SSimSatellite& s = *inView[i];
          body += skymsg::Format(",%02d,%02ld,%03ld,%02ld", system == SIM_SYSTEM_GLONASS ? s.nPrn + 64 : s.nPrn,
                              std::lround(s.dElevation), std::lround(s.dAzimuth) % 360, std::lround(s.dCn0));
        }
        sentences += Sentence(body);
      }
    }
    return sentences;
  }
  return {};
}
