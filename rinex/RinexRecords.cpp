/*
 * Holds the operations on observation records and the decoding of GPS ephemerides.
 * DecodeGpsSubframes cuts bit fields out of the words of subframes 1 to 3, extends the sign of the
 * signed ones and scales them by powers of two into the units of GpsEphemeris. The rest resets or
 * prunes satellite observations and grades signal strength.
 */
#include "rinex/RinexRecords.h"

#include <cmath>

namespace {

constexpr double kGpsPi = 3.1415926535898;  // GPS orbit arithmetic uses this rounded pi, not M_PI

// Sixteen entries, so that any value of the 4-bit index is in range.
constexpr std::array<double, 16> kUraMetres = {1.0,    2.828000068664551, 4.0,    5.6568498611450195,
                                               8.0,    11.313699722290039, 16.0,  32.0,
                                               64.0,   128.0,             256.0,  512.0,
                                               1024.0, 2048.0,            4096.0, 10000.0};

// Both ends are included and bit 0 is the lowest: Bits(0xABCDEF, 23, 16) is 0xAB. The span must
// stay below 32 bits, or the shift is undefined.
constexpr std::uint32_t Bits(std::uint32_t word, int hi, int lo) {
  return (word >> lo) & ((1u << (hi - lo + 1)) - 1u);
}

double Scale(double value, int power) { return std::ldexp(value, power); }

}  // namespace

void ClearFrequencyObservation(FrequencyObservation& obs) { obs = FrequencyObservation{}; }

// Only the flags go; measured values and slip counts stay in the records.
void SatObservationMap::ClearValidity() {
  ForEach([](SatObservation& sat) {
    for (FrequencyObservation* f : {&sat.l1, &sat.l2}) f->codeValid = f->pValid = f->phaseValid = f->dopplerValid = 0;
  });
}

// A satellite with nothing but a P code or Doppler is removed too. The entry being visited is
// erased, which ForEach has to tolerate.
void SatObservationMap::RemoveUnmeasured() {
  ForEach([this](SatObservation& sat) {
    if (!sat.l1.codeValid && !sat.l1.phaseValid && !sat.l2.codeValid && !sat.l2.phaseValid) Erase(sat.key.prn);
  });
}

namespace {
void InitSat(SatObservation& sat, std::uint8_t prn, std::uint8_t system) {
  ClearFrequencyObservation(sat.l1);
  ClearFrequencyObservation(sat.l2);
  sat.key = SatKey{prn, system};
}
}  // namespace

void InitGpsSatObservation(SatObservation& sat, std::uint8_t prn) { InitSat(sat, prn, RINEX_SYS_GPS); }
void InitGlonassSatObservation(SatObservation& sat, std::uint8_t prn) { InitSat(sat, prn, RINEX_SYS_GLONASS); }
void InitSbasSatObservation(SatObservation& sat, std::uint8_t prn) { InitSat(sat, prn, RINEX_SYS_SBAS); }

// Searches from the top, so the highest threshold reached decides: 43 passes 42 but not 44 and
// gives 6. Anything below 30, negative or NaN gives 0.
int SignalStrengthDigit(float cn0) {
  static constexpr float kThresholds[10] = {0, 30, 34, 36, 38, 40, 42, 44, 47, 50};
  for (int i = 9; i >= 0; --i) {
    if (cn0 >= kThresholds[i]) return i;
  }
  return 0;
}

void DecodeGpsSubframes(const GpsSubframeWords& words, int prn, int referenceWeek, GpsEphemeris& eph) {
  (void)prn;
  // Each subframe has eight stored words, numbered 3 to 10, so word 4 of subframe 2 is at index 9.
  // The mask keeps the 24 data bits.
  auto word = [&words](int subframe, int n) { return words[static_cast<std::size_t>((subframe - 1) * 8 + n - 3)] & 0xFFFFFFu; };
  // Builds a 32-bit value from the low 8 bits of word n, as its top, and all 24 bits of the next
  // word.
  auto joined = [&word](int subframe, int n) { return (Bits(word(subframe, n), 7, 0) << 24) | word(subframe, n + 1); };

  const std::uint32_t sf1w3 = word(1, 3);
  // The field has just ten bits, 0 to 1023, so a reference week is needed to find the full one.
  eph.week = CKivoEPHEM1B::ResolveTxWeek(static_cast<std::uint16_t>(Bits(sf1w3, 23, 14)),
                                         static_cast<std::uint16_t>(referenceWeek));
  eph.codesOnL2 = static_cast<int>(Bits(sf1w3, 13, 12));
  eph.uraIndex = static_cast<int>(Bits(sf1w3, 11, 8));
  eph.svAccuracy = kUraMetres[static_cast<std::size_t>(eph.uraIndex)];
  eph.svHealth = static_cast<int>(Bits(sf1w3, 7, 7));
  // The two high bits and the eight low bits are in different words: 1 and 44 make 300.
  eph.iodc = static_cast<int>((Bits(sf1w3, 1, 0) << 8) | Bits(word(1, 8), 23, 16));
  eph.l2PDataFlag = static_cast<int>(Bits(word(1, 4), 23, 23));
  eph.tgd = Scale(SignExtend16(Bits(word(1, 7), 7, 0), 8), -31);
  // Counted in steps of 16 s: 450 means 7200 s.
  eph.toc = Bits(word(1, 8), 15, 0) * 16.0;
  eph.af2 = Scale(SignExtend16(Bits(word(1, 9), 23, 16), 8), -55);
  eph.af1 = Scale(SignExtend16(Bits(word(1, 9), 15, 0), 16), -43);
  eph.af0 = Scale(SignExtend32(Bits(word(1, 10), 23, 2), 22), -31);

  eph.iode = static_cast<int>(Bits(word(2, 3), 23, 16));
  eph.crs = Scale(SignExtend16(Bits(word(2, 3), 15, 0), 16), -5);
  // Angles arrive in semicircles, and the factor pi makes them radians.
  eph.deltaN = Scale(SignExtend16(Bits(word(2, 4), 23, 8), 16), -43) * kGpsPi;
  eph.m0 = Scale(SignExtend32(joined(2, 4), 32), -31) * kGpsPi;
  eph.cuc = Scale(SignExtend16(Bits(word(2, 6), 23, 8), 16), -29);
  // e and sqrtA are unsigned, so unlike their neighbours they must not go through SignExtend32.
  eph.e = Scale(joined(2, 6), -33);
  eph.cus = Scale(SignExtend16(Bits(word(2, 8), 23, 8), 16), -29);
  eph.sqrtA = Scale(joined(2, 8), -19);
  eph.toe = Bits(word(2, 10), 23, 8) * 16.0;

  eph.cic = Scale(SignExtend16(Bits(word(3, 3), 23, 8), 16), -29);
  eph.omega0 = Scale(SignExtend32(joined(3, 3), 32), -31) * kGpsPi;
  eph.cis = Scale(SignExtend16(Bits(word(3, 5), 23, 8), 16), -29);
  eph.i0 = Scale(SignExtend32(joined(3, 5), 32), -31) * kGpsPi;
  eph.crc = Scale(SignExtend16(Bits(word(3, 7), 23, 8), 16), -5);
  eph.omega = Scale(SignExtend32(joined(3, 7), 32), -31) * kGpsPi;
  eph.omegaDot = Scale(SignExtend32(word(3, 9), 24), -43) * kGpsPi;
  eph.idot = Scale(SignExtend32(Bits(word(3, 10), 15, 2), 14), -43) * kGpsPi;
}

// With 8 bits, 0xFF becomes 255 - 256 = -1 and 0x7F stays 127. Higher bits of value are ignored,
// and a width outside 1 to 16 gives 0.
std::int16_t SignExtend16(std::uint32_t value, int bits) {
  if (bits > 16 || bits <= 0) return 0;
  const std::uint32_t v = value & ((1u << bits) - 1u);
  const std::int32_t r = (v & (1u << (bits - 1))) ? static_cast<std::int32_t>(v) - (1 << bits) : static_cast<std::int32_t>(v);
  return static_cast<std::int16_t>(r);
}

std::int32_t SignExtend32(std::uint32_t value, int bits) {
  if (bits > 32 || bits <= 0) return 0;
  // Calculated in 64 bits because a shift by 32, which a full-width field needs, is undefined for
  // a 32-bit type.
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1u;
  const std::uint64_t v = value & mask;
  const std::int64_t r = (v >> (bits - 1)) & 1u ? static_cast<std::int64_t>(v) - (std::int64_t{1} << bits) : static_cast<std::int64_t>(v);
  return static_cast<std::int32_t>(r);
}
