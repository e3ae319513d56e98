/*
 * Turns one satellite's raw navigation bits into physical units, for GPS or GLONASS. Decode picks
 * the system, checks that the whole record is there, reads the raw words and then hands them to
 * the GPS decoder or to the four GLONASS string decoders. The string decoders fill one shared
 * record and must run in order, because the last one uses flags set by the second and third. Both
 * paths depend on header values for the full week, and GLONASS also for the time of week.
 */
#include "messages/KivoEPHEM1B.h"

#include <cmath>

using navbits::Bit;
using navbits::Bits;
using navbits::Scale;
using navbits::SignExtend;
using navbits::SignMagnitude;

namespace {

// Body bytes after the system byte: the SV id and 24 words of 3 bytes, or the slot and 4 strings.
constexpr std::size_t GPS_BODY_SIZE = 1 + CKivoEPHEM1B::GPS_WORD_COUNT * 3;  // 73
constexpr std::size_t GLONASS_BODY_SIZE = 1 + 4 * 12;  // 49

// The value of pi that GPS itself fixes for its semicircle conversions.
constexpr double GPS_PI = 3.1415926535898;

// F_T accuracy code 0..15, metres.
constexpr float GLONASS_ACCURACY[16] = {1.0f, 2.0f, 2.5f, 4.0f, 5.0f, 7.0f, 10.0f, 12.0f,
                                        14.0f, 16.0f, 32.0f, 64.0f, 128.0f, 256.0f, 512.0f, 516.0f};

// 32-bit two's-complement field made of the low 8 bits of one word and the whole next word.
std::int32_t Join8And24(std::uint32_t high, std::uint32_t low) {
  // The cast makes bit 31 the sign: 0xFF and 0xFFFFFE join to -2. Callers with an unsigned field
  // cast the result back.
  return static_cast<std::int32_t>((Bits(high, 7, 0) << 24) | Bits(low, 23, 0));
}

// Velocity, acceleration and position of one axis, at the same places in strings 1 to 3.
struct AxisState {
  double position;
  double velocity;
  double acceleration;
};

// GLONASS numbers are a sign bit and a magnitude, not two's complement, and position and velocity
// each run across two words. The broadcast unit is the kilometre, hence the factor 1000: a
// position magnitude of 2048 is 2048 / 2^11 = 1 km, stored as 1000 m.
AxisState DecodeAxis(const GlonassString& w) {
  AxisState axis{};
  axis.velocity = Scale(SignMagnitude((Bits(w[0], 10, 0) << 12) | Bits(w[1], 31, 20), Bit(w[0], 11)), -20) * 1000.0;
  axis.acceleration = Scale(SignMagnitude(Bits(w[1], 18, 15), Bit(w[1], 19)), -30) * 1000.0;
  axis.position = Scale(SignMagnitude((Bits(w[1], 13, 0) << 12) | Bits(w[2], 19, 8), Bit(w[1], 14)), -11) * 1000.0;
  return axis;
}

}  // namespace

CKivoEPHEM1B::CKivoEPHEM1B() { m_pszName = "[EPHEM1B]"; }

CKivoEPHEM1B::~CKivoEPHEM1B() = default;

bool CKivoEPHEM1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;

    std::uint8_t system = EPHEM_SYSTEM_GPS;
    // Only version 1 carries a system byte; a message of another version is taken as GPS.
    if (GetVersion() == 1) {
      system = body.ReadU8();
      if (!body.Ok()) return false;
    }
    m_d.m_bySystem = system;

    // A body shorter than its system's record is refused whole, so that a cut message never
    // passes for a valid ephemeris.
    if (system == EPHEM_SYSTEM_GPS) {
      if (body.Remaining() < GPS_BODY_SIZE) return false;
      m_d.m_bySvId = body.ReadU8();
      for (auto& word : m_d.m_adwWords) word = navbits::ReadWord24(body);
      DecodeGpsEphemeris();
      return true;
    }
    if (system == EPHEM_SYSTEM_GLONASS) {
      if (body.Remaining() < GLONASS_BODY_SIZE) return false;
      const std::uint8_t slot = body.ReadU8();
      std::array<GlonassString, 4> strings{};
      for (auto& string : strings) {
        for (auto& word : string) word = body.ReadU32();
      }
      GlonassEphemerisRecord& record = m_d.m_Glonass;
      // The frequency channel comes first: 12 bits from bit 20 of string 1's third word.
      const std::uint32_t channel = Bits(strings[0][2], 31, 20);
      // Negative channels arrive with 32 added: 25 becomes -7 and 31 becomes -1, while values up
      // to 24 stay as they are.
      record.H = static_cast<std::int16_t>(channel > 24 ? static_cast<int>(channel) - 32 : static_cast<int>(channel));
      DecodeGlonassString1(strings[0], record);
      DecodeGlonassString2(strings[1], record);
      DecodeGlonassString3(strings[2], record);
      DecodeGlonassString4(strings[3], record);
      // String 4 has a slot field of its own that sets record.n, so the slot from the message must
      // be stored after the string decoders have run.
      m_d.m_bySvId = slot;
      record.n = slot;
      record.valid = 1;
      record.GLNweek = GetWeek();
      record.tow = GetTimeOfWeekMs() / 1000.0;
      return true;
    }
    return false;
  });
}

void CKivoEPHEM1B::DecodeGpsEphemeris() {
  m_d.m_wValid = 0;
  // The words lie subframe by subframe, eight to each: subframe 2 word 3 is index 8, and subframe
  // 3 word 10 is index 23.
  const GpsWords& w = m_d.m_adwWords;
  // Subframe s (1..3), word n (3..10).
  auto word = [&w](int subframe, int n) { return w[static_cast<std::size_t>((subframe - 1) * 8 + (n - 3))]; };

  const std::uint32_t sf1w3 = word(1, 3);
  m_d.m_wTxWeek = ResolveTxWeek(static_cast<std::uint16_t>(Bits(sf1w3, 23, 14)), GetWeek());
  m_d.m_byL2Code = static_cast<std::uint8_t>(Bits(sf1w3, 13, 12));
  m_d.m_wUra = static_cast<std::uint16_t>(Bits(sf1w3, 11, 8));
  m_d.m_byHealth = static_cast<std::uint8_t>(Bits(sf1w3, 7, 2));
  // The two high bits of the 10-bit IODC sit in word 3 and the low eight in word 8.
  m_d.m_wIodc = static_cast<std::uint16_t>((Bits(sf1w3, 1, 0) << 8) | Bits(word(1, 8), 23, 16));
  m_d.m_byL2PCode = static_cast<std::uint8_t>(Bit(word(1, 4), 23));
  m_d.m_dTgd = Scale(static_cast<std::int8_t>(Bits(word(1, 7), 7, 0)), -31);
  m_d.m_dToc = Bits(word(1, 8), 15, 0) * 16.0;
  m_d.m_dAf2 = Scale(static_cast<std::int8_t>(Bits(word(1, 9), 23, 16)), -55);
  m_d.m_dAf1 = Scale(static_cast<std::int16_t>(Bits(word(1, 9), 15, 0)), -43);
  // Fields of 8, 16 or 32 bits get their sign from a cast; this one has 22 bits and needs
  // SignExtend.
  m_d.m_dAf0 = Scale(SignExtend(Bits(word(1, 10), 23, 2), 22), -31);

  m_d.m_wIode = static_cast<std::uint16_t>(Bits(word(2, 3), 23, 16));
  m_d.m_dCrs = Scale(static_cast<std::int16_t>(Bits(word(2, 3), 15, 0)), -5);
  // Angles are broadcast in semicircles; the factor GPS_PI makes them radians.
  m_d.m_dDeltaN = Scale(static_cast<std::int16_t>(Bits(word(2, 4), 23, 8)), -43) * GPS_PI;
  m_d.m_dM0 = Scale(Join8And24(word(2, 4), word(2, 5)), -31) * GPS_PI;
  m_d.m_dCuc = Scale(static_cast<std::int16_t>(Bits(word(2, 6), 23, 8)), -29);
  m_d.m_dE = Scale(static_cast<std::uint32_t>(Join8And24(word(2, 6), word(2, 7))), -33);
  m_d.m_dCus = Scale(static_cast<std::int16_t>(Bits(word(2, 8), 23, 8)), -29);
  // Square root of A is unsigned. From 4096 up its top bit is set, which includes the roughly 5153
  // of a GPS orbit, so without the cast back it would come out negative.
  m_d.m_dSqrtA = Scale(static_cast<std::uint32_t>(Join8And24(word(2, 8), word(2, 9))), -19);
  m_d.m_dToe = Bits(word(2, 10), 23, 8) * 16.0;
  m_d.m_byFitInterval = static_cast<std::uint8_t>(Bit(word(2, 10), 7));

  m_d.m_dCic = Scale(static_cast<std::int16_t>(Bits(word(3, 3), 23, 8)), -29);
  m_d.m_dOmega0 = Scale(Join8And24(word(3, 3), word(3, 4)), -31) * GPS_PI;
  m_d.m_dCis = Scale(static_cast<std::int16_t>(Bits(word(3, 5), 23, 8)), -29);
  m_d.m_dI0 = Scale(Join8And24(word(3, 5), word(3, 6)), -31) * GPS_PI;
  m_d.m_dCrc = Scale(static_cast<std::int16_t>(Bits(word(3, 7), 23, 8)), -5);
  m_d.m_dArgPerigee = Scale(Join8And24(word(3, 7), word(3, 8)), -31) * GPS_PI;
  m_d.m_dOmegaDot = Scale(SignExtend(word(3, 9), 24), -43) * GPS_PI;
  m_d.m_dIdot = Scale(SignExtend(Bits(word(3, 10), 15, 2), 14), -43) * GPS_PI;
  m_d.m_wValid = 1;
}

// Puts week10 in place of the low 10 bits of fullWeek, then moves by 1024 if that lands more than
// 512 weeks away. Around a rollover, week10 = 1023 with fullWeek = 2048 first gives 3071, then
// 2047; week10 = 2 with fullWeek = 2047 first gives 1026, then 2050.
std::uint16_t CKivoEPHEM1B::ResolveTxWeek(std::uint16_t week10, std::uint16_t fullWeek) {
  const int b = fullWeek;
  int c = (week10 % 1024) + b - (b % 1024);
  if (c - b > 512) c -= 1024;
  if (b - c > 512) c += 1024;
  return static_cast<std::uint16_t>(c);
}

void CKivoEPHEM1B::DecodeGlonassString1(const GlonassString& w, GlonassEphemerisRecord& record) {
  static constexpr std::uint8_t kP1Minutes[4] = {0, 30, 45, 60};
  record.P1 = kP1Minutes[Bits(w[0], 25, 24)];
  // Hours, minutes and a half-minute bit: 1, 2 and 1 give 3600 + 120 + 30 = 3750 s.
  record.tk = Bits(w[0], 23, 19) * 3600u + Bits(w[0], 18, 13) * 60u + 30u * Bit(w[0], 12);
  const AxisState x = DecodeAxis(w);
  record.px = x.position;
  record.vx = x.velocity;
  record.ax = x.acceleration;
}

void CKivoEPHEM1B::DecodeGlonassString2(const GlonassString& w, GlonassEphemerisRecord& record) {
  record.Bn = static_cast<std::uint8_t>(Bits(w[0], 27, 25));
  record.P2 = static_cast<std::uint8_t>(Bit(w[0], 24));
  record.IODE = static_cast<std::uint16_t>(Bits(w[0], 23, 17));
  // The raw value counts 15-minute steps: 44 is 39600 s, or 11:00.
  record.tb = record.IODE * 900u;
  const AxisState y = DecodeAxis(w);
  record.py = y.position;
  record.vy = y.velocity;
  record.ay = y.acceleration;
}

void CKivoEPHEM1B::DecodeGlonassString3(const GlonassString& w, GlonassEphemerisRecord& record) {
  record.P3 = static_cast<std::uint8_t>(Bit(w[0], 27));
  record.gama = Scale(SignMagnitude(Bits(w[0], 25, 16), Bit(w[0], 26)), -40);
  record.P = static_cast<std::uint8_t>(Bits(w[0], 14, 13));
  record.ln = static_cast<std::uint8_t>(Bit(w[0], 12));
  const AxisState z = DecodeAxis(w);
  record.pz = z.position;
  record.vz = z.velocity;
  record.az = z.acceleration;
}

void CKivoEPHEM1B::DecodeGlonassString4(const GlonassString& w, GlonassEphemerisRecord& record) {
  record.tau = Scale(SignMagnitude(Bits(w[0], 26, 6), Bit(w[0], 27)), -30);
  record.delta_tau = Scale(SignMagnitude(Bits(w[0], 4, 1), Bit(w[0], 5)), -30);
  // The top bit of this 5-bit value is the last bit of the first word: 1 and 3 give 19.
  record.En = static_cast<std::uint8_t>((Bit(w[0], 0) << 4) | Bits(w[1], 31, 28));
  record.P4 = static_cast<std::uint8_t>(Bit(w[1], 13));
  // The index has four bits, so it cannot pass the end of the 16-entry table.
  record.Ft = GLONASS_ACCURACY[Bits(w[1], 12, 9)];
  record.Nt = (Bits(w[1], 5, 0) << 5) | Bits(w[2], 19, 15);
  record.n = static_cast<std::uint8_t>(Bits(w[2], 14, 10));
  record.M = static_cast<std::uint8_t>(Bits(w[2], 9, 8));
  // Bn comes from string 2 and ln from string 3, so both must already be in this record. Bn has
  // three bits, and up to 3 means that its top bit is clear.
  record.usable = (record.Bn <= 3 && record.ln == 0) ? 1 : 0;
}
