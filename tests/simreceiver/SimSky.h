#pragma once
// The sky of the simulated receiver: the receiver drives round a loop near Portland, Oregon, under
// GPS, GLONASS and SBAS satellites that fly their orbits (Keplerian, without perturbations). Every
// message it sends is made from this one picture, so what the views show agrees with itself: the
// satellites of the channel status are those measured and used in the solution, at the azimuth and
// elevation their orbits give, with ranges and Doppler that follow the receiver's motion, and the
// broadcast ephemerides and almanac describe those very orbits. The pseudoranges carry what a real
// signal picks up on its way (light time and the earth's rotation meanwhile, the satellite clock's
// relativistic offset, the troposphere, the ionosphere of the broadcast model), so a standard
// point-positioning program finds the receiver from a log's RINEX files.
//
// Everything is a function of GPS time, in whole milliseconds of a week.

#include <array>
#include <cstdint>
#include <vector>

// The systems, numbered as the channel status numbers them.
inline constexpr int SIM_SYSTEM_GPS = 0;
inline constexpr int SIM_SYSTEM_SBAS = 2;
inline constexpr int SIM_SYSTEM_GLONASS = 3;

// Orbital elements at the start of the GPS week, in the form of the broadcast ephemeris.
struct SSimOrbit {
  int nSystem = SIM_SYSTEM_GPS;
  int nPrn = 0;        // GPS PRN, GLONASS slot
  double dSqrtA = 0;   // square root of metres
  double dE = 0;
  double dI0 = 0;      // radians
  double dOmega0 = 0;  // longitude of the ascending node at the week's start, radians
  double dOmegaDot = 0;  // radians per second
  double dOmega = 0;   // argument of perigee, radians
  double dM0 = 0;      // mean anomaly at the week's start, radians
};

// One satellite above the receiver's horizon at one moment.
struct SSimSatellite {
  int nSystem = SIM_SYSTEM_GPS;
  int nPrn = 0;             // GPS or SBAS PRN, GLONASS slot
  int nGlonassChannel = 0;  // GLONASS frequency channel
  double dAzimuth = 0;      // degrees, 0 to 360
  double dElevation = 0;    // degrees
  double dRange = 0;        // metres, geometric, at the signal's transmission
  double dPseudorange = 0;  // metres, on L1: the range with the delays and the satellite clock
  double dRangeRate = 0;    // metres per second, of the pseudorange
  double dIonosphere = 0;   // metres of ionospheric delay on L1
  double dCn0 = 0;          // dB-Hz of the first signal
  double dL1Wavelength = 0;
  double dL2Wavelength = 0;  // 0 for a satellite with one signal
};

// Where the receiver is and how it moves.
struct SSimFix {
  double dLatitude = 0;   // degrees
  double dLongitude = 0;  // degrees
  double dHeight = 0;     // metres above the ellipsoid
  double dGeoidSeparation = 0;  // metres
  double dNorth = 0;  // metres per second
  double dEast = 0;
  double dUp = 0;
  // Dilutions of precision of the satellites used.
  double dNDop = 0;
  double dEDop = 0;
  double dVDop = 0;
};

// The broadcast ionosphere (subframe 4, page 18), as the message carries it: alpha0..3 in units of
// 2^-30, 2^-27, 2^-24, 2^-24 and beta0..3 in units of 2^11, 2^14, 2^16, 2^16.
inline constexpr std::array<int, 4> SIM_IONO_ALPHA = {12, 1, -1, -1};
inline constexpr std::array<int, 4> SIM_IONO_BETA = {44, 0, -3, 3};

class CSimSky {
 public:
  // The centre of the receiver's loop, the loop's radius and how long one round takes.
  static constexpr double CENTRE_LATITUDE = 45.5;
  static constexpr double CENTRE_LONGITUDE = -122.75;
  static constexpr double CENTRE_HEIGHT = 60.0;
  static constexpr double GEOID_SEPARATION = -20.0;
  static constexpr double LOOP_RADIUS = 150.0;
  static constexpr double LOOP_SECONDS = 120.0;
  // Satellites lower than this are not tracked.
  static constexpr double ELEVATION_MASK = 5.0;

  CSimSky();

  // The satellites above the mask at the time, GPS first (by PRN), then GLONASS (by slot), then
  // SBAS.
  std::vector<SSimSatellite> SatellitesAt(double dTowSeconds) const;
  // The receiver's position and velocity at the time, and the DOPs of the satellites given.
  SSimFix FixAt(double dTowSeconds, const std::vector<SSimSatellite>& satellites) const;

  const std::vector<SSimOrbit>& GpsOrbits() const { return m_gps; }
  // By slot: the orbit of slot n is element n - 1.
  const std::vector<SSimOrbit>& GlonassOrbits() const { return m_glonass; }

  // Where a satellite on its orbit is at the time, earth-fixed (metres), and how it moves in that
  // rotating frame (metres per second).
  static void EarthFixedState(const SSimOrbit& orbit, double dTowSeconds, std::array<double, 3>& position,
                              std::array<double, 3>& velocity);

  // The three subframes of a GPS satellite's broadcast ephemeris (words 3 to 10 of each, 24 bits
  // a word, without parity) with the reference time toe, for week.
  static std::array<std::uint32_t, 24> EphemerisWords(const SSimOrbit& orbit, int nWeek, int nToe);
  // A GPS satellite's almanac page (words 3 to 10) for the reference time toa.
  static std::array<std::uint32_t, 8> AlmanacWords(const SSimOrbit& orbit, int nToa);

 private:
  std::vector<SSimOrbit> m_gps;
  std::vector<SSimOrbit> m_glonass;
  std::vector<int> m_sbas;  // PRNs
};
