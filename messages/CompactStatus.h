#pragma once
// Shared pieces of the compact layouts of the navigation and RTK status messages.

#include <cstdint>

#include "messages/KivoMessageBase.h"

namespace compactstatus {

// The satellite byte of a compact status block: bits 7-5 the satellite type (0 GPS, 1 the further
// system, 2 SBAS, 3 GLONASS), bits 4-0 the number; type 3 numbers carry an offset of 120.
struct SatId {
  std::uint8_t prn;
  std::uint8_t satType;
};

constexpr SatId DecodeSatId(std::uint8_t b) {
  const auto satType = static_cast<std::uint8_t>(b >> 5);
  auto prn = static_cast<std::uint8_t>(b & 31);
  if (satType == 3) prn = static_cast<std::uint8_t>(prn + 120);
  return {prn, satType};
}

// A compact latitude or longitude: 1/2048 arcsecond plus a 4-bit fraction in 1/32768 arcsecond,
// in degrees.
constexpr double AngleToDegrees(std::int32_t value, std::uint8_t fractionNibble) {
  return (value / 2048.0 + fractionNibble / 32768.0) / 3600.0;
}

// The head of a navigation status block: in the compact layout the satellite byte, the status,
// the azimuth in 2-degree steps and the elevation in a byte each; in the full layout the number,
// the status, and azimuth and elevation in two bytes each (no satellite type).
inline void ReadSatBlockHead(CKivoCursor& body, bool bCompact, std::uint8_t& prn, std::uint8_t& satType,
                             std::uint32_t& status, std::uint16_t& azimuth, std::uint16_t& elevation) {
  if (bCompact) {
    const SatId id = DecodeSatId(body.ReadU8());
    prn = id.prn;
    satType = id.satType;
    status = body.ReadU32();
    azimuth = static_cast<std::uint16_t>(body.ReadU8() * 2);
    elevation = body.ReadU8();
  } else {
    prn = body.ReadU8();
    status = body.ReadU32();
    azimuth = body.ReadU16();
    elevation = body.ReadU16();
  }
}

}  // namespace compactstatus
