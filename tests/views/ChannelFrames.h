#pragma once
// Frames of the tracking and measurement messages for the list views' tests: a full-layout
// "[CHNLSTATUS1B]" from satellites and channels, a "[MEAS2B]" and a compact "[MEAS1B]" from
// measurements; an NMEA sentence with its checksum.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/FrameBuilder.h"

struct ChnlChannel {
  std::uint8_t number = 1;
  std::uint8_t code = 3;  // bit 7: P1 valid
  std::uint8_t state = 24;
  std::uint8_t cn0 = 180;  // quarters of a dB-Hz
  std::int8_t costas = 95;
  std::uint8_t timeout = 10;
  std::uint8_t allocation = 1;
  std::uint8_t multipath = 2;
};

struct ChnlSatellite {
  std::uint8_t prn = 1;
  std::uint8_t type = 0;  // 0 GPS, 1 a further system, 2 SBAS, 3 GLONASS
  std::uint16_t azimuth = 0;
  std::uint8_t elevation = 0;
  std::vector<ChnlChannel> channels;
};

FrameBuilder ChnlStatusFrameOf(const std::vector<ChnlSatellite>& satellites, std::uint32_t towMs = 1000);

// One measurement of a "[MEAS2B]": pseudorange in centimetres, carrier phase in 1/256 cycle
// beyond the pseudorange's own count, Doppler in mHz, C/No in quarters of a dB-Hz.
struct Meas2Block {
  std::uint8_t type = 0;
  std::uint8_t prn = 1;
  bool prValid = true;
  std::uint32_t rangeCm = 2000000000;
  std::int32_t phase = 256;
  std::int32_t dopplerMHz = 1000;
  std::uint8_t cn0 = 180;
  std::uint8_t frequencyIndex = 7;  // GLONASS frequency channel + 7
};

FrameBuilder Meas2Frame(const std::vector<Meas2Block>& blocks, std::uint32_t towMs = 1000);

// One record of a compact "[MEAS1B]" satellite: band (0 L1, 1 L2, 2 L5) and code (0 C/A, 1 P),
// fine range in centimetres (0x8000: no pseudorange), phase in 1/256 cycle (0x80000: none),
// Doppler bits (0x800: none).
struct CompactRecord {
  int band = 0;
  int code = 0;
  int cn0 = 45;
  std::uint16_t fineRange = 0;
  std::uint32_t phase = 0;
  std::uint32_t doppler = 0;
};

// One satellite (compact identifier: 1-37 GPS, 38-61 GLONASS slots, 120-138 SBAS) with its
// coarse range in units of 100 m.
struct CompactSatellite {
  std::uint8_t id = 1;
  std::uint32_t coarseRange = 200000;
  std::vector<CompactRecord> records;
};

FrameBuilder CompactMeasFrame(const std::vector<CompactSatellite>& satellites, std::uint32_t towMs = 1000);

// "$<body>*<checksum>" CR LF.
std::string NmeaSentence(const std::string& body);
