#pragma once
// The simulated receiver's own output, made from its sky (SimSky.h) at one GPS time: the binary
// messages as their bracketed frames and the NMEA sentences with their checksums and CR LF.
//
// (The correction service's CVSTATUS1B and CVSATLIST1B come from the Corvanta part, ECHODGPSB from
// the whole receiver, SimWholeReceiver.h.)
//
//   PVT1B          compact layout with the Doppler byte: the receiver on its loop, the satellites
//                  used by system, DOPs of their geometry, a Corvanta dual-frequency solution
//   CHNLSTATUS1B   full layout: each satellite in view with its channels (GPS L1 C/A and L2 P(Y)
//                  semi-codeless, the signals of the almanac's blocks II to IIR; GLONASS G1C and
//                  G2C; SBAS L1 C/A), all locked
//   MEAS1B         compact layout: pseudorange, carrier phase and Doppler of every channel, the
//                  channel status's signals
//   EPHEM1B        one frame per GPS and GLONASS satellite in view, its orbit's broadcast
//                  ephemeris (GLONASS: its state at the nearest quarter hour of Moscow time)
//   ALM1B          the GPS almanac of the whole constellation, with its ionosphere, UTC, health
//                  and configuration pages
//   NAVCONFIG1B    the navigation configuration
//   NMEA           GGA, GLL, GSA, GST, GSV, RMC, VTG and ZDA (output names "NMEAGGA" ...); GSA and
//                  GSV for GLONASS ("$GL...") before those for GPS ("$GP...")

#include <cstdint>
#include <string>

#include "tests/simreceiver/SimSky.h"

class CSimSkyMessages {
 public:
  explicit CSimSkyMessages(const CSimSky& sky) : m_sky(sky) {}

  // The frame (or frames, for EPHEM1B) of a binary message at the time; empty for a name it does
  // not make.
  std::string Binary(const std::string& name, std::uint16_t nWeek, std::uint32_t nTowMs) const;
  // The sentences of an NMEA output ("NMEAGGA"); empty for an output it does not make.
  std::string Nmea(const std::string& output, std::uint16_t nWeek, std::uint32_t nTowMs) const;

  // An NMEA sentence from its body (between "$" and "*"): "$", body, "*", checksum, CR LF.
  static std::string Sentence(const std::string& body);

  // The solution's mode byte: the navigation mode in the high nibble, the correction source in
  // the low one.
  static constexpr std::uint8_t MODE_CORVANTA_DUAL = 0x28;  // "Corvanta Dual", GNSS corrections
  static constexpr std::uint8_t MODE_DGPS_WAAS = 0x10;
  static constexpr std::uint8_t MODE_NON_DIFFERENTIAL = 0x00;
  // The geoid model the solution's heights are reported against: flags of its status byte.
  static constexpr std::uint8_t GEOID_NONE = 0x00;     // "/ No Geoid Model"
  static constexpr std::uint8_t GEOID_GEOID99 = 0x40;  // a user-defined height map
  static constexpr std::uint8_t GEOID_GGM02 = 0x80;    // the built-in table

  // The PVT1B frame at the time, in the mode given (Binary's is the correction service's), naming
  // the geoid model given.
  std::string Pvt(std::uint16_t nWeek, std::uint32_t nTowMs, std::uint8_t nMode, std::uint8_t nGeoid = GEOID_NONE) const;
  // The same frame from a receiver that has lost its fix: the valid bit of its navigation status
  // clear, the rest (its last motion too) as it was.
  std::string PvtWithoutFix(std::uint16_t nWeek, std::uint32_t nTowMs, std::uint8_t nMode) const;

 private:
  std::string Solution(std::uint16_t nWeek, std::uint32_t nTowMs, std::uint8_t nMode, std::uint8_t nNavStatus) const;
  std::string ChannelStatus(std::uint16_t nWeek, std::uint32_t nTowMs) const;
  std::string Measurements(std::uint16_t nWeek, std::uint32_t nTowMs) const;
  std::string Ephemerides(std::uint16_t nWeek, std::uint32_t nTowMs) const;
  std::string Almanac(std::uint16_t nWeek, std::uint32_t nTowMs) const;

  const CSimSky& m_sky;
};
