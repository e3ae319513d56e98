/*
 * Computes a repeatable sky for a receiver driving a circular loop: which satellites it sees,
 * their ranges and signal strengths, and the resulting fix. The constructor lays out the orbits;
 * SatellitesAt turns them into measurements at a time of week, and FixAt derives the dilution of
 * precision from that list. EphemerisWords and AlmanacWords pack the same orbits into broadcast
 * words, so a host that decodes them arrives at the positions the ranges were made from, within
 * the rounding of the fields. Orbital elements refer to time of week zero, and angles are radians
 * in the orbits but degrees in the results.
 */
#include "tests/simreceiver/SimSky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "messages/ConversionUtils.h"
#include "messages/GlonassFrequencyPlan.h"
#include "messages/KivoMEAS1B.h"

namespace sim_sky {

constexpr double kPi = std::numbers::pi;
constexpr double kMu = 3.986005e14;            // m^3/s^2, the value GPS broadcast orbits are computed with
constexpr double kEarthRate = 7.2921151467e-5;  // rad/s
constexpr double kGeostationaryRadius = 42164170.0;
constexpr double kSpeedOfLight = 299792458.0;
constexpr double kRelativityF = -4.442807633e-10;  // s per square-root metre

// The satellite clock's relativistic offset on an orbit, in seconds.
double RelativisticOffset(const SSimOrbit& orbit, double tow) {
  const double a = orbit.dSqrtA * orbit.dSqrtA;
  const double mean = orbit.dM0 + std::sqrt(kMu / (a * a * a)) * tow;
  // Solves Kepler's equation by repeated substitution. Each pass shrinks the error by about the
  // eccentricity, at most 0.008 for the orbits built here, so ten passes reach double precision.
  double eccentric = mean;
  for (int i = 0; i < 10; ++i) eccentric = mean + orbit.dE * std::sin(eccentric);
  // For the largest eccentricity, 0.008, and a root of 5153.6 the offset peaks near 1.8e-8 s,
  // about 5.5 m of range.
  return kRelativityF * orbit.dE * orbit.dSqrtA * std::sin(eccentric);
}

// The broadcast ionosphere model's L1 delay, in metres.
double IonosphereDelay(double latitude, double longitude, double azimuth, double elevation, double tow) {
  // The model works in semicircles (half turns), so angles in degrees are divided by 180 and
  // multiplied by this factor only for the trigonometric calls.
  const double semicircle = RADIANS_PER_DEGREE * 180.0;
  const double el = elevation / 180.0;
  const double psi = 0.0137 / (el + 0.11) - 0.022;
  // psi is the earth angle between the receiver and the point where the signal crosses the
  // ionosphere, about 0.061 semicircles at 10 degrees elevation. The clamp, near 75 degrees
  // latitude, keeps the cosine in the next division away from zero.
  const double phiI = std::clamp(latitude / 180.0 + psi * std::cos(azimuth * RADIANS_PER_DEGREE), -0.416, 0.416);
  const double lambdaI = longitude / 180.0 + psi * std::sin(azimuth * RADIANS_PER_DEGREE) / std::cos(phiI * semicircle);
  const double phiM = phiI + 0.064 * std::cos((lambdaI - 1.617) * semicircle);
  // Local time at the crossing point in seconds of the day. West longitudes can make the sum
  // negative and fmod keeps the sign, hence the added day and the second fmod.
  const double local = std::fmod(std::fmod(4.32e4 * lambdaI + tow, 86400.0) + 86400.0, 86400.0);
  const double slant = 1.0 + 16.0 * std::pow(0.53 - el, 3);
  double amplitude = 0, period = 0;
  // The coefficients are held as the integers of the broadcast message; these powers of two turn
  // them into seconds and seconds per power of a semicircle.
  const double alphaScale[4] = {std::ldexp(1.0, -30), std::ldexp(1.0, -27), std::ldexp(1.0, -24), std::ldexp(1.0, -24)};
  const double betaScale[4] = {std::ldexp(1.0, 11), std::ldexp(1.0, 14), std::ldexp(1.0, 16), std::ldexp(1.0, 16)};
  for (int n = 0; n < 4; ++n) {
    amplitude += SIM_IONO_ALPHA[static_cast<std::size_t>(n)] * alphaScale[n] * std::pow(phiM, n);
    period += SIM_IONO_BETA[static_cast<std::size_t>(n)] * betaScale[n] * std::pow(phiM, n);
  }
  // The model's lower limits: no negative delay, and a period of at least 20 hours, which also
  // keeps the division below away from zero.
  amplitude = std::max(amplitude, 0.0);
  period = std::max(period, 72000.0);
  const double x = 2 * kPi * (local - 50400.0) / period;
  // By day the delay follows a cosine, written as its series, that peaks at 50400 s, 14:00 local
  // time. Outside it a constant 5 ns remains, about 1.5 m before the slant factor.
  const double seconds = std::fabs(x) < 1.57 ? slant * (5e-9 + amplitude * (1 - x * x / 2 + x * x * x * x / 24)) : slant * 5e-9;
  return seconds * kSpeedOfLight;
}

// The troposphere's delay (the Saastamoinen model, standard atmosphere, 70 % humidity), in metres.
double TroposphereDelay(double latitude, double height, double elevation) {
  // Height is in metres, and the base of the power must stay positive, which holds up to about 44
  // km.
  const double pressure = 1013.25 * std::pow(1 - 2.2557e-5 * height, 5.2568);
  const double temperature = 15.0 - 6.5e-3 * height + 273.16;
  const double vapour = 6.108 * 0.7 * std::exp((17.15 * temperature - 4684.0) / (temperature - 38.45));
  const double zenith = kPi / 2 - elevation * RADIANS_PER_DEGREE;
  // At sea level the dry part is about 2.3 m overhead and twice that at 30 degrees elevation. Both
  // parts divide by the cosine of the zenith angle and grow without limit towards the horizon, so
  // callers need an elevation well above zero.
  const double dry = 0.0022768 * pressure / (1 - 0.00266 * std::cos(2 * latitude * RADIANS_PER_DEGREE) - 0.00028 * height / 1e3) /
                     std::cos(zenith);
  const double wet = 0.002277 * (1255.0 / temperature + 0.05) * vapour / std::cos(zenith);
  return dry + wet;
}

struct Vector3 {
  double x = 0, y = 0, z = 0;
};

double NormalisedAngle(double radians) {
  // The result lies from -pi up to but not including pi: 3pi/2 gives one turn and becomes -pi/2.
  // The signed semicircle fields of the broadcast words rely on this range.
  const double turns = std::floor((radians + kPi) / (2 * kPi));
  return radians - turns * 2 * kPi;
}

// Earth-fixed position of a satellite on its orbit at tow seconds of the week.
Vector3 OrbitPosition(const SSimOrbit& orbit, double tow) {
  const double a = orbit.dSqrtA * orbit.dSqrtA;
  const double n = std::sqrt(kMu / (a * a * a));
  const double mean = orbit.dM0 + n * tow;
  double eccentric = mean;
  for (int i = 0; i < 10; ++i) eccentric = mean + orbit.dE * std::sin(eccentric);
  // atan2 keeps the quadrant, which an arc cosine would lose for half of the orbit.
  const double trueAnomaly =
      std::atan2(std::sqrt(1 - orbit.dE * orbit.dE) * std::sin(eccentric), std::cos(eccentric) - orbit.dE);
  const double latitudeArg = trueAnomaly + orbit.dOmega;
  const double radius = a * (1 - orbit.dE * std::cos(eccentric));
  const double xp = radius * std::cos(latitudeArg);
  const double yp = radius * std::sin(latitudeArg);
  // Subtracting the earth's rotation makes the result earth-fixed. At tow 0 the node's longitude
  // is dOmega0 itself, and EphemerisWords and AlmanacWords depend on that convention.
  const double node = orbit.dOmega0 + (orbit.dOmegaDot - kEarthRate) * tow;
  return {xp * std::cos(node) - yp * std::cos(orbit.dI0) * std::sin(node),
          xp * std::sin(node) + yp * std::cos(orbit.dI0) * std::cos(node), yp * std::sin(orbit.dI0)};
}

Vector3 GeostationaryPosition(int prn) {
  // The SBAS satellites over North America, by PRN.
  const double longitude = (prn == 133 ? -129.5 : prn == 135 ? -125.0 : -107.3) * RADIANS_PER_DEGREE;
  // On the equator and fixed to the earth, so no time is needed.
  return {kGeostationaryRadius * std::cos(longitude), kGeostationaryRadius * std::sin(longitude), 0};
}

// North, east and up offsets of the receiver from the loop's centre, and its velocity.
void LoopOffset(double tow, double& north, double& east, double& vNorth, double& vEast) {
  const double rate = 2 * kPi / CSimSky::LOOP_SECONDS;
  // At angle zero the receiver is due north of the centre and moving east, so it drives clockwise.
  // The velocities are the exact derivatives of the offsets, in metres per second.
  const double angle = rate * std::fmod(tow, CSimSky::LOOP_SECONDS);
  north = CSimSky::LOOP_RADIUS * std::cos(angle);
  east = CSimSky::LOOP_RADIUS * std::sin(angle);
  vNorth = -CSimSky::LOOP_RADIUS * rate * std::sin(angle);
  vEast = CSimSky::LOOP_RADIUS * rate * std::cos(angle);
}

void LoopPosition(double tow, double& latitude, double& longitude) {
  double north, east, vNorth, vEast;
  LoopOffset(tow, north, east, vNorth, vEast);
  // Treats the loop as flat and the earth as a sphere, which suits a loop that is small beside the
  // earth. Longitude is stretched by the cosine of the centre's latitude, not the current one.
  latitude = CSimSky::CENTRE_LATITUDE + north / WGS84_SEMI_MAJOR_AXIS * DEGREES_PER_RADIAN;
  longitude = CSimSky::CENTRE_LONGITUDE +
              east / (WGS84_SEMI_MAJOR_AXIS * std::cos(CSimSky::CENTRE_LATITUDE * RADIANS_PER_DEGREE)) * DEGREES_PER_RADIAN;
}

Vector3 ReceiverPosition(double tow) {
  double latitude, longitude;
  LoopPosition(tow, latitude, longitude);
  EcefVector ecef;
  CTVXConversionUtils().GeodeticToEcef(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE,
                                       CSimSky::CENTRE_HEIGHT, ecef);
  return {ecef.x, ecef.y, ecef.z};
}

double Distance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The inverse of a symmetric 4 x 4 matrix by Gauss-Jordan elimination; false when it is singular.
bool Invert4(std::array<std::array<double, 4>, 4>& m) {
  // The left half starts as the matrix and the right half as the identity; once the left is
  // reduced to the identity, the right holds the inverse.
  std::array<std::array<double, 8>, 4> w{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) w[r][c] = m[r][c];
    w[r][4 + r] = 1;
  }
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining entry of the column as pivot limits rounding errors. A tiny
    // pivot means a singular matrix, and m is then still unchanged.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    }
    if (std::fabs(w[pivot][c]) < 1e-12) return false;
    std::swap(w[c], w[pivot]);
    const double scale = w[c][c];
    for (double& v : w[c]) v /= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = w[r][c];
      for (int k = 0; k < 8; ++k) w[r][k] -= f * w[c][k];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = w[r][4 + c];
  }
  return true;
}

// Writes value into bits hi..lo of a 24-bit word.
void PutBits(std::uint32_t& word, int hi, int lo, std::int64_t value) {
  // The mask cuts a negative value to its two's complement bits, as the signed fields need. Bits
  // are only OR-ed in, so the target field must still be zero and be written once.
  const std::uint32_t mask = (1u << (hi - lo + 1)) - 1;
  word |= (static_cast<std::uint32_t>(value) & mask) << lo;
}

// Counts value in units of two to the power2: an eccentricity of 0.002 with -33 becomes 17179869.
std::int64_t Scaled(double value, int power2) { return std::llround(std::ldexp(value, -power2)); }

}  // namespace sim_sky


CSimSky::CSimSky() {
  // GPS: six planes of four, 55 degrees inclined, 12-hour orbits.
  for (int plane = 0; plane < 6; ++plane) {
    for (int slot = 0; slot < 4; ++slot) {
      SSimOrbit orbit;
      // PRNs run from 1 to 24 across the planes. The small differences by plane and slot keep the
      // orbits from being alike: eccentricities run from 0.002 to 0.008 and inclinations from 54.4
      // to 55.6 degrees.
      orbit.nPrn = plane * 4 + slot + 1;
      orbit.dSqrtA = 5153.6 + 0.3 * slot;
      orbit.dE = 0.002 + 0.0015 * ((plane + slot) % 5);
      orbit.dI0 = (55.0 + 0.4 * (slot - 1.5)) * RADIANS_PER_DEGREE;
      // Angles are brought into range here because the word builders pack dOmega as it stands.
      orbit.dOmega0 = sim_sky::NormalisedAngle((plane * 60.0 + 17.0) * RADIANS_PER_DEGREE);
      orbit.dOmegaDot = -8.0e-9;
      orbit.dOmega = sim_sky::NormalisedAngle((20.0 + 47.0 * slot + 11.0 * plane) * RADIANS_PER_DEGREE);
      orbit.dM0 = sim_sky::NormalisedAngle((slot * 90.0 + plane * 33.0) * RADIANS_PER_DEGREE);
      m_gps.push_back(orbit);
    }
  }
  // GLONASS: three planes of eight, 64.8 degrees inclined.
  for (int plane = 0; plane < 3; ++plane) {
    for (int slot = 0; slot < 8; ++slot) {
      SSimOrbit orbit;
      orbit.nSystem = SIM_SYSTEM_GLONASS;
      // Slot numbers also run from 1 to 24, and SatellitesAt uses them to look up the frequency
      // channel.
      orbit.nPrn = plane * 8 + slot + 1;
      orbit.dSqrtA = std::sqrt(25510000.0);
      orbit.dE = 0.001;
      orbit.dI0 = 64.8 * RADIANS_PER_DEGREE;
      orbit.dOmega0 = sim_sky::NormalisedAngle((plane * 120.0 + 40.0) * RADIANS_PER_DEGREE);
      orbit.dOmega = 0;
      orbit.dM0 = sim_sky::NormalisedAngle((slot * 45.0 + plane * 15.0) * RADIANS_PER_DEGREE);
      m_glonass.push_back(orbit);
    }
  }
  m_sbas = {133, 138};
}

std::vector<SSimSatellite> CSimSky::SatellitesAt(double tow) const {
  double latitude, longitude;
  sim_sky::LoopPosition(tow, latitude, longitude);
  double neu[9];
  CTVXConversionUtils utils;
  // The rotation belongs to the receiver's place at tow and serves all satellites of this call.
  utils.GetEcefToNeuMatrix(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE, neu);

  std::vector<SSimSatellite> satellites;
  // positionAt: earth-fixed position at a time of week; clockAt: the satellite clock's offset (s).
  const auto consider = [&](int system, int prn, const auto& positionAt, const auto& clockAt) {
    // The signal received at t left the satellite a light time earlier, while the earth turned.
    const auto transmitted = [&](double t, double& range) {
      const sim_sky::Vector3 here = sim_sky::ReceiverPosition(t);
      // A first guess of the light time in seconds. A satellite moves only a few kilometres per
      // second, so each pass cuts the error by a factor of about 100000, and three passes also
      // suit the longer geostationary path.
      double travel = 0.075;
      sim_sky::Vector3 at;
      for (int i = 0; i < 3; ++i) {
        const sim_sky::Vector3 sent = positionAt(t - travel);
        const double turn = sim_sky::kEarthRate * travel;
        // Turns the position from the earth-fixed frame of transmission into that of reception.
        // Over 0.075 s the earth turns 5.5e-6 rad, which shifts a GPS satellite by up to about 145
        // m.
        at = {sent.x * std::cos(turn) + sent.y * std::sin(turn), -sent.x * std::sin(turn) + sent.y * std::cos(turn), sent.z};
        range = sim_sky::Distance(at, here);
        travel = range / sim_sky::kSpeedOfLight;
      }
      return at;
    };
    double range = 0;
    const sim_sky::Vector3 at = transmitted(tow, range);
    const sim_sky::Vector3 here = sim_sky::ReceiverPosition(tow);
    const EcefVector los{at.x - here.x, at.y - here.y, at.z - here.z};
    double local[3];
    utils.MultiplyMatrixVector(neu, los, local);
    const double elevation = std::asin(local[2] / range) * DEGREES_PER_RADIAN;
    // Leaves the lambda only, so the satellite is dropped and the loops go on. The mask also keeps
    // the troposphere model away from the horizon.
    if (elevation < ELEVATION_MASK) return;
    SSimSatellite s;
    s.nSystem = system;
    s.nPrn = prn;
    // local holds north, east and up in that order; atan2 of east over north gives a bearing
    // clockwise from north, lifted to 0 to 360 below.
    s.dAzimuth = std::atan2(local[1], local[0]) * DEGREES_PER_RADIAN;
    if (s.dAzimuth < 0) s.dAzimuth += 360;
    s.dElevation = elevation;
    s.dRange = range;
    const double lift = std::sin(elevation * RADIANS_PER_DEGREE);
    double l1Frequency = 1575.42e6;
    switch (system) {
      case SIM_SYSTEM_GPS:
        // Signal strength rises with the sine of the elevation: 40.5 at 30 degrees and 50
        // overhead.
        s.dCn0 = 31 + 19 * lift;
        s.dL1Wavelength = GPS_L1_WAVELENGTH;
        s.dL2Wavelength = GPS_L2_WAVELENGTH;
        break;
      case SIM_SYSTEM_GLONASS: {
        s.nGlonassChannel = GlonassFrequencyPlan::GetInitialChannel(prn);
        s.dCn0 = 30 + 17 * lift;
        // GLONASS satellites send on separate frequencies. Adding 7 turns the channel range -7 to
        // +6 into 0 to 13 for the lookup.
        s.dL1Wavelength = GlonassFrequencyPlan::GetChannelL1Wavelength(s.nGlonassChannel + 7);
        s.dL2Wavelength = GlonassFrequencyPlan::GetChannelL2Wavelength(s.nGlonassChannel + 7);
        l1Frequency = sim_sky::kSpeedOfLight / s.dL1Wavelength;
        break;
      }
      default:
        // SBAS satellites get no L2 wavelength here, so the field stays as SSimSatellite
        // initialises it.
        s.dCn0 = 38 + 6 * lift;
        s.dL1Wavelength = GPS_L1_WAVELENGTH;
        break;
    }
    // The delays change slowly; the range rate is the geometry's and the clock's.
    const double ionosphereScale = (1575.42e6 / l1Frequency) * (1575.42e6 / l1Frequency);
    // The model gives the delay at GPS L1, and the ionosphere's effect falls with the square of
    // the frequency: at 1602 MHz the scale is about 0.967.
    s.dIonosphere = ionosphereScale * sim_sky::IonosphereDelay(latitude, longitude, s.dAzimuth, elevation, tow);
    const double delays = s.dIonosphere + sim_sky::TroposphereDelay(latitude, CENTRE_HEIGHT, elevation);
    const auto pseudorange = [&](double t) {
      double r = 0;
      transmitted(t, r);
      // A satellite clock that runs ahead shortens the pseudorange. Its offset is taken at the
      // time of transmission, and the receiver's own clock is treated as exact.
      return r - sim_sky::kSpeedOfLight * clockAt(t - r / sim_sky::kSpeedOfLight);
    };
    s.dPseudorange = pseudorange(tow) + delays;
    // The two times are one second apart, so the difference is already in metres per second. It
    // includes the receiver's motion, since the position is computed anew for each time.
    s.dRangeRate = pseudorange(tow + 0.5) - pseudorange(tow - 0.5);
    satellites.push_back(s);
  };
  // Only the GPS satellites get a clock offset; the GLONASS and SBAS calls pass zero.
  for (const SSimOrbit& orbit : m_gps) {
    consider(SIM_SYSTEM_GPS, orbit.nPrn, [&orbit](double t) { return sim_sky::OrbitPosition(orbit, t); },
             [&orbit](double t) { return sim_sky::RelativisticOffset(orbit, t); });
  }
  for (const SSimOrbit& orbit : m_glonass) {
    consider(SIM_SYSTEM_GLONASS, orbit.nPrn, [&orbit](double t) { return sim_sky::OrbitPosition(orbit, t); },
             [](double) { return 0.0; });
  }
  for (const int prn : m_sbas) {
    consider(SIM_SYSTEM_SBAS, prn, [prn](double) { return sim_sky::GeostationaryPosition(prn); }, [](double) { return 0.0; });
  }
  return satellites;
}

SSimFix CSimSky::FixAt(double tow, const std::vector<SSimSatellite>& satellites) const {
  SSimFix fix;
  sim_sky::LoopPosition(tow, fix.dLatitude, fix.dLongitude);
  double north, east;
  // The last two arguments are LoopOffset's velocities, so dNorth and dEast hold metres per
  // second, while the offsets in north and east are dropped.
  sim_sky::LoopOffset(tow, north, east, fix.dNorth, fix.dEast);
  fix.dHeight = CENTRE_HEIGHT;
  fix.dGeoidSeparation = GEOID_SEPARATION;
  // Geometry of the satellites used: rows of direction cosines and the clock.
  std::array<std::array<double, 4>, 4> normal{};
  for (const SSimSatellite& s : satellites) {
    const double el = s.dElevation * RADIANS_PER_DEGREE;
    const double az = s.dAzimuth * RADIANS_PER_DEGREE;
    // Each row points from the satellite to the receiver in north, east and up, with 1 for the
    // receiver clock. The sums build the normal matrix, whose inverse has the squared dilutions on
    // its diagonal.
    const double row[4] = {-std::cos(el) * std::cos(az), -std::cos(el) * std::sin(az), -std::sin(el), 1};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) normal[r][c] += row[r] * row[c];
    }
  }
  // Three coordinates and the clock need four satellites. With fewer, or with a singular geometry,
  // the dilutions keep the values SSimFix starts with.
  if (satellites.size() >= 4 && sim_sky::Invert4(normal)) {
    fix.dNDop = std::sqrt(normal[0][0]);
    fix.dEDop = std::sqrt(normal[1][1]);
    fix.dVDop = std::sqrt(normal[2][2]);
  }
  return fix;
}

void CSimSky::EarthFixedState(const SSimOrbit& orbit, double tow, std::array<double, 3>& position,
                              std::array<double, 3>& velocity) {
  const sim_sky::Vector3 at = sim_sky::OrbitPosition(orbit, tow);
  const sim_sky::Vector3 before = sim_sky::OrbitPosition(orbit, tow - 0.5);
  const sim_sky::Vector3 after = sim_sky::OrbitPosition(orbit, tow + 0.5);
  position = {at.x, at.y, at.z};
  // A central difference over one second, so no division is needed to get metres per second.
  velocity = {after.x - before.x, after.y - before.y, after.z - before.z};
}

std::array<std::uint32_t, 24> CSimSky::EphemerisWords(const SSimOrbit& orbit, int week, int toe) {
  const double a = orbit.dSqrtA * orbit.dSqrtA;
  const double n = std::sqrt(sim_sky::kMu / (a * a * a));
  // The elements at toe, in semicircles where the message has them.
  const double m0 = sim_sky::NormalisedAngle(orbit.dM0 + n * toe) / sim_sky::kPi;
  // Only the node's own drift is carried to toe. A user of the message subtracts the earth's
  // rotation since the start of the week, which gives the same node as OrbitPosition.
  const double omega0 = sim_sky::NormalisedAngle(orbit.dOmega0 + orbit.dOmegaDot * toe) / sim_sky::kPi;
  // Changes every two hours: a toe of 345600 gives 48, and the week's last value is below 84, so
  // it fits the field. The same number goes into all three subframes because a receiver matches
  // them by it.
  const int iod = (toe / 7200) & 0xFF;
  std::array<std::uint32_t, 24> w{};
  // Words 3 to 10 of each subframe are stored one after another: subframe 1 word 3 is index 0 and
  // subframe 3 word 10 is index 23.
  const auto word = [&w](int subframe, int n) -> std::uint32_t& { return w[static_cast<std::size_t>((subframe - 1) * 8 + n - 3)]; };
  const auto split32 = [&word](int subframe, int n, std::int64_t value) {
    // A 32-bit value takes the low byte of one word and the whole of the next. The upper bits of
    // the first word stay free for other fields, zero here as OrbitPosition has no correction
    // terms.
    sim_sky::PutBits(word(subframe, n), 7, 0, value >> 24);
    sim_sky::PutBits(word(subframe, n + 1), 23, 0, value);
  };
  // Subframe 1: week, L2 codes (P), accuracy index 0, healthy, IODC; toc = toe; no clock terms.
  sim_sky::PutBits(word(1, 3), 23, 14, week % 1024);
  sim_sky::PutBits(word(1, 3), 13, 12, 1);
  sim_sky::PutBits(word(1, 8), 23, 16, iod);
  // Counts units of 16 s, so toe should be a multiple of 16; otherwise the elements above belong
  // to a slightly different time than the one sent.
  sim_sky::PutBits(word(1, 8), 15, 0, toe / 16);
  // Subframe 2.
  sim_sky::PutBits(word(2, 3), 23, 16, iod);
  split32(2, 4, sim_sky::Scaled(m0, -31));
  split32(2, 6, sim_sky::Scaled(orbit.dE, -33));
  // Unsigned in the message: 5153.6 becomes 2701970637, beyond a signed 32-bit integer, which is
  // why the scaled values are 64-bit.
  split32(2, 8, sim_sky::Scaled(orbit.dSqrtA, -19));
  sim_sky::PutBits(word(2, 10), 23, 8, toe / 16);
  // Subframe 3.
  split32(3, 3, sim_sky::Scaled(omega0, -31));
  split32(3, 5, sim_sky::Scaled(orbit.dI0 / sim_sky::kPi, -31));
  split32(3, 7, sim_sky::Scaled(orbit.dOmega / sim_sky::kPi, -31));
  sim_sky::PutBits(word(3, 9), 23, 0, sim_sky::Scaled(orbit.dOmegaDot / sim_sky::kPi, -43));
  sim_sky::PutBits(word(3, 10), 23, 16, iod);
  return w;
}

std::array<std::uint32_t, 8> CSimSky::AlmanacWords(const SSimOrbit& orbit, int toa) {
  const double a = orbit.dSqrtA * orbit.dSqrtA;
  const double n = std::sqrt(sim_sky::kMu / (a * a * a));
  std::array<std::uint32_t, 8> w{};
  sim_sky::PutBits(w[0], 23, 22, 1);  // data ID
  sim_sky::PutBits(w[0], 21, 16, orbit.nPrn);
  sim_sky::PutBits(w[0], 15, 0, sim_sky::Scaled(orbit.dE, -21));
  // Counts units of 4096 s, so toa should be a multiple of 4096 to match the elements computed for
  // it below.
  sim_sky::PutBits(w[1], 23, 16, toa / 4096);
  // Inclination is sent as the difference from 0.3 semicircles, 54 degrees: 54.4 degrees gives
  // 1165.
  sim_sky::PutBits(w[1], 15, 0, sim_sky::Scaled(orbit.dI0 / sim_sky::kPi - 0.3, -19));
  sim_sky::PutBits(w[2], 23, 8, sim_sky::Scaled(orbit.dOmegaDot / sim_sky::kPi, -38));
  sim_sky::PutBits(w[3], 23, 0, sim_sky::Scaled(orbit.dSqrtA, -11));
  sim_sky::PutBits(w[4], 23, 0, sim_sky::Scaled(sim_sky::NormalisedAngle(orbit.dOmega0 + orbit.dOmegaDot * toa) / sim_sky::kPi, -23));
  sim_sky::PutBits(w[5], 23, 0, sim_sky::Scaled(orbit.dOmega / sim_sky::kPi, -23));
  // The mean anomaly is carried forward to toa and wrapped, since without wrapping the many
  // radians gathered over the week would overflow the signed field. The last word stays zero,
  // which means no clock correction.
  sim_sky::PutBits(w[6], 23, 0, sim_sky::Scaled(sim_sky::NormalisedAngle(orbit.dM0 + n * toa) / sim_sky::kPi, -23));
  return w;
}
