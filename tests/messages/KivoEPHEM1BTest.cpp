/*
 * Packs EPHEM1B messages bit by bit, decodes them with CKivoEPHEM1B and compares the getters with
 * values worked out by hand from the same bits. The sample functions supply raw words, AppendGps
 * and AppendGlonass write them into a FrameBuilder body behind the SV or slot byte, and Decode
 * builds the frame and hands it to the decoder. A GPS record takes 73 bytes (SV byte plus 24 words
 * of three bytes), a GLONASS record 49 (slot byte plus four strings of three 32-bit words);
 * version 1 puts a system byte in front. One decoder object holds both records, so the last test
 * sends several messages through the same object and checks what survives.
 */
#include "messages/KivoEPHEM1B.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace {

// The value of pi that the GPS interface fixes for scaling angles. It lies about 7e-15 from the
// nearest double to pi, some 15 units in the last place, while EXPECT_DOUBLE_EQ accepts four, so
// M_PI would fail the angle checks.
constexpr double GPS_PI = 3.1415926535898;

// ldexp gives exact powers of two, so the expected values bring in no rounding of their own.
double P2(int power) { return std::ldexp(1.0, power); }

// Subframes 1..3, words 3..10 each.
std::array<std::uint32_t, 24> SampleGpsWords() {
  // Words not set below stay zero, and fields split over two words rely on that. M0 takes its top
  // byte 0x80 from subframe 2 word 4 and its low 24 bits from word 5, which makes 0x80000000, the
  // most negative value, or -pi after scaling.
  std::array<std::uint32_t, 24> w{};
  // Maps to the flat order of transmission: subframe 3 word 10 is (3 - 1) * 8 + 10 - 3 = 23, the
  // last element. Words 1 and 2 have no place in the array, so a word below 3 would land in the
  // previous subframe or before the array.
  auto sf = [&w](int subframe, int word) -> std::uint32_t& { return w[static_cast<std::size_t>((subframe - 1) * 8 + word - 3)]; };
  // The low two bits are the top of IODC, whose other eight bits open word 8: 0b11 and 0x45
  // together give 0x345.
  sf(1, 3) = (1000u << 14) | (2u << 12) | (5u << 8) | (0x2Au << 2) | 0b11u;
  sf(1, 4) = 1u << 23;
  sf(1, 7) = 0xFF;
  sf(1, 8) = (0x45u << 16) | 0x1234;
  sf(1, 9) = (0xFEu << 16) | 0x8000;
  // A 22-bit field of ones above two unused bits, so af0 is -1 unit; reading it without sign
  // extension would give 4194303 units instead.
  sf(1, 10) = 0x3FFFFFu << 2;
  sf(2, 3) = (0x77u << 16) | 0xFFE0;
  sf(2, 4) = (0x0100u << 8) | 0x80;
  // The low byte 0x01 is the top of the 32-bit eccentricity: 0x01000000 is 2^24, and scaled by
  // 2^-33 it gives 2^-9.
  sf(2, 6) = (0xFFFFu << 8) | 0x01;
  sf(2, 8) = (0x0001u << 8) | 0xA1;
  sf(2, 9) = 0x0D4E00;
  sf(2, 10) = (0x0E10u << 8) | (1u << 7);
  sf(3, 3) = (0x8000u << 8) | 0x40;
  sf(3, 5) = (2u << 8) | 0x20;
  sf(3, 7) = (0xFFF6u << 8) | 0xC0;
  sf(3, 9) = 0xFFFFFE;
  // A 14-bit two's complement field above two low bits: 0x2001 is 8193, less 16384 gives -8191.
  sf(3, 10) = 0x2001u << 2;
  return w;
}

// Writes 73 bytes, high byte of each word first. Bits above the low 24 of a word are dropped.
void AppendGps(FrameBuilder& f, std::uint8_t sv, const std::array<std::uint32_t, 24>& words) {
  f.U8(sv);
  for (std::uint32_t word : words) {
    f.U8(static_cast<std::uint8_t>(word >> 16)).U8(static_cast<std::uint8_t>(word >> 8)).U8(static_cast<std::uint8_t>(word));
  }
}

using Strings = std::array<GlonassString, 4>;

Strings SampleGlonassStrings() {
  Strings s{};
  // Signed GLONASS fields are sign and magnitude, not two's complement. Bit 11 is the sign of vx,
  // and its lowest magnitude bit is bit 20 of the next word, so vx reads -1 unit; as two's
  // complement it would be a huge negative number.
  s[0] = {(2u << 24) | (13u << 19) | (45u << 13) | (1u << 12) | (1u << 11),
          (1u << 20) | (1u << 19) | (3u << 15) | 1u, (27u << 20) | (2u << 8)};
  // tb counts quarter hours: 10 * 900 s = 9000 s. The same 10 is also expected as IODE.
  s[1] = {(5u << 25) | (1u << 24) | (10u << 17), 0, 0};
  s[2] = {(1u << 27) | (1u << 26) | (7u << 16) | (2u << 13), 0, 0};
  // En straddles two words: bit 0 here is its top bit, worth 16, and the 3 in the top four bits of
  // the next word completes 0x13. Nt is split likewise, 0x21 above 0x1F, giving 1087.
  s[3] = {(1u << 27) | (5u << 6) | (1u << 5) | (3u << 1) | 1u, (3u << 28) | (1u << 13) | (15u << 9) | 0x21u,
          (0x1Fu << 15) | (17u << 10) | (2u << 8)};
  return s;
}

void AppendGlonass(FrameBuilder& f, std::uint8_t slot, const Strings& strings) {
  f.U8(slot);
  for (const GlonassString& s : strings) {
    for (std::uint32_t word : s) f.U32(word);
  }
}

bool Decode(CKivoEPHEM1B& e, const FrameBuilder& f) {
  const auto frame = f.Build();
  return e.Decode(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

TEST(KivoEPHEM1BTest, ResolveTxWeek) {
  struct Case {
    std::uint16_t week10;
    std::uint16_t full;
    std::uint16_t expected;
  };
  // The ten-bit week is placed in the 1024-week cycle that brings it closest to the full week:
  // 1000 beside 2047 gives 1024 + 1000 = 2024, and 5 gives 2048 + 5 = 2053, past the full week.
  // 1023 beside 1024 has to step back a cycle.
  for (const Case& c : {Case{1000, 2047, 2024}, Case{5, 2047, 2053}, Case{1023, 1024, 1023}, Case{100, 2148, 2148}}) {
    EXPECT_EQ(CKivoEPHEM1B::ResolveTxWeek(c.week10, c.full), c.expected) << c.week10 << " " << c.full;
  }
}

TEST(KivoEPHEM1BTest, GpsSubframesDecodeWithoutSystemByteInVersion0) {
  FrameBuilder f("[EPHEM1B]");
  f.Week(2047).Version(0);
  AppendGps(f, 17, SampleGpsWords());
  CKivoEPHEM1B e;
  ASSERT_TRUE(Decode(e, f));
  EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GPS);
  EXPECT_EQ(e.GetSvId(), 17);
  EXPECT_EQ(e.GetValid(), 1);
  EXPECT_EQ(e.GetTxWeek(), 2024);
  EXPECT_EQ(e.GetL2Code(), 2);
  EXPECT_EQ(e.GetUra(), 5);
  EXPECT_EQ(e.GetHealth(), 0x2A);
  EXPECT_EQ(e.GetIodc(), 0x345);
  EXPECT_EQ(e.GetL2PCode(), 1);
  EXPECT_DOUBLE_EQ(e.GetTgd(), -P2(-31));
  EXPECT_DOUBLE_EQ(e.GetToc(), 0x1234 * 16.0);
  EXPECT_DOUBLE_EQ(e.GetAf2(), -2 * P2(-55));
  EXPECT_DOUBLE_EQ(e.GetAf1(), -32768 * P2(-43));
  EXPECT_DOUBLE_EQ(e.GetAf0(), -P2(-31));
  EXPECT_EQ(e.GetIode(), 0x77);
  // 0xFFE0 is -32, and the unit is 2^-5 m.
  EXPECT_DOUBLE_EQ(e.GetCrs(), -1.0);
  EXPECT_DOUBLE_EQ(e.GetDeltaN(), 256 * P2(-43) * GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetM0(), -GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetCuc(), -P2(-29));
  EXPECT_DOUBLE_EQ(e.GetE(), P2(-9));
  EXPECT_DOUBLE_EQ(e.GetCus(), P2(-29));
  EXPECT_DOUBLE_EQ(e.GetSqrtA(), std::ldexp(double(0xA10D4E00u), -19));
  // 0x0E10 is 3600, in units of 16 s.
  EXPECT_DOUBLE_EQ(e.GetToe(), 57600.0);
  EXPECT_EQ(e.GetFitInterval(), 1);
  EXPECT_DOUBLE_EQ(e.GetCic(), -32768 * P2(-29));
  EXPECT_DOUBLE_EQ(e.GetOmega0(), 0.5 * GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetCis(), 2 * P2(-29));
  EXPECT_DOUBLE_EQ(e.GetI0(), 0.25 * GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetCrc(), -10 * P2(-5));
  EXPECT_DOUBLE_EQ(e.GetArgPerigee(), -0.5 * GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetOmegaDot(), -2 * P2(-43) * GPS_PI);
  EXPECT_DOUBLE_EQ(e.GetIdot(), -8191 * P2(-43) * GPS_PI);
  EXPECT_EQ(e.GetGlonassEphemeris().valid, 0u);
}

TEST(KivoEPHEM1BTest, SystemByteOfVersion1) {
  struct Case {
    std::uint8_t system;
    bool decodes;
  };
  // The 73 zero bytes are enough for either record, so the system byte alone decides. They also
  // show that a GLONASS body may be longer than its 49 bytes.
  for (const Case& c : {Case{0, true}, Case{3, true}, Case{1, false}, Case{2, false}, Case{255, false}}) {
    SCOPED_TRACE(int(c.system));
    FrameBuilder f("[EPHEM1B]");
    f.Version(1).U8(c.system).Zeros(73);
    CKivoEPHEM1B e;
    EXPECT_EQ(Decode(e, f), c.decodes);
  }
}

TEST(KivoEPHEM1BTest, GlonassStringsDecode) {
  FrameBuilder f("[EPHEM1B]");
  f.Version(1).Week(2250).TowMs(123456789).U8(EPHEM_SYSTEM_GLONASS);
  AppendGlonass(f, 9, SampleGlonassStrings());
  CKivoEPHEM1B e;
  ASSERT_TRUE(Decode(e, f));
  EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GLONASS);
  EXPECT_EQ(e.GetSvId(), 9);
  EXPECT_EQ(e.GetValid(), 0);  // the GPS part was never decoded
  const GlonassEphemerisRecord g = e.GetGlonassEphemeris();
  EXPECT_EQ(g.valid, 1u);
  EXPECT_EQ(g.H, -5);
  EXPECT_EQ(g.P1, 45);
  // 13 h 45 min and the half-minute bit: 46800 + 2700 + 30 s.
  EXPECT_EQ(g.tk, 49530u);
  EXPECT_DOUBLE_EQ(g.vx, -P2(-20) * 1000.0);
  EXPECT_DOUBLE_EQ(g.ax, -3 * P2(-30) * 1000.0);
  // The 1 at the end of the second word stands above the 12 bits carried by the third, which hold
  // 2, so the magnitude is 4096 + 2. The factor 1000 turns kilometres into metres.
  EXPECT_DOUBLE_EQ(g.px, ((1 << 12) | 2) * P2(-11) * 1000.0);
  EXPECT_EQ(g.Bn, 5);
  EXPECT_EQ(g.P2, 1);
  EXPECT_EQ(g.IODE, 10);
  EXPECT_EQ(g.tb, 9000u);
  EXPECT_DOUBLE_EQ(g.vy, 0.0);
  EXPECT_EQ(g.P3, 1);
  EXPECT_DOUBLE_EQ(g.gama, -7 * P2(-40));
  EXPECT_EQ(g.P, 2);
  EXPECT_EQ(g.ln, 0);
  EXPECT_DOUBLE_EQ(g.tau, -5 * P2(-30));
  EXPECT_DOUBLE_EQ(g.delta_tau, -3 * P2(-30));
  EXPECT_EQ(g.En, 0x13);
  EXPECT_EQ(g.P4, 1);
  EXPECT_FLOAT_EQ(g.Ft, 516.0f);
  EXPECT_EQ(g.Nt, (0x21u << 5) | 0x1Fu);
  EXPECT_EQ(g.n, 9);  // the message's slot byte, not the string's
  EXPECT_EQ(g.M, 2);
  EXPECT_EQ(g.usable, 0);  // Bn above 3
  EXPECT_EQ(g.GLNweek, 2250);
  EXPECT_DOUBLE_EQ(g.tow, 123456.789);
}

TEST(KivoEPHEM1BTest, GlonassChannelAndUsability) {
  struct Case {
    std::uint32_t channelField;
    std::uint32_t bn;
    std::uint32_t ln;
    std::int16_t channel;
    std::uint8_t usable;
  };
  // Channel fields from 25 up stand for negative channels, field minus 32, so 27 is -5 and 25 is
  // -7, while 24 stays 24. A record is usable only with bn up to 3 and ln zero; the last two rows
  // break one condition each.
  for (const Case& c : {Case{27, 3, 0, -5, 1}, Case{24, 0, 0, 24, 1}, Case{25, 0, 1, -7, 0}, Case{31, 4, 0, -1, 0}}) {
    SCOPED_TRACE(c.channelField);
    Strings s{};
    s[0][2] = c.channelField << 20;
    s[1][0] = c.bn << 25;
    s[2][0] = c.ln << 12;
    FrameBuilder f("[EPHEM1B]");
    f.Version(1).U8(EPHEM_SYSTEM_GLONASS);
    AppendGlonass(f, 1, s);
    CKivoEPHEM1B e;
    ASSERT_TRUE(Decode(e, f));
    EXPECT_EQ(e.GetGlonassEphemeris().H, c.channel);
    EXPECT_EQ(e.GetGlonassEphemeris().usable, c.usable);
  }
}

TEST(KivoEPHEM1BTest, AccuracyCodes) {
  const float expected[16] = {1, 2, 2.5f, 4, 5, 7, 10, 12, 14, 16, 32, 64, 128, 256, 512, 516};
  for (std::uint32_t code = 0; code < 16; ++code) {
    Strings s{};
    s[3][1] = code << 9;
    GlonassEphemerisRecord g;
    // String 4 is decoded directly, without a frame, since the accuracy code sits in its second
    // word alone.
    CKivoEPHEM1B::DecodeGlonassString4(s[3], g);
    EXPECT_FLOAT_EQ(g.Ft, expected[code]) << code;
  }
}

// A body shorter than its system's record is refused, so a cut message never reads as a valid
// ephemeris.
TEST(KivoEPHEM1BTest, ShortBodyIsRefused) {
  struct Case {
    const char* name;
    int version;
    int system;  // -1: no system byte
    std::size_t recordBytes;  // after the system byte
    bool decodes;
  };
  const Case cases[] = {
      {"version 0 GPS, 72 bytes", 0, -1, 72, false},
      {"version 0 GPS, 73 bytes", 0, -1, 73, true},
      {"version 1 GPS, 72 bytes", 1, 0, 72, false},
      {"version 1 GPS, 73 bytes", 1, 0, 73, true},
      {"version 1 GLONASS, 48 bytes", 1, 3, 48, false},
      {"version 1 GLONASS, 49 bytes", 1, 3, 49, true},
      {"version 1 without system byte", 1, -1, 0, false},
      {"version 2 GPS, 1 byte", 2, -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[EPHEM1B]");
    f.Version(static_cast<std::uint8_t>(c.version));
    if (c.system >= 0) f.U8(static_cast<std::uint8_t>(c.system));
    // Every byte set, so that a decode of the record would leave its marks.
    for (std::size_t i = 0; i < c.recordBytes; ++i) f.U8(0xFF);
    CKivoEPHEM1B e;
    EXPECT_EQ(Decode(e, f), c.decodes);
    if (!c.decodes) {
      EXPECT_EQ(e.GetValid(), 0);
      EXPECT_EQ(e.GetGlonassEphemeris().valid, 0u);
    }
  }
  {
    SCOPED_TRACE("length field beyond the bytes received");
    FrameBuilder f("[EPHEM1B]");
    // The length field announces the full 73-byte record, but only 41 body bytes precede the
    // trailer. The announced length alone would pass, so the decoder has to compare it with what
    // was received.
    f.U8(1).Zeros(40).Length(9 + 73);
    CKivoEPHEM1B e;
    EXPECT_FALSE(Decode(e, f));
    EXPECT_EQ(e.GetValid(), 0);
  }
}

// The GPS and GLONASS records live side by side; a refused message changes neither, nor the
// system a caller checks first.
TEST(KivoEPHEM1BTest, RecordsSideBySideAndRefusedMessagesChangeNothing) {
  FrameBuilder gps("[EPHEM1B]");
  gps.Version(1).U8(EPHEM_SYSTEM_GPS);
  AppendGps(gps, 7, SampleGpsWords());
  FrameBuilder glonass("[EPHEM1B]");
  glonass.Version(1).U8(EPHEM_SYSTEM_GLONASS);
  AppendGlonass(glonass, 9, SampleGlonassStrings());
  FrameBuilder shortGlonass("[EPHEM1B]");
  shortGlonass.Version(1).U8(EPHEM_SYSTEM_GLONASS).Zeros(48);
  FrameBuilder shortGps("[EPHEM1B]");
  shortGps.Version(1).U8(EPHEM_SYSTEM_GPS).Zeros(72);
  FrameBuilder unknownSystem("[EPHEM1B]");
  // Long enough for a GPS record, so it can only be refused for its system byte.
  unknownSystem.Version(1).U8(5).Zeros(73);

  CKivoEPHEM1B e;
  ASSERT_TRUE(Decode(e, gps));
  const double m0 = e.GetM0();
  const std::uint16_t iodc = e.GetIodc();
  ASSERT_TRUE(Decode(e, glonass));
  EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GLONASS);
  EXPECT_EQ(e.GetSvId(), 9);
  EXPECT_EQ(e.GetValid(), 1);  // the GPS record as it was
  EXPECT_EQ(e.GetM0(), m0);
  EXPECT_EQ(e.GetIodc(), iodc);
  const GlonassEphemerisRecord g = e.GetGlonassEphemeris();
  ASSERT_EQ(g.valid, 1u);

  // Both are refused while GLONASS is the current system; a decoder that stored the system or SV
  // before checking the size would show GPS or SV 0 here.
  for (const FrameBuilder* refused : {&shortGps, &unknownSystem}) {
    EXPECT_FALSE(Decode(e, *refused));
    EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GLONASS);
    EXPECT_EQ(e.GetSvId(), 9);
    EXPECT_EQ(e.GetM0(), m0);
  }

  ASSERT_TRUE(Decode(e, gps));
  EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GPS);
  EXPECT_EQ(e.GetSvId(), 7);
  const GlonassEphemerisRecord kept = e.GetGlonassEphemeris();  // the GLONASS record as it was
  EXPECT_EQ(kept.valid, 1u);
  EXPECT_EQ(kept.n, g.n);
  EXPECT_EQ(kept.H, g.H);
  EXPECT_EQ(kept.px, g.px);
  EXPECT_EQ(kept.tb, g.tb);
  EXPECT_EQ(kept.tau, g.tau);

  // A cut GLONASS body after a good GPS ephemeris: still GPS, still SV 7.
  EXPECT_FALSE(Decode(e, shortGlonass));
  EXPECT_EQ(e.GetSystem(), EPHEM_SYSTEM_GPS);
  EXPECT_EQ(e.GetSvId(), 7);
  EXPECT_EQ(e.GetGlonassEphemeris().px, g.px);
}
