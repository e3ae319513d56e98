#pragma once
// Reading a log of bracketed binary messages for RINEX: pass 1 learns what the headers need
// (position, ephemeris identifiers, ionosphere and UTC, GLONASS corrections and frequency
// channels, epochs, satellites, observables); pass 2 writes a navigation record per ephemeris;
// pass 3 writes the observation epochs.

#include <cstdint>
#include <cstdio>

#include "rinex/RinexEngine.h"

class CKivoEPHEM1B;
class CKivoMEAS1B;

constexpr int RINEX_MESSAGE_BUFFER_SIZE = 2048;

std::uint16_t ComputeRinexCrc16(const std::uint8_t* bytes, int length);
// Reads the next sound frame (name, length, body, "*", four hex digits, CR LF) into buffer.
// Answers its size, 0 at the end of the file, or -1 when a name runs past the capacity.
int ReadBracketedMessage(std::FILE* file, std::uint8_t* buffer, int capacity);
// Whether the buffer begins with the keyword (such as "[MEAS1B]").
bool MatchesName(const std::uint8_t* buffer, int length, const char* keyword);

void ScanHeaderPass(RinexEngineState& state);
void ScanEphemerisAndMeasPass(RinexEngineState& state);

// Fills the epoch from a decoded [MEAS1B] (version: the RINEX version, which decides L2 C).
void Meas1bToObsEpoch(const CKivoMEAS1B& message, ObsEpoch& epoch, double version);
void ExtractGpsEphemeris(const CKivoEPHEM1B& message, GpsEphemeris& eph, double transmissionTime);
