/*
 * Orbit parameters are first rounded to their broadcast steps and then used twice: encoded into
 * ephemeris frames and evaluated for the pseudoranges. A decoder therefore recovers the very orbit
 * behind the ranges, and a position solution can be compared with the chosen receiver. The frame
 * and block functions return plain strings, which a test joins in the order the log should have.
 * Both log generations share EncodeGpsWords, so a change to its bit layout reaches both.
 */
#pragma once
// Builds receiver logs from a known constellation for the RINEX tests and benchmark: GPS
// satellites on broadcast orbits (their ephemerides encoded into subframe words exactly as
// transmitted), GLONASS satellites with encoded ephemeris strings, and pseudoranges from geometry
// (transmission time, satellite clock with the relativistic term, Earth rotation during the
// signal's flight), written as [MEAS1B] compact frames, [EPHEM1B], [PVT1B] and [ALM1B] frames.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace rinextest {

// The week and time of week the test logs start at: Thursday 8 February 2024, 00:00 GPS.
inline constexpr int kWeek = 2300;
// Four full days of 86400 s after the start of the week on Sunday.
inline constexpr double kT0 = 345600.0;

// Pi with the digits fixed for GPS ephemeris computations. Converting semicircles with M_PI
// instead would differ slightly from the value used when decoding.
inline constexpr double kGpsPi = 3.1415926535898;
inline constexpr double kMu = 3.986005e14;
inline constexpr double kOmegaE = 7.2921151467e-5;
inline constexpr double kC = 299792458.0;
// Wavelengths in metres, about 0.1903 for L1 and 0.2442 for L2.
inline constexpr double kL1 = kC / 1575.42e6;
inline constexpr double kL2 = kC / 1227.6e6;

// Rounds to a multiple of 2^power (the field's least significant bit).
inline double Quantize(double value, int power) { return std::ldexp(std::round(std::ldexp(value, -power)), power); }

// Angles are in radians and their rates in rad/s, while toe and toc are seconds of the week. Call
// QuantizeKepler after changing a value, or the encoded orbit differs from the one
// SatellitePosition computes.
struct Kepler {
  int prn = 1;
  int week = 0;  // full
  double toe = 0, toc = 0;
  double sqrtA = 0, e = 0, i0 = 0, omega0 = 0, omega = 0, m0 = 0;
  double deltaN = 0, idot = 0, omegaDot = 0;
  double cuc = 0, cus = 0, crc = 0, crs = 0, cic = 0, cis = 0;
  double af0 = 0, af1 = 0, af2 = 0, tgd = 0;
  int iode = 0, iodc = 0, ura = 0, health = 0, codesOnL2 = 1, l2p = 0;
};

// Puts every parameter on its broadcast grid (angles in radians over semicircles).
inline void QuantizeKepler(Kepler& k) {
  // Goes to semicircles, rounds there and comes back, because the broadcast step is a power of two
  // of a semicircle. The powers in this function must match those in EncodeGpsWords.
  auto angle = [](double rad, int p) { return Quantize(rad / kGpsPi, p) * kGpsPi; };
  k.toe = Quantize(k.toe, 4);
  k.toc = Quantize(k.toc, 4);
  k.sqrtA = Quantize(k.sqrtA, -19);
  k.e = Quantize(k.e, -33);
  k.i0 = angle(k.i0, -31);
  k.omega0 = angle(k.omega0, -31);
  k.omega = angle(k.omega, -31);
  k.m0 = angle(k.m0, -31);
  k.deltaN = angle(k.deltaN, -43);
  k.idot = angle(k.idot, -43);
  k.omegaDot = angle(k.omegaDot, -43);
  k.cuc = Quantize(k.cuc, -29);
  k.cus = Quantize(k.cus, -29);
  k.cic = Quantize(k.cic, -29);
  k.cis = Quantize(k.cis, -29);
  k.crc = Quantize(k.crc, -5);
  k.crs = Quantize(k.crs, -5);
  k.af0 = Quantize(k.af0, -31);
  k.af1 = Quantize(k.af1, -43);
  k.af2 = Quantize(k.af2, -55);
  k.tgd = Quantize(k.tgd, -31);
}

// Scales by the field's step and keeps the low bits, which yields two's complement for negatives.
// With a step of 2^-5 and 16 bits, -20.25 becomes -648 and then 0xFD78. A value too large for the
// field silently loses its top bits. The mask is built in 64 bits so that a 32-bit field works
// too.
inline std::uint32_t Field(double value, int power, int bits) {
  const auto n = static_cast<std::int64_t>(std::llround(std::ldexp(value, -power)));
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) & ((std::uint64_t{1} << bits) - 1));
}
inline std::uint32_t AngleField(double rad, int power, int bits) { return Field(rad / kGpsPi, power, bits); }

// Subframes 1..3, words 3..10, 24 data bits each.
inline std::array<std::uint32_t, 24> EncodeGpsWords(const Kepler& k) {
  std::array<std::uint32_t, 24> w{};
  // Maps subframe s and word n to an index: (2, 3) is 8 and (3, 10) is 23. Words 1 and 2 have no
  // place in the array.
  auto sf = [&w](int s, int n) -> std::uint32_t& { return w[static_cast<std::size_t>((s - 1) * 8 + n - 3)]; };
  const std::uint32_t iodc = static_cast<std::uint32_t>(k.iodc);
  // The week is sent modulo 1024, so 2300 becomes 252 and a reader needs another source for the
  // full week. The lowest two bits are the top of the 10-bit iodc, whose other eight go into word
  // 8.
  sf(1, 3) = (static_cast<std::uint32_t>(k.week % 1024) << 14) | (static_cast<std::uint32_t>(k.codesOnL2) << 12) |
             (static_cast<std::uint32_t>(k.ura) << 8) | (static_cast<std::uint32_t>(k.health) << 2) | (iodc >> 8);
  sf(1, 4) = static_cast<std::uint32_t>(k.l2p) << 23;
  sf(1, 7) = Field(k.tgd, -31, 8);
  sf(1, 8) = ((iodc & 0xFF) << 16) | Field(k.toc, 4, 16);
  sf(1, 9) = (Field(k.af2, -55, 8) << 16) | Field(k.af1, -43, 16);
  // The 22-bit value is left-aligned in the 24-bit word, leaving two low bits at zero.
  sf(1, 10) = Field(k.af0, -31, 22) << 2;
  // A 32-bit parameter does not fit into one word: its top 8 bits share a word with a 16-bit
  // field, and the other 24 fill the next word.
  const std::uint32_t m0 = AngleField(k.m0, -31, 32), e = Field(k.e, -33, 32), sqrtA = Field(k.sqrtA, -19, 32);
  sf(2, 3) = (static_cast<std::uint32_t>(k.iode) << 16) | Field(k.crs, -5, 16);
  sf(2, 4) = (AngleField(k.deltaN, -43, 16) << 8) | (m0 >> 24);
  sf(2, 5) = m0 & 0xFFFFFF;
  sf(2, 6) = (Field(k.cuc, -29, 16) << 8) | (e >> 24);
  sf(2, 7) = e & 0xFFFFFF;
  sf(2, 8) = (Field(k.cus, -29, 16) << 8) | (sqrtA >> 24);
  sf(2, 9) = sqrtA & 0xFFFFFF;
  sf(2, 10) = Field(k.toe, 4, 16) << 8;
  const std::uint32_t omega0 = AngleField(k.omega0, -31, 32), i0 = AngleField(k.i0, -31, 32),
                      omega = AngleField(k.omega, -31, 32);
  sf(3, 3) = (Field(k.cic, -29, 16) << 8) | (omega0 >> 24);
  sf(3, 4) = omega0 & 0xFFFFFF;
  sf(3, 5) = (Field(k.cis, -29, 16) << 8) | (i0 >> 24);
  sf(3, 6) = i0 & 0xFFFFFF;
  sf(3, 7) = (Field(k.crc, -5, 16) << 8) | (omega >> 24);
  sf(3, 8) = omega & 0xFFFFFF;
  sf(3, 9) = AngleField(k.omegaDot, -43, 24);
  // iode is repeated from subframe 2, which lets a reader confirm that both subframes belong to
  // the same ephemeris.
  sf(3, 10) = (static_cast<std::uint32_t>(k.iode) << 16) | (AngleField(k.idot, -43, 14) << 2);
  return w;
}

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Position (ECEF at t) and clock offset (with the relativistic term) of the satellite at GPS time t
// (seconds of the ephemeris's week).
inline Vec3 SatellitePosition(const Kepler& k, double t, double* clock) {
  const double a = k.sqrtA * k.sqrtA;
  double tk = t - k.toe;
  // Takes the shorter way around the week boundary. With t = 10 and toe = 604784, the difference
  // of -604774 becomes 26 s.
  if (tk > 302400) tk -= 604800;
  if (tk < -302400) tk += 604800;
  const double n = std::sqrt(kMu / (a * a * a)) + k.deltaN;
  const double m = k.m0 + n * tk;
  double e = m;
  // Solves Kepler's equation by substitution. The error shrinks by about the eccentricity in each
  // round, so 30 rounds are ample for the near-circular orbits made here.
  for (int i = 0; i < 30; ++i) e = m + k.e * std::sin(e);
  const double nu = std::atan2(std::sqrt(1 - k.e * k.e) * std::sin(e), std::cos(e) - k.e);
  const double phi = nu + k.omega;
  const double u = phi + k.cus * std::sin(2 * phi) + k.cuc * std::cos(2 * phi);
  const double r = a * (1 - k.e * std::cos(e)) + k.crs * std::sin(2 * phi) + k.crc * std::cos(2 * phi);
  const double inc = k.i0 + k.cis * std::sin(2 * phi) + k.cic * std::cos(2 * phi) + k.idot * tk;
  const double xp = r * std::cos(u), yp = r * std::sin(u);
  // Subtracting the Earth's rotation since the start of the week turns the node into an
  // Earth-fixed longitude. That is why toe appears here as seconds of the week and not only
  // through tk.
  const double om = k.omega0 + (k.omegaDot - kOmegaE) * tk - kOmegaE * k.toe;
  // Pass nullptr when only the position is needed.
  if (clock) {
    const double dt = t - k.toc;
    *clock = k.af0 + k.af1 * dt + k.af2 * dt * dt - 2.0 * std::sqrt(kMu * a) * k.e * std::sin(e) / (kC * kC);
  }
  return {xp * std::cos(om) - yp * std::cos(inc) * std::sin(om), xp * std::sin(om) + yp * std::cos(inc) * std::cos(om),
          yp * std::sin(inc)};
}

// Takes degrees and metres and uses the WGS 84 ellipsoid. n is the radius of curvature in the
// prime vertical, scaled by 1 - e2 for the z axis because of the flattening.
inline Vec3 GeodeticToEcef(double latDeg, double lonDeg, double h) {
  const double a = 6378137.0, e2 = 0.00669437999014;
  const double lat = latDeg * M_PI / 180, lon = lonDeg * M_PI / 180;
  const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1 - e2) + h) * std::sin(lat)};
}

inline double Elevation(const Vec3& sat, const Vec3& rcv, double latDeg, double lonDeg) {
  const double lat = latDeg * M_PI / 180, lon = lonDeg * M_PI / 180;
  const double dx = sat.x - rcv.x, dy = sat.y - rcv.y, dz = sat.z - rcv.z;
  // Projects the line of sight on the local vertical; the arcsine of its share of the distance is
  // the elevation, negative below the horizon.
  const double up = std::cos(lat) * std::cos(lon) * dx + std::cos(lat) * std::sin(lon) * dy + std::sin(lat) * dz;
  return std::asin(up / std::sqrt(dx * dx + dy * dy + dz * dz)) * 180 / M_PI;
}

// The pseudorange a receiver with a perfect clock at rcv measures at GPS time t (no atmosphere).
inline double Pseudorange(const Kepler& k, const Vec3& rcv, double t) {
  // A rough first guess, about 67 ms of flight. Range and transmission time depend on each other,
  // so the loop refines them together.
  double p = 2.0e7;
  for (int i = 0; i < 8; ++i) {
    double dts = 0;
    SatellitePosition(k, t - p / kC, &dts);
    // t - p / kC is what the satellite's clock showed at transmission; taking off its offset gives
    // the GPS time at which the position is needed.
    const Vec3 s = SatellitePosition(k, t - p / kC - dts, nullptr);
    const double dx = s.x - rcv.x, dy = s.y - rcv.y, dz = s.z - rcv.z;
    // The added term accounts for the Earth turning while the signal travels, since the satellite
    // position is in the axes of the transmission time.
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz) + kOmegaE * (s.x * rcv.y - s.y * rcv.x) / kC;
    // A satellite clock that runs ahead shortens the measured range: 2.5e-5 s makes about 7.5 km.
    p = r - kC * dts;
  }
  return p;
}

// A GPS constellation of 6 planes; the satellites are those highest above the receiver at t0.
inline std::vector<Kepler> MakeGpsConstellation(int count, int week, double t0, const Vec3& rcv, double latDeg,
                                                double lonDeg) {
  std::vector<Kepler> all;
  for (int plane = 0; plane < 6; ++plane) {
    for (int slot = 0; slot < 6; ++slot) {
      Kepler k;
      k.prn = plane * 6 + slot + 1;
      // Six planes of six slots make 36 places, but GPS PRNs end at 32, so the last plane keeps
      // only slots 0 and 1.
      if (k.prn > 32) continue;
      k.week = week;
      // Rounded down to the 16 s step in which toe and toc are broadcast, so quantising does not
      // move them.
      k.toe = k.toc = std::floor(t0 / 16) * 16;
      k.sqrtA = 5153.7 + 0.3 * slot;
      k.e = 0.002 + 0.001 * plane;
      k.i0 = 55.0 * M_PI / 180;
      k.omega0 = plane * M_PI / 3 + 0.2 - M_PI;
      k.omega = 0.5 + 0.1 * slot;
      // The sum can pass pi, as in plane 4, slot 5 with about 3.49 rad. That is harmless for the
      // encoding: 32 bits in steps of 2^-31 semicircle span exactly one turn, so the mask in Field
      // wraps to the same angle.
      k.m0 = slot * M_PI / 3 + plane * 0.35 - M_PI;
      k.deltaN = 4.5e-9;
      k.omegaDot = -8.0e-9;
      k.idot = 2.0e-10;
      k.cuc = 1.2e-6;
      k.cus = 7.5e-6;
      k.crc = 250.5;
      k.crs = -20.25;
      k.cic = -5.0e-8;
      k.cis = 1.1e-7;
      k.af0 = 1.0e-5 * (plane - 2.5);
      k.af1 = 1.0e-12;
      // Differs per satellite, and with at most 72 it fits the eight bits of iode.
      k.iode = k.iodc = 40 + k.prn;
      QuantizeKepler(k);
      all.push_back(k);
    }
  }
  std::sort(all.begin(), all.end(), [&](const Kepler& a, const Kepler& b) {
    return Elevation(SatellitePosition(a, t0, nullptr), rcv, latDeg, lonDeg) >
           Elevation(SatellitePosition(b, t0, nullptr), rcv, latDeg, lonDeg);
  });
  // count must not exceed 32; a larger value would append default satellites with an empty orbit.
  all.resize(static_cast<std::size_t>(count));
  // Back to PRN order, so that logs list the satellites in ascending order whatever their
  // elevation.
  std::sort(all.begin(), all.end(), [](const Kepler& a, const Kepler& b) { return a.prn < b.prn; });
  return all;
}

// Positions are in kilometres, not metres as in the GPS part. Run QuantizeGlonass before encoding
// if the values are to be compared with decoded ones; its powers must agree with those in the
// encoders below.
struct GlonassEph {
  int slot = 1;
  int channel = 0;  // -7..13
  std::uint32_t tbIndex = 0;  // tb = index * 900 s
  std::uint32_t tk = 0;  // s of day, multiple of 30
  double x = 0, y = 0, z = 0;  // km
  double vx = 0, vy = 0, vz = 0;  // km/s
  double ax = 0, ay = 0, az = 0;  // km/s^2
  double gamma = 0, tau = 0;
  int en = 0;
  int bn = 0;
};

inline void QuantizeGlonass(GlonassEph& g) {
  g.x = Quantize(g.x, -11);
  g.y = Quantize(g.y, -11);
  g.z = Quantize(g.z, -11);
  g.vx = Quantize(g.vx, -20);
  g.vy = Quantize(g.vy, -20);
  g.vz = Quantize(g.vz, -20);
  g.ax = Quantize(g.ax, -30);
  g.ay = Quantize(g.ay, -30);
  g.az = Quantize(g.az, -30);
  g.gamma = Quantize(g.gamma, -40);
  g.tau = Quantize(g.tau, -30);
}

inline std::uint32_t SignMag(double value, int power, int bits, int* sign) {
  *sign = value < 0 ? 1 : 0;
  return static_cast<std::uint32_t>(std::llround(std::ldexp(std::fabs(value), -power))) & ((1u << bits) - 1u);
}

inline std::array<std::uint32_t, 3> EncodeGlonassAxis(double pos, double vel, double acc) {
  int ps, vs, as;
  const std::uint32_t p = SignMag(pos, -11, 26, &ps), v = SignMag(vel, -20, 23, &vs), a = SignMag(acc, -30, 4, &as);
  std::array<std::uint32_t, 3> w{};
  // The 23-bit velocity is split into 11 high bits here and 12 low bits in the next word. The bits
  // above the sign remain zero, so the caller can add the fields that differ between strings.
  w[0] = (static_cast<std::uint32_t>(vs) << 11) | (v >> 12);
  // From the top: 12 velocity bits, the acceleration sign and 4 bits, the position sign and its 14
  // high bits. The remaining 12 position bits go into the last word.
  w[1] = ((v & 0xFFF) << 20) | (static_cast<std::uint32_t>(as) << 19) | (a << 15) | (static_cast<std::uint32_t>(ps) << 14) |
         (p >> 12);
  w[2] = (p & 0xFFF) << 8;
  return w;
}

inline std::array<std::array<std::uint32_t, 3>, 4> EncodeGlonassStrings(const GlonassEph& g) {
  std::array<std::array<std::uint32_t, 3>, 4> s{};
  s[0] = EncodeGlonassAxis(g.x, g.vx, g.ax);
  // Hours, minutes and a half-minute flag, placed directly above the velocity sign. Only a
  // remainder of exactly 30 s sets the flag, hence the multiple of 30 asked for in the struct.
  s[0][0] |= ((g.tk / 3600) << 19) | (((g.tk % 3600) / 60) << 13) | ((g.tk % 60 == 30 ? 1u : 0u) << 12);
  // Five bits carry the channel, so negative numbers are stored plus 32: -7 becomes 25.
  s[0][2] |= static_cast<std::uint32_t>(g.channel < 0 ? g.channel + 32 : g.channel) << 20;
  s[1] = EncodeGlonassAxis(g.y, g.vy, g.ay);
  s[1][0] |= (static_cast<std::uint32_t>(g.bn) << 25) | (g.tbIndex << 17);
  s[2] = EncodeGlonassAxis(g.z, g.vz, g.az);
  int gs;
  const std::uint32_t gm = SignMag(g.gamma, -40, 10, &gs);
  s[2][0] |= (static_cast<std::uint32_t>(gs) << 26) | (gm << 16);
  int ts;
  const std::uint32_t tm = SignMag(g.tau, -30, 21, &ts);
  // The fifth bit of g.en ends this word, and its low four bits open the next one.
  s[3][0] = (static_cast<std::uint32_t>(ts) << 27) | (tm << 6) | (static_cast<std::uint32_t>(g.en >> 4) & 1u);
  s[3][1] = static_cast<std::uint32_t>(g.en & 0xF) << 28;
  s[3][2] = static_cast<std::uint32_t>(g.slot) << 10;
  return s;
}

// The phase offset that the compact layout carries as "no carrier phase".
inline constexpr double kNoPhase = -2048.0;

// One measured signal of a compact [MEAS1B].
struct Signal {
  int band = 0;  // 0 L1, 1 L2
  int code = 0;  // GPS L1: 0 C/A, 1 P; L2: 0 L2C, 1 P. GLONASS: 0 C/A, 1 P
  double range = 0;  // m
  double phaseOffset = 0;  // cycles added to range / wavelength, |x| < 2048; kNoPhase: none
  int cn0 = 45;  // dB-Hz, 0..63
  int slip = 0;  // 0..15
  bool rangeValid = true;
};
struct SatSignals {
  int id = 1;  // 1..37 GPS PRN, 38..61 GLONASS slot + 37, 120..138 SBAS
  // The first entry sets the coarse range for the whole satellite, so the order of the signals
  // matters.
  std::vector<Signal> bands;
};

// The range as the compact layout carries it (coarse 100 m steps and 1 cm).
inline double CompactRange(double range) {
  const double coarse = std::floor(range / 100.0);
  // For example, 20000012.347 has the coarse part 200000 and a rest of 12.347, which rounds to
  // 12.35. Tests can compare a decoded range with this result instead of the exact input.
  return coarse * 100.0 + std::round((range - coarse * 100.0) / 0.01) * 0.01;
}

inline void AppendMeasurements(FrameBuilder& f, const std::vector<SatSignals>& sats) {
  f.U8(static_cast<std::uint8_t>(sats.size()));
  for (const SatSignals& s : sats) {
    f.U8(static_cast<std::uint8_t>(s.id));
    const double base = s.bands.empty() ? 0 : s.bands[0].range;
    const auto coarse = static_cast<std::uint32_t>(std::floor(base / 100.0));
    // The signal count has four bits, so at most 15 signals, and the coarse range has 19 bits of
    // 100 m, enough for about 52,000 km.
    f.U32((static_cast<std::uint32_t>(s.bands.size()) << 28) | ((coarse & 0x7FFFF) << 9));
    for (const Signal& g : s.bands) {
      f.U16(static_cast<std::uint16_t>((g.band << 13) | (g.code << 10) | ((g.cn0 & 0x3F) << 4) | (g.slip & 0xF)));
      // Measured from the first signal's coarse range, in centimetres. Later signals must lie
      // within about 327 m of it to fit into 16 signed bits.
      const long fine = std::lround((g.range - coarse * 100.0) / 0.01);
      // 0x8000, the lowest signed 16-bit value, marks a missing range, so a real one must not
      // reach -32768.
      f.U16(g.rangeValid ? static_cast<std::uint16_t>(fine) : std::uint16_t{0x8000});
      // Twenty bits of two's complement in 1/256 cycle. kNoPhase gives -524288, which the mask
      // turns into 0x80000, the one value that offsets below 2048 in size do not reach.
      const auto phaseBits = static_cast<std::uint32_t>(std::lround(g.phaseOffset * 256.0)) & 0xFFFFFu;
      f.U32((phaseBits << 12) | 0x800u);  // Doppler not measured
    }
  }
}

inline std::string Meas1bFrame(int week, std::uint32_t towMs, const std::vector<SatSignals>& sats) {
  FrameBuilder f("[MEAS1B]");
  f.Version(1).Week(static_cast<std::uint16_t>(week)).TowMs(towMs);
  AppendMeasurements(f, sats);
  return f.BuildString();
}

inline std::string GpsEphemFrame(int week, std::uint32_t towMs, const Kepler& k) {
  FrameBuilder f("[EPHEM1B]");
  // The zero after the time selects GPS; GlonassEphemFrame writes 3 there, which announces a
  // different payload.
  f.Version(1).Week(static_cast<std::uint16_t>(week)).TowMs(towMs).U8(0).U8(static_cast<std::uint8_t>(k.prn));
  // Sends each 24-bit word as three bytes, high byte first, 72 bytes in all.
  for (std::uint32_t word : EncodeGpsWords(k))
    f.U8(static_cast<std::uint8_t>(word >> 16)).U8(static_cast<std::uint8_t>(word >> 8)).U8(static_cast<std::uint8_t>(word));
  return f.BuildString();
}

inline std::string GlonassEphemFrame(int week, std::uint32_t towMs, const GlonassEph& g) {
  FrameBuilder f("[EPHEM1B]");
  f.Version(1).Week(static_cast<std::uint16_t>(week)).TowMs(towMs).U8(3).U8(static_cast<std::uint8_t>(g.slot));
  for (const auto& s : EncodeGlonassStrings(g)) {
    for (std::uint32_t word : s) f.U32(word);
  }
  return f.BuildString();
}

inline std::string Pvt1bFrame(int week, std::uint32_t towMs, bool valid, double latDeg, double lonDeg, double h) {
  FrameBuilder f("[PVT1B]");
  f.Version(0).Week(static_cast<std::uint16_t>(week)).TowMs(towMs);
  // The two flags, two doubles and one float take 22 of the 91 bytes after the time; the rest
  // stays zero. Adding a field means raising the 22 by its size.
  f.U8(valid ? 1 : 0).U8(0).Double(latDeg).Double(lonDeg).Float(h).Zeros(91 - 22);
  return f.BuildString();
}

// A GLONASS almanac, every slot empty but for its frequency channel: the 588-byte form, or with
// tauC the 610-byte form whose time strings carry it.
inline std::string GlonassAlmanacFrame(int week, std::uint32_t towMs, const std::array<int, 25>& channels,
                                       const double* tauC = nullptr) {
  FrameBuilder f("[ALM1B]");
  f.Week(static_cast<std::uint16_t>(week)).TowMs(towMs).U8(3);
  if (tauC) {
    int sign;
    // Magnitude in units of 2^-31 s, 31 bits wide. Its upper 16 bits go under the sign in the
    // first word, and the lower 15 fill the top of the second.
    const std::uint32_t mag = static_cast<std::uint32_t>(std::llround(std::ldexp(std::fabs(*tauC), 31))) & 0x7FFFFFFFu;
    sign = *tauC < 0 ? 1 : 0;
    f.U32((static_cast<std::uint32_t>(sign) << 16) | (mag >> 15)).U32((mag & 0x7FFFu) << 17).U32(0);
    f.U32(0).U32(0).U32(0);
  } else {
    // Two bytes here against six 32-bit words above: the 22 bytes between the two forms.
    f.U16(0);
  }
  for (int slot = 1; slot <= 24; ++slot) {
    // channels is indexed by slot number, so element 0 is not used.
    const int h = channels[static_cast<std::size_t>(slot)];
    // String pair: first string's words, then the second's (three words each).
    f.U32((1u << 27) | (static_cast<std::uint32_t>(slot) << 20)).U32(0).U32(0);
    f.U32(0).U32(0).U32(static_cast<std::uint32_t>(h < 0 ? h + 32 : h) << 9);
  }
  return f.BuildString();
}

// A GPS almanac whose ionosphere and UTC page carries these values in their broadcast units:
// alpha 0..3 (2^-30, 2^-27, 2^-24, 2^-24 s...), beta 0..3 (2^11, 2^14, 2^16, 2^16 s...), A0 (2^-30
// s), A1 (2^-50 s/s), t_ot (4096 s), WN_t, delta t_LS; every satellite's page is empty.
struct GpsIonosphereUnits {
  std::array<int, 4> alpha{13, 2, -1, -2};
  std::array<int, 4> beta{57, 1, -4, 3};
  std::int32_t a0 = 1;
  std::int32_t a1 = 1;
  int tot = 144;
  // Only the low eight bits of the week are sent: 2300 gives 252.
  int wnt = kWeek % 256;
  int leapSeconds = 18;
};

inline std::string GpsAlmanacFrame(int week, std::uint32_t towMs, const GpsIonosphereUnits& ion = {}) {
  FrameBuilder f("[ALM1B]");
  f.Week(static_cast<std::uint16_t>(week)).TowMs(towMs);
  f.U8(0).U16(static_cast<std::uint16_t>(week)).U32(towMs).U16(static_cast<std::uint16_t>(week)).U32(61440).U8(1);
  auto word = [&f](std::uint32_t w) {
    f.U8(static_cast<std::uint8_t>(w >> 16)).U8(static_cast<std::uint8_t>(w >> 8)).U8(static_cast<std::uint8_t>(w));
  };
  // Keeps the low eight bits, so a negative value becomes two's complement, -1 being 0xFF.
  auto byte = [](int v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
  for (int i = 0; i < 33 * 8; ++i) word(0);  // 32 satellites, then the health page
  word((56u << 16) | (byte(ion.alpha[0]) << 8) | byte(ion.alpha[1]));
  word((byte(ion.alpha[2]) << 16) | (byte(ion.alpha[3]) << 8) | byte(ion.beta[0]));
  word((byte(ion.beta[1]) << 16) | (byte(ion.beta[2]) << 8) | byte(ion.beta[3]));
  word(static_cast<std::uint32_t>(ion.a1) & 0xFFFFFFu);
  // A0 has 32 bits: the upper 24 go here and the last eight open the next word. The shift is done
  // unsigned, so a negative value brings in no sign bits.
  word(static_cast<std::uint32_t>(ion.a0) >> 8);
  word(((static_cast<std::uint32_t>(ion.a0) & 0xFFu) << 16) | (byte(ion.tot) << 8) | byte(ion.wnt));
  word(byte(ion.leapSeconds) << 16);
  // The count after the next change equals the present one, so no leap second is announced.
  word(byte(ion.leapSeconds) << 16);
  for (int i = 0; i < 8; ++i) word(0);  // the configuration page
  return f.BuildString();
}

// Blocks of the earlier receiver generation's logs: 0x02 0x99 0x66, identifier, length, payload,
// XOR checksum.
inline std::string LegacyBlock(std::uint8_t id, const std::vector<std::uint8_t>& payload) {
  // The length counts the identifier, its own two bytes and the checksum besides the payload, so 3
  // payload bytes give 7.
  const auto length = static_cast<std::uint16_t>(payload.size() + 4);
  std::string b = {'\x02', '\x99', '\x66', static_cast<char>(id), static_cast<char>(length & 0xFF),
                   static_cast<char>(length >> 8)};
  // The checksum covers the identifier, the length and the payload, but not the three sync bytes.
  std::uint8_t x = id ^ static_cast<std::uint8_t>(length & 0xFF) ^ static_cast<std::uint8_t>(length >> 8);
  for (std::uint8_t v : payload) {
    b += static_cast<char>(v);
    x ^= v;
  }
  b += static_cast<char>(x);
  return b;
}

// Writes the lowest bytes first and drops anything above the requested count, so signed values
// must be cast to their own width beforehand.
inline void PutLittleEndian(std::vector<std::uint8_t>& p, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct LegacyDualEntry {
  int prn;
  bool l1p, l2;
  std::uint32_t codePhase;  // 1/16 L1 cycle
  int l1Fraction;  // 1/256 cycle
  int slip1;
  std::int16_t l1pOffset, l2pOffset;
  int l2Fraction;
  int slip2;
  // Stored without its base: the L1 strength is this plus 35 dB-Hz and the L2 strength plus 31, so
  // 6 means 41 and 37.
  int cn0Code;
};

// A dual-frequency measurement block; cut drops that many bytes from its end.
inline std::string LegacyMeasurementBlock(double t, const std::vector<LegacyDualEntry>& entries, std::size_t cut = 0,
                                          int week = kWeek) {
  std::vector<std::uint8_t> p;
  PutLittleEndian(p, static_cast<std::uint64_t>(week), 2);
  PutLittleEndian(p, static_cast<std::uint64_t>(std::llround(t * 1000)), 4);
  p.push_back(0);
  p.push_back(static_cast<std::uint8_t>(entries.size()));
  for (const LegacyDualEntry& e : entries) {
    // PRN 32 does not fit into five bits and is written as 0. The low bits of a flag byte must
    // therefore be read as 32 when they are zero.
    p.push_back(static_cast<std::uint8_t>(0x80 | (e.l1p ? 0x40 : 0) | (e.l2 ? 0x20 : 0) | (e.prn & 0x1F)));
    p.push_back(static_cast<std::uint8_t>(e.cn0Code << 4));
    PutLittleEndian(p, e.codePhase, 4);
    // Fraction and slip count share three bytes, the slip in the low four bits. A negative
    // fraction stays two's complement after the mask: -128, half a cycle back, with slip 0 gives
    // 0xFFF800. Slips above 15 would run into the fraction.
    PutLittleEndian(p, (static_cast<std::uint32_t>(e.l1Fraction) << 4 | static_cast<std::uint32_t>(e.slip1)) & 0xFFFFFF, 3);
    PutLittleEndian(p, static_cast<std::uint16_t>(e.l1pOffset), 2);
    PutLittleEndian(p, static_cast<std::uint16_t>(e.l2pOffset), 2);
    PutLittleEndian(p, (static_cast<std::uint32_t>(e.l2Fraction) << 4 | static_cast<std::uint32_t>(e.slip2)) & 0xFFFFFF, 3);
  }
  // Cutting comes before LegacyBlock, so length and checksum describe the shortened payload. An
  // entry takes 16 bytes, and cut must not exceed the payload size.
  p.resize(p.size() - cut);
  return LegacyBlock(0xB0, p);
}

inline std::string LegacyEphemerisBlock(const Kepler& k, std::uint32_t tx) {
  // Nine leading bytes and 24 words of three bytes make 81. The transmission time is stored low
  // byte first, the subframe words high byte first.
  std::vector<std::uint8_t> p(81, 0);
  p[0] = static_cast<std::uint8_t>(k.prn == 32 ? 0 : k.prn);
  for (int i = 0; i < 4; ++i) p[static_cast<std::size_t>(3 + i)] = static_cast<std::uint8_t>(tx >> (8 * i));
  const auto words = EncodeGpsWords(k);
  for (std::size_t i = 0; i < words.size(); ++i) {
    p[9 + 3 * i] = static_cast<std::uint8_t>(words[i] >> 16);
    p[10 + 3 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    p[11 + 3 * i] = static_cast<std::uint8_t>(words[i]);
  }
  return LegacyBlock(0x81, p);
}

inline std::string LegacyPositionBlock(double latRad, double lonRad, float h) {
  std::vector<std::uint8_t> p(28, 0);
  // Latitude and longitude are in radians here, unlike the degrees in Pvt1bFrame. memcpy keeps the
  // host's byte order, so this builder relies on a little-endian machine.
  std::memcpy(&p[8], &latRad, 8);
  std::memcpy(&p[16], &lonRad, 8);
  std::memcpy(&p[24], &h, 4);
  return LegacyBlock(0x85, p);
}

inline std::string LegacyIonosphereBlock() {
  std::vector<std::uint8_t> p(25, 0);
  p[6] = 0x0E;  // alpha0 = 14 * 2^-30
  p[8] = 0xFF;  // alpha2 = -2^-24
  p[10] = 0x50;  // beta0 = 80 * 2^11
  // Raw broadcast units, not seconds: A1 in 2^-50 s/s and A0 in 2^-30 s, as in GpsIonosphereUnits.
  const std::int32_t a1 = -3, a0 = 5;
  std::memcpy(&p[14], &a1, 4);
  std::memcpy(&p[18], &a0, 4);
  p[22] = 144;  // T = 589824
  p[23] = 252;  // W
  p[24] = 18;
  return LegacyBlock(0x83, p);
}

// PRN 32 is the default because the blocks store it as 0, so a test also covers the way back to
// 32.
inline Kepler LegacyKepler(int prn = 32) {
  Kepler k;
  k.prn = prn;
  k.week = kWeek;
  k.toe = k.toc = kT0;
  k.sqrtA = 5153.5;
  k.e = 0.004;
  k.i0 = 0.95;
  k.iode = k.iodc = 12;
  QuantizeKepler(k);
  return k;
}

// A log of one-second epochs of six GPS satellites (with their ephemerides) from week and t0:
// ranges that only count up, for runs whose length matters more than their positions.
inline std::string OneSecondGpsLog(int epochs, int week, double t0) {
  const Vec3 receiver = GeodeticToEcef(48.1, 11.6, 520.0);
  const auto gps = MakeGpsConstellation(6, week, t0, receiver, 48.1, 11.6);
  std::string log;
  // The ephemerides come before the first epoch and all bear the start time.
  for (const Kepler& k : gps) log += GpsEphemFrame(week, static_cast<std::uint32_t>(t0 * 1000), k);
  for (int i = 0; i < epochs; ++i) {
    std::vector<SatSignals> sats;
    for (const Kepler& k : gps) sats.push_back({k.prn, {{0, 0, 2.0e7 + 10.0 * i + k.prn, 0, 45, 0, true}}});
    // The week stays the same for all epochs, so t0 + epochs must not pass 604800.
    log += Meas1bFrame(week, static_cast<std::uint32_t>((t0 + i) * 1000), sats);
  }
  return log;
}

}  // namespace rinextest
