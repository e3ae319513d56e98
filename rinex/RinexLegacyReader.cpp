/*
 * Turns a log of STX blocks into items for the conversion, one per call of Next. ReadLegacyBlock
 * finds a framed block and checks it, then Take picks the decoder by identifier if the current
 * wants ask for that kind; blocks that yield nothing are passed over until an item, Busy or the
 * end comes up. Measurement blocks decode into m_epoch, whose week becomes the reference for the
 * ephemerides that follow, so the order of blocks in the log matters. Until Rewind or SetWants
 * names the wanted kinds, no block gives an item.
 */
#include "rinex/RinexLegacyReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"
#include "rinex/RinexReadError.h"

namespace {

// The length counts the identifier, the length field, the payload and the checksum, so 7 leaves a
// payload of 3 bytes.
constexpr int kMinLength = 7;
// Keeps the last stored byte at index 1022, inside the 1024-byte block buffer.
constexpr int kMaxLength = 1023;
constexpr double kL1Wavelength = 0.19029367279836487;
// 60/77, the ratio of the GPS L2 and L1 carrier frequencies.
constexpr double kL2ToL1Ratio = 0.7792207792207793;

// The smallest payloads accepted, tested before decoding: the float position, for one, ends with a
// 4-byte height at offset 24, hence 28.
constexpr int kEphemerisSize = 81;
constexpr int kIonosphereSize = 25;
constexpr int kFloatPositionSize = 28;
constexpr int kFixedPositionSize = 24;
constexpr int kMeasurementHeaderSize = 8;
constexpr int kDualEntrySize = 16;
constexpr int kSingleEntrySize = 18;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t U24(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16); }
// Builds the bits from little-endian bytes and copies them with memcpy, because a payload field
// need not be aligned for a double.
double F64(const std::uint8_t* p) {
  std::uint64_t bits = U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
float F32(const std::uint8_t* p) {
  const std::uint32_t bits = U32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Five bits cannot hold 32, so PRN 32 arrives as 0; a whole-byte PRN of 0 is read as 32 too.
int Prn(std::uint8_t byte, std::uint8_t mask) {
  const int prn = byte & mask;
  return prn == 0 ? 32 : prn;
}

int PayloadSize(const std::uint8_t* block) { return U16(block + 1) - 4; }

// Needs at least 25 payload bytes. The casts to signed types must come before the scaling, or
// negative coefficients would turn into large positive ones: byte 0xFF in alpha[0] is -1 * 2^-30.
void DecodeLegacyIonosphere(const std::uint8_t* p, RinexIonosphere& ion) {
  static constexpr int kAlphaPowers[4] = {-30, -27, -24, -24};
  static constexpr int kBetaPowers[4] = {11, 14, 16, 16};
  for (int i = 0; i < 4; ++i) {
    ion.alpha[static_cast<std::size_t>(i)] = std::ldexp(static_cast<std::int8_t>(p[6 + i]), kAlphaPowers[i]);
    ion.beta[static_cast<std::size_t>(i)] = std::ldexp(static_cast<std::int8_t>(p[10 + i]), kBetaPowers[i]);
  }
  ion.a1 = std::ldexp(static_cast<std::int32_t>(U32(p + 14)), -50);
  ion.a0 = std::ldexp(static_cast<std::int32_t>(U32(p + 18)), -30);
  ion.t = p[22] * 4096;
  ion.w = p[23];
  ion.leapSeconds = static_cast<std::int8_t>(p[24]);
}

// The upper 20 bits are a signed count of 1/256 cycles, the low 4 a slip count that is shifted out
// here. For 0xFFF803 the count is 0xFFF80 = -128, which gives -0.5 cycles.
double SignedFraction(std::uint32_t part) { return SignExtend32(part >> 4, 20) / 256.0; }

// Everything builds on one count of 1/16 L1 cycles: 1600 is 100 cycles, about 19.03 m. P ranges
// arrive as signed 16-bit differences from that count, phases as signed fractions of cycles added
// to it. Flag 0x40 announces the L1 P range and 0x20 the L2 data, which is read only when 0x40 is
// set too.
void DecodeDualEntry(const std::uint8_t* e, ObsEpoch& epoch) {
  SatObservation& sat = epoch.gps.Get(static_cast<std::uint8_t>(Prn(e[0], 0x1F)), InitGpsSatObservation);
  const int c = e[1] >> 4;
  // A double, so that adding a negative difference cannot wrap as it would in unsigned 32-bit
  // arithmetic.
  const double codePhase = U32(e + 2);
  const std::uint32_t l1Part = U24(e + 6);
  FrequencyObservation& l1 = sat.l1;
  l1.codeStrength = static_cast<std::uint8_t>(SignalStrengthDigit(static_cast<float>(c + 35)));
  l1.pStrength = static_cast<std::uint8_t>(SignalStrengthDigit(static_cast<float>(c + 33)));
  sat.l2.pStrength = static_cast<std::uint8_t>(SignalStrengthDigit(static_cast<float>(c + 31)));
  l1.codeRange = codePhase / 16.0 * kL1Wavelength;
  l1.codeValid = 1;
  l1.phase = codePhase / 16.0 + SignedFraction(l1Part);
  l1.phaseValid = 1;
  l1.slipCount = static_cast<std::uint16_t>(l1Part & 0x0F);
  if (!(e[0] & 0x40)) return;
  l1.pRange = (codePhase + static_cast<std::int16_t>(U16(e + 9))) / 16.0 * kL1Wavelength;
  l1.pValid = 1;
  if (!(e[0] & 0x20)) return;
  const double l2Code = codePhase + static_cast<std::int16_t>(U16(e + 11));
  const std::uint32_t l2Part = U24(e + 13);
  FrequencyObservation& l2 = sat.l2;
  l2.pRange = l2Code / 16.0 * kL1Wavelength;
  l2.pValid = 1;
  // l2Code counts L1 cycles, so it is converted before the fraction of L2 cycles is added: 1600
  // gives 100 L1 cycles, about 77.92 L2 cycles.
  l2.phase = l2Code / 16.0 * kL2ToL1Ratio + SignedFraction(l2Part);
  l2.phaseValid = 1;
  l2.slipCount = static_cast<std::uint16_t>(l2Part & 0x0F);
}

// The code range comes in units of 2 cm, so 1000000000 is 20000000 m. The phase is a 40-bit count
// of 1/256 cycles with its top byte at offset 14; it is put together in double because it does not
// fit 32 bits.
void DecodeSingleEntry(const std::uint8_t* e, ObsEpoch& epoch) {
  SatObservation& sat = epoch.gps.Get(static_cast<std::uint8_t>(Prn(e[1], 0xFF)), InitGpsSatObservation);
  FrequencyObservation& l1 = sat.l1;
  l1.codeStrength = static_cast<std::uint8_t>(SignalStrengthDigit(static_cast<float>(e[15] / 4)));
  l1.codeRange = U32(e + 2) / 50.0;
  l1.codeValid = 1;
  l1.phase = (U32(e + 10) + e[14] * 4294967296.0) / 256.0;
  l1.phaseValid = 1;
}

}  // namespace

void CRinexLegacyReader::Rewind(unsigned wants) {
  std::rewind(m_file);
  m_position = 0;
  m_wants = wants;
  m_epoch.gps.Clear();
  // The first measurement week survives from an earlier pass, so a later pass can resolve
  // ephemerides that stand ahead of the first measurement block. Before any measurement block has
  // been read the reference is 0.
  m_nReferenceWeek = m_nFirstWeek < 0 ? 0 : m_nFirstWeek;
  m_skippedBlocks = m_skippedBytes = 0;
}

// A state machine over single bytes, so a block may start at any offset. After a length out of
// range the search goes on within the same call, while a failed checksum returns to the caller.
LegacyBlockResult CRinexLegacyReader::ReadLegacyBlock(std::uint8_t* buffer) {
  enum class Sync { WaitStx, Wait99, Wait66, Id, LengthLo, LengthHi, Data };
  Sync sync = Sync::WaitStx;
  std::uint8_t x = 0;
  int length = 0;
  int stored = 0;
  std::int64_t passed = 0;
  for (;;) {
    const int c = getc_unlocked(m_file);
    if (c == EOF) {
      if (std::ferror(m_file)) throw RinexReadError{errno ? errno : EIO};
      return LEGACY_BLOCK_END;
    }
    ++m_position;
    const auto b = static_cast<std::uint8_t>(c);
    switch (sync) {
      case Sync::WaitStx:
        if (b == 0x02) {
          // The count covers bytes seen while waiting for 0x02 and starts anew with each call.
          // Busy is answered only in this state, so no half-read block is lost when the caller
          // comes back.
          sync = Sync::Wait99;
        } else if (++passed >= RINEX_BUSY_BYTES) {
          return LEGACY_BLOCK_BUSY;
        }
        break;
      case Sync::Wait99:
        sync = b == 0x99 ? Sync::Wait66 : Sync::WaitStx;
        break;
      case Sync::Wait66:
        sync = b == 0x66 ? Sync::Id : Sync::WaitStx;
        break;
      case Sync::Id:
        buffer[0] = b;
        x = b;
        sync = Sync::LengthLo;
        break;
      case Sync::LengthLo:
        buffer[1] = b;
        x ^= b;
        sync = Sync::LengthHi;
        break;
      case Sync::LengthHi:
        buffer[2] = b;
        x ^= b;
        length = U16(buffer + 1);
        // Must precede the Data state, because length is what bounds the writes into buffer.
        if (length < kMinLength || length > kMaxLength) {
          ++m_skippedBlocks;
          // The three sync bytes, the identifier and the two length bytes are all that was
          // consumed.
          m_skippedBytes += 6;
          sync = Sync::WaitStx;
          break;
        }
        stored = 3;
        sync = Sync::Data;
        break;
      case Sync::Data:
        buffer[stored++] = b;
        x ^= b;
        if (stored == length) {
          // The checksum byte itself went into x, so an intact block leaves 0.
          if (x == 0) return LEGACY_BLOCK_GOOD;
          ++m_skippedBlocks;
          m_skippedBytes += length + 3;
          return LEGACY_BLOCK_BAD_CHECKSUM;
        }
        break;
    }
  }
}

void CRinexLegacyReader::Next(RinexLogItem& item) {
  for (;;) {
    switch (ReadLegacyBlock(m_block)) {
      case LEGACY_BLOCK_END:
        item.kind = RinexItemKind::End;
        return;
      case LEGACY_BLOCK_BUSY:
        item.kind = RinexItemKind::Busy;
        return;
      case LEGACY_BLOCK_GOOD:
        if (Take(m_block, item)) return;
        break;
      default:
        break;
    }
  }
}

// Each case tests the wants before decoding, so an unwanted block is not counted as skipped.
// item.kind may be set although the block proves too short; the false result tells Next to
// disregard it.
bool CRinexLegacyReader::Take(const std::uint8_t* block, RinexLogItem& item) {
  const std::uint8_t* p = block + 3;
  const int size = PayloadSize(block);
  bool taken = false;
  switch (block[0]) {
    case 0x81:
    case 0xC1:
      if (!(m_wants & RINEX_WANT_EPHEMERIDES)) return false;
      taken = UnpackLegacyEphemeris(p, size, m_nReferenceWeek, item.gps);
      item.id = Prn(p[0], 0xFF);
      item.kind = RinexItemKind::GpsEphemeris;
      break;
    case 0x83:
    case 0xC3:
      if (!(m_wants & RINEX_WANT_ALMANACS)) return false;
      taken = size >= kIonosphereSize;
      if (taken) DecodeLegacyIonosphere(p, item.ionosphere);
      item.kind = RinexItemKind::GpsIonosphere;
      break;
    case 0x85:
    case 0xC5:
      if (!(m_wants & RINEX_WANT_POSITION)) return false;
      taken = size >= kFloatPositionSize;
      if (taken) {
        item.latitude = F64(p + 8);
        item.longitude = F64(p + 16);
        item.height = F32(p + 24);
      }
      item.kind = RinexItemKind::Position;
      break;
    case 0xB1:
      if (!(m_wants & RINEX_WANT_POSITION)) return false;
      taken = size >= kFixedPositionSize;
      if (taken) {
        // The raw angles count 2^-11 arc seconds, and this factor takes them to radians: 7372800
        // is 3600 arc seconds, or 1 degree. The height below counts 2^-10 m.
        const double arcSecond = std::ldexp(1.0, -11) / 3600.0 * RADIANS_PER_DEGREE;
        item.latitude = static_cast<std::int32_t>(U32(p + 10)) * arcSecond;
        item.longitude = static_cast<std::int32_t>(U32(p + 14)) * arcSecond;
        item.height = std::ldexp(static_cast<std::int32_t>(U32(p + 20)), -10);
      }
      item.kind = RinexItemKind::Position;
      break;
    case 0xB0:
      if (!(m_wants & RINEX_WANT_EPOCHS)) return false;
      taken = DecodeLegacyMeasurementBlock(p, size, m_epoch);
      if (taken) {
        // Taken over even from an epoch without data, since the week alone serves later
        // ephemerides. While epochs are not wanted this is not reached and the reference stays as
        // it was.
        m_nReferenceWeek = m_epoch.week;
        if (m_nFirstWeek < 0) m_nFirstWeek = m_epoch.week;
        if (!m_epoch.hasData) return false;
      }
      item.kind = RinexItemKind::Epoch;
      break;
    default:
      return false;
  }
  if (!taken) {
    // A block shorter than its content needs: as damaged as a bad checksum.
    ++m_skippedBlocks;
    m_skippedBytes += U16(block + 1) + 3;
  }
  return taken;
}

// The subframe words start at byte 9, three bytes each with the high byte first, unlike the
// little-endian fields elsewhere in the block. The 81 bytes asked for cover 24 such words.
bool UnpackLegacyEphemeris(const std::uint8_t* payload, int size, int referenceWeek, GpsEphemeris& eph) {
  if (size < kEphemerisSize) return false;
  GpsSubframeWords words;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::uint8_t* p = payload + 9 + 3 * k;
    words[k] = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  DecodeGpsSubframes(words, Prn(payload[0], 0xFF), referenceWeek, eph);
  eph.transmissionTime = U32(payload + 3);
  return true;
}

// Byte 7 holds the entry count in its low 4 bits and the entry layout in bit 0x10. Twelve dual
// entries need 8 + 12 * 16 = 200 bytes. Both size tests come before the first write to epoch,
// which keeps it untouched on failure.
bool DecodeLegacyMeasurementBlock(const std::uint8_t* payload, int size, ObsEpoch& epoch) {
  if (size < kMeasurementHeaderSize) return false;
  const int n = payload[7] & 0x0F;
  const bool single = payload[7] & 0x10;
  const int entrySize = single ? kSingleEntrySize : kDualEntrySize;
  // A block shorter than its entries announce would decode bytes that are not there.
  if (size < kMeasurementHeaderSize + n * entrySize) return false;

  double seconds = U32(payload + 2) / 1000.0;
  int week = U16(payload);
  // A time at the very end of the week may read 604800000 ms; it becomes second 0 of the next
  // week.
  if (seconds >= GPS_SECONDS_PER_WEEK) {
    ++week;
    seconds -= GPS_SECONDS_PER_WEEK;
  }
  epoch.week = static_cast<std::uint16_t>(week);
  epoch.seconds = seconds;
  // Stays 0 unless an entry carries its own flag, 0x10 or 0x80 by layout; Take then gives no item
  // for the epoch.
  epoch.hasData = 0;
  // Records stay from epoch to epoch, as those of a bracketed log do.
  epoch.gps.ClearValidity();
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = payload + kMeasurementHeaderSize + i * entrySize;
    if (single) {
      if (!(e[0] & 0x10)) continue;
      DecodeSingleEntry(e, epoch);
    } else {
      if (!(e[0] & 0x80)) continue;
      DecodeDualEntry(e, epoch);
    }
    epoch.hasData = 1;
  }
  // Has to follow the loop, since the decoders set the validity flags that were cleared before it.
  epoch.gps.RemoveUnmeasured();
  return true;
}
