#pragma once
// Reading a log of the earlier receiver generation's STX blocks for RINEX (GPS only): pass 1
// learns ephemeris identifiers, ionosphere and UTC, the marker position, epochs, satellites and
// observables; pass 2 writes the GPS navigation records and the observation epochs.
//
// A block: 0x02 0x99 0x66, identifier, length L (uint16 LE, 7..1023, counting the identifier, the
// length field, the payload and the checksum), payload, checksum (XOR of everything from the
// identifier on is 0). The reader hands back the block from the identifier on.

#include <cstdint>
#include <cstdio>

#include "rinex/RinexEngine.h"

constexpr int LEGACY_BLOCK_BUFFER_SIZE = 1024;

enum LegacyBlockResult : int { LEGACY_BLOCK_GOOD = 1, LEGACY_BLOCK_BAD_CHECKSUM = 2, LEGACY_BLOCK_END = 3 };

// Reads the next block into buffer (at least 1023 bytes): identifier at 0, length at 1-2, payload
// from 3. Counts the bytes read in the state and reports them every 100000 bytes.
LegacyBlockResult ReadLegacyBlock(RinexEngineState& state, std::FILE* file, std::uint8_t* buffer);

void ScanLegacyFirstPass(RinexEngineState& state);
void ScanLegacySecondPass(RinexEngineState& state);

// payload: the block's payload; size: its length in bytes. Each answers false (the epoch untouched)
// for a payload too short for what it announces.
bool UnpackLegacyEphemeris(const std::uint8_t* payload, int size, int referenceWeek, GpsEphemeris& eph);
bool DecodeLegacyMeasurementBlock(const std::uint8_t* payload, int size, ObsEpoch& epoch);
