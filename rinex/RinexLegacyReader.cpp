#include "rinex/RinexLegacyReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "messages/ConversionUtils.h"
#include "messages/GpsTime.h"
#include "rinex/RinexReadError.h"

namespace {

constexpr int kMinLength = 7;
constexpr int kMaxLength = 1023;
constexpr std::uint32_t kProgressStep = 100000;
constexpr double kL1Wavelength = 0.19029367279836487;
constexpr double kL2ToL1Ratio = 0.7792207792207793;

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

int Prn(std::uint8_t byte, std::uint8_t mask) {
  const int prn = byte & mask;
  return prn == 0 ? 32 : prn;
}

int PayloadSize(const std::uint8_t* block) { return U16(block + 1) - 4; }

void TakeIonosphere(RinexEngineState& state, const std::uint8_t* p) {
  static constexpr int kAlphaPowers[4] = {-30, -27, -24, -24};
  static constexpr int kBetaPowers[4] = {11, 14, 16, 16};
  for (int i = 0; i < 4; ++i) {
    state.ionAlpha[static_cast<std::size_t>(i)] = std::ldexp(static_cast<std::int8_t>(p[6 + i]), kAlphaPowers[i]);
    state.ionBeta[static_cast<std::size_t>(i)] = std::ldexp(static_cast<std::int8_t>(p[10 + i]), kBetaPowers[i]);
  }
  state.utcA1 = std::ldexp(static_cast<std::int32_t>(U32(p + 14)), -50);
  state.utcA0 = std::ldexp(static_cast<std::int32_t>(U32(p + 18)), -30);
  state.utcT = p[22] * 4096;
  state.utcW = p[23];
  state.leapSeconds = static_cast<std::int8_t>(p[24]);
  state.ionosphereKnown = true;
  state.leapSecondsKnown = true;
}

double SignedFraction(std::uint32_t part) { return SignExtend32(part >> 4, 20) / 256.0; }

void DecodeDualEntry(const std::uint8_t* e, ObsEpoch& epoch) {
  SatObservation& sat = epoch.gps.Get(static_cast<std::uint8_t>(Prn(e[0], 0x1F)), InitGpsSatObservation);
  const int c = e[1] >> 4;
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
  l2.phase = l2Code / 16.0 * kL2ToL1Ratio + SignedFraction(l2Part);
  l2.phaseValid = 1;
  l2.slipCount = static_cast<std::uint16_t>(l2Part & 0x0F);
}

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

namespace {
// The next block whose checksum holds; false at the end of the file.
bool ReadGoodLegacyBlock(RinexEngineState& state, std::uint8_t* buffer) {
  for (;;) {
    const LegacyBlockResult r = ReadLegacyBlock(state, state.input, buffer);
    if (r == LEGACY_BLOCK_END) return false;
    if (r == LEGACY_BLOCK_GOOD) return true;
  }
}
}  // namespace

LegacyBlockResult ReadLegacyBlock(RinexEngineState& state, std::FILE* file, std::uint8_t* buffer) {
  enum class Sync { WaitStx, Wait99, Wait66, Id, LengthLo, LengthHi, Data };
  Sync sync = Sync::WaitStx;
  std::uint8_t x = 0;
  int length = 0;
  int stored = 0;
  for (;;) {
    CheckRinexCancel(state);
    const int c = getc_unlocked(file);
    if (c == EOF) {
      if (std::ferror(file)) throw RinexReadError{errno};
      return LEGACY_BLOCK_END;
    }
    if (++state.legacyByteCounter % kProgressStep == 0 && state.window)
      SendMessage(state.window, WM_RINEX_PROGRESS, state.legacyByteCounter, 0);
    const auto b = static_cast<std::uint8_t>(c);
    switch (sync) {
      case Sync::WaitStx:
        if (b == 0x02) sync = Sync::Wait99;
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
        if (length < kMinLength || length > kMaxLength) {
          sync = Sync::WaitStx;
          break;
        }
        stored = 3;
        sync = Sync::Data;
        break;
      case Sync::Data:
        buffer[stored++] = b;
        x ^= b;
        if (stored == length) return x == 0 ? LEGACY_BLOCK_GOOD : LEGACY_BLOCK_BAD_CHECKSUM;
        break;
    }
  }
}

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

bool DecodeLegacyMeasurementBlock(const std::uint8_t* payload, int size, ObsEpoch& epoch) {
  if (size < kMeasurementHeaderSize) return false;
  const int n = payload[7] & 0x0F;
  const bool single = payload[7] & 0x10;
  const int entrySize = single ? kSingleEntrySize : kDualEntrySize;
  // A block shorter than its entries announce would decode bytes that are not there.
  if (size < kMeasurementHeaderSize + n * entrySize) return false;

  double seconds = U32(payload + 2) / 1000.0;
  int week = U16(payload);
  if (seconds >= GPS_SECONDS_PER_WEEK) {
    ++week;
    seconds -= GPS_SECONDS_PER_WEEK;
  }
  epoch.week = static_cast<std::uint16_t>(week);
  epoch.seconds = seconds;
  epoch.hasData = 0;
  // Records stay from epoch to epoch, so the loss-of-lock state of each satellite carries over.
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
  epoch.gps.RemoveUnmeasured();
  return true;
}

void ScanLegacyFirstPass(RinexEngineState& state) {
  ReportRinexStatus(state, "1/2. scanning for header data");
  std::uint8_t buffer[LEGACY_BLOCK_BUFFER_SIZE];
  RinexPassSelection pass;
  pass.firstPass = true;
  pass.alignment = false;
  while (ReadGoodLegacyBlock(state, buffer)) {
    const std::uint8_t* p = buffer + 3;
    const int size = PayloadSize(buffer);
    switch (buffer[0]) {
      case 0x81:
      case 0xC1:
        if (size >= kEphemerisSize) state.gpsEphemerisIds.Insert(Prn(p[0], 0xFF));
        break;
      case 0x83:
      case 0xC3:
        if (!state.ionosphereKnown && size >= kIonosphereSize) TakeIonosphere(state, p);
        break;
      case 0x85:
      case 0xC5:
        if (!state.positionKnown && size >= kFloatPositionSize) SetRinexMarkerPosition(state, F64(p + 8), F64(p + 16), F32(p + 24));
        break;
      case 0xB1:
        if (!state.positionKnown && size >= kFixedPositionSize) {
          const double arcSecond = std::ldexp(1.0, -11) / 3600.0 * RADIANS_PER_DEGREE;
          SetRinexMarkerPosition(state, static_cast<std::int32_t>(U32(p + 10)) * arcSecond,
                       static_cast<std::int32_t>(U32(p + 14)) * arcSecond,
                       std::ldexp(static_cast<std::int32_t>(U32(p + 20)), -10));
        }
        break;
      case 0xB0: {
        if (state.legacyMeasBlockId == 0) state.legacyMeasBlockId = 0xB0;
        if (!DecodeLegacyMeasurementBlock(p, size, state.epoch) || !state.epoch.hasData) break;
        state.anyEpochWithData = true;
        const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, state.epoch.week, state.epoch.seconds);
        if (verdict == RinexEpochVerdict::EndOfPass) return;
        if (verdict == RinexEpochVerdict::Accept) LearnRinexEpoch(state, state.epoch);
        break;
      }
      default:
        break;
    }
  }
}

void ScanLegacySecondPass(RinexEngineState& state) {
  ReportRinexStatus(state, "2/2. writing Ephemeris and Measurement data");
  std::uint8_t buffer[LEGACY_BLOCK_BUFFER_SIZE];
  RinexPassSelection pass;
  state.epoch.gps.Clear();
  // The week of the latest measurement epoch resolves the 10-bit week of a legacy ephemeris
  // (the first epoch's until one is read).
  int referenceWeek = state.firstWeek;
  while (ReadGoodLegacyBlock(state, buffer)) {
    const std::uint8_t* p = buffer + 3;
    const int size = PayloadSize(buffer);
    if ((buffer[0] == 0x81 || buffer[0] == 0xC1) && state.gpsNavFile.IsOpen()) {
      GpsEphemeris eph;
      if (UnpackLegacyEphemeris(p, size, referenceWeek, eph)) WriteGpsNavRecord(state.gpsNavFile, Prn(p[0], 0xFF), eph);
    } else if (buffer[0] == state.legacyMeasBlockId) {
      if (!DecodeLegacyMeasurementBlock(p, size, state.epoch) || !state.epoch.hasData) continue;
      referenceWeek = state.epoch.week;
      const RinexEpochVerdict verdict = SelectRinexEpoch(state, pass, state.epoch.week, state.epoch.seconds);
      if (verdict == RinexEpochVerdict::EndOfPass) break;
      if (verdict == RinexEpochVerdict::Accept) WriteObsEpoch(state.obsFile, state, state.epoch);
    }
  }
  FinishRinexFiles(state);
}
