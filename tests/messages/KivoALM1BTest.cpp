/*
 * Checks how CKivoALM1B decodes the [ALM1B] message, which carries a GPS, GLONASS or SBAS almanac
 * in one of several layouts. Helpers build pages and strings bit by bit, FrameBuilder wraps them
 * into a frame, and the tests compare the decoder's getters with values worked out from the raw
 * bits. Decoding a GLONASS almanac also writes channels into the shared GlonassFrequencyPlan, so
 * the fixture restores that plan after each test. Other tests cover refused messages and what one
 * decoder object keeps between messages.
 */
#include "messages/KivoALM1B.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "messages/GlonassFrequencyPlan.h"
#include "tests/common/FrameBuilder.h"

namespace {

using Page = std::array<std::uint32_t, 8>;

// Writes the low 24 bits, most significant byte first; higher bits are dropped. A page of eight
// such words therefore takes 24 bytes.
void AppendWord24(FrameBuilder& f, std::uint32_t word) {
  f.U8(static_cast<std::uint8_t>(word >> 16)).U8(static_cast<std::uint8_t>(word >> 8)).U8(static_cast<std::uint8_t>(word));
}

// The GPS form of the message: header values, 32 SV pages and the three extra pages.
struct GpsForm {
  std::uint16_t receivedWeek = 2199;
  std::uint32_t receivedMs = 345600000;
  std::uint16_t almanacWeek = 2200;
  // SV pages carry this time as one byte in units of 4096 s, so the header value must be 144 x
  // 4096 = 589824 to agree with the 144 in UsableSvPage.
  std::uint32_t toa = 144 * 4096;
  std::uint8_t prn = 7;
  std::array<Page, 32> sv{};
  Page health{};
  Page ionoUtc{};
  Page config{};

  void AppendTo(FrameBuilder& f) const {
    // The header takes 2 + 4 + 2 + 4 + 1 = 13 bytes and the 35 pages 840. With the 9 bytes that
    // the length field counts outside the body this gives 862, or 863 with a type byte.
    f.U16(receivedWeek).U32(receivedMs).U16(almanacWeek).U32(toa).U8(prn);
    for (const Page& page : sv) {
      for (std::uint32_t w : page) AppendWord24(f, w);
    }
    for (const Page* page : {&health, &ionoUtc, &config}) {
      for (std::uint32_t w : *page) AppendWord24(f, w);
    }
  }
};

// A usable almanac page for one SV at the form's reference time 144 x 4096 s.
Page UsableSvPage(std::uint8_t prn) {
  Page p{};
  // The PRN sits above the 16 bits of E, whose unit is 2^-21: 0x2000 is 2^13, hence 2^-8.
  p[0] = (static_cast<std::uint32_t>(prn) << 16) | 0x2000;  // E = 2^-8
  // The inclination offset counts in 2^-19 semicircles, so 2^11 gives 2^-8 x pi, to which the
  // decoder adds 0.3 pi.
  p[1] = (144u << 16) | 0x0800;  // toa; I0 offset 2^11
  p[2] = (0xFFFFu << 8) | 0x00;  // OmegaDot -1; health 0
  // The unit is 2^-11: 10554368 / 2048 = 5153.5.
  p[3] = 10554368;  // sqrt(A) = 5153.5
  // Angles are signed 24-bit numbers in units of 2^-23 semicircles, so the lone top bit means -1
  // semicircle.
  p[4] = 0x800000;  // Omega0 = -pi
  p[5] = 0x400000;  // argument of perigee = pi / 2
  p[6] = 0;  // M0
  // AF0 is split: its upper eight bits lead the word and its lower three sit at bits 2 to 4, below
  // AF1. All eleven bits set make -1 in two's complement, so losing either part would change the
  // result.
  p[7] = 0xFF0000 | (0b001u << 5) | (0b111u << 2);  // AF0 = -1 x 2^-20, AF1 = 1 x 2^-38
  return p;
}

std::vector<std::uint8_t> GpsFrame(const GpsForm& form, bool typeByte) {
  FrameBuilder f("[ALM1B]");
  f.Week(2200);
  if (typeByte) f.U8(ALM_SYSTEM_GPS);
  form.AppendTo(f);
  return f.Build();
}

bool Decode(CKivoALM1B& alm, const std::vector<std::uint8_t>& frame) {
  return alm.Decode(frame.data(), static_cast<int>(frame.size()));
}

// GLONASS almanac string 1 and 2 of one slot.
GlonassString AlmanacString1(std::uint32_t slot) {
  GlonassString w{};
  // GLONASS numbers are a sign bit plus a magnitude, not two's complement as in the GPS pages: tau
  // is sign bit 19 with magnitude 3, which gives -3.
  w[0] = (1u << 27) | (1u << 25) | (slot << 20) | (1u << 19) | (3u << 10);  // C 1, M 1, tau -3
  w[1] = (1u << 21) | (1u << 20) | (2u << 3);  // lambda +1, i -2
  w[2] = 0x100u << 8;  // epsilon 256
  return w;
}

GlonassString AlmanacString2(std::uint32_t channelCode, std::uint32_t health) {
  GlonassString w{};
  // t_lambda runs over into the next word, so the lowest bit here weighs 2^9; in units of 2^-5 s
  // that is 512 / 32 = 16 s.
  w[0] = (1u << 27) | (1u << 12) | 1u;  // omega -1, t_lambda 1 << 9
  // The sign of dot_delta_T is the last bit of this word while its magnitude, 3, starts the next
  // one. The decoder has to join the two.
  w[1] = (1u << 22) | (4u << 1) | 1u;  // T -4, dot_delta_T negative
  w[2] = (3u << 14) | (channelCode << 9) | (health << 8);
  return w;
}

void AppendString(FrameBuilder& f, const GlonassString& w) {
  for (std::uint32_t word : w) f.U32(word);
}

class KivoALM1BTest : public ::testing::Test {
 protected:
  void TearDown() override { GlonassFrequencyPlan::Instance().ResetToInitialPlan(); }
};

}  // namespace

TEST_F(KivoALM1BTest, FormIsChosenByLengthAndTypeByte) {
  struct Case {
    const char* name;
    int length;  // length field; the body is filled to it
    int type;  // -1: no type byte
    bool decodes;
    std::uint8_t system;
  };
  // A GLONASS body of a type byte and 24 slots of 24 bytes accounts for 586. Length 588 adds a
  // two-byte day number and 610 two time strings of 12 bytes, while 594 leaves 8 bytes over.
  const Case cases[] = {
      {"862 is GPS without type byte", 862, -1, true, ALM_SYSTEM_GPS},
      {"863 with type 0 is GPS", 863, 0, true, ALM_SYSTEM_GPS},
      {"586 is refused", 586, 0, false, 0},
      {"594 with type 3 is GLONASS", 594, 3, true, ALM_SYSTEM_GLONASS},
      {"594 with type 2 is SBAS", 594, 2, true, ALM_SYSTEM_SBAS},
      {"588 with type 3 is GLONASS", 588, 3, true, ALM_SYSTEM_GLONASS},
      {"610 with type 3 is GLONASS", 610, 3, true, ALM_SYSTEM_GLONASS},
      {"869 with type 0 is GPS", 869, 0, true, ALM_SYSTEM_GPS},
      {"type 1 is refused", 594, 1, false, 0},
      {"type 4 is refused", 863, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[ALM1B]");
    if (c.type >= 0) f.U8(static_cast<std::uint8_t>(c.type));
    // An SBAS form announces no records; the rest of the body is zeros.
    f.Zeros(static_cast<std::size_t>(c.length - 9) - f.BodySize());
    CKivoALM1B alm;
    ASSERT_EQ(Decode(alm, f.Build()), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(alm.GetAlmanacSystem(), c.system);
    }
  }
}

TEST_F(KivoALM1BTest, GpsAlmanacPageDecodes) {
  GpsForm form;
  form.sv[2] = UsableSvPage(3);
  CKivoALM1B alm;
  ASSERT_TRUE(Decode(alm, GpsFrame(form, false)));
  EXPECT_EQ(alm.GetAlmReceivedWeek(), 2199);
  EXPECT_EQ(alm.GetAlmReceivedMs(), 345600000u);
  EXPECT_EQ(alm.GetAlmWeek(), 2200);
  EXPECT_EQ(alm.GetAlmToa(), 144u * 4096u);
  EXPECT_EQ(alm.GetAlmPrn(), 7);

  const double pi = std::numbers::pi;
  ASSERT_TRUE(alm.HasGpsAlmanac(3));
  // A page of zeros names PRN 0, which does not match its position.
  EXPECT_FALSE(alm.HasGpsAlmanac(4));  // empty page
  EXPECT_EQ(alm.GetAlmanacWeek(3), 2200);
  EXPECT_EQ(alm.GetAlmanacToa(3), 144 * 4096);
  EXPECT_EQ(alm.GetAlmanacHealth(3), 0);
  EXPECT_DOUBLE_EQ(alm.GetE(3), std::ldexp(1.0, -8));
  EXPECT_DOUBLE_EQ(alm.GetI0(3), std::ldexp(1.0, -8) * pi + 0.3 * pi);
  EXPECT_DOUBLE_EQ(alm.GetAlmOmegaDot(3), -std::ldexp(1.0, -38) * pi);
  EXPECT_DOUBLE_EQ(alm.GetAlmSqrt(3), 5153.5);
  EXPECT_DOUBLE_EQ(alm.GetAlmOmega0(3), -pi);
  EXPECT_DOUBLE_EQ(alm.GetArgPerigee(3), pi / 2);
  EXPECT_DOUBLE_EQ(alm.GetM0(3), 0.0);
  EXPECT_DOUBLE_EQ(alm.GetAf0(3), -std::ldexp(1.0, -20));
  EXPECT_DOUBLE_EQ(alm.GetAf1(3), std::ldexp(1.0, -38));
  EXPECT_DOUBLE_EQ(alm.GetA(3), 5153.5 * 5153.5);
  EXPECT_DOUBLE_EQ(alm.GetN(3), std::sqrt(3.986005e14 / std::pow(5153.5 * 5153.5, 3)));
  EXPECT_DOUBLE_EQ(alm.GetESquared(3), std::ldexp(1.0, -16));
  // Despite its name this getter returns the square root of 1 - e^2.
  EXPECT_DOUBLE_EQ(alm.GetOneMinE2(3), std::sqrt(1.0 - std::ldexp(1.0, -16)));
  // The node is moved back by the Earth's rotation over the reference time, about 43.01 rad, and
  // is not wrapped: the expected value is near -46.15 rad.
  EXPECT_DOUBLE_EQ(alm.GetOmega0Ref(3), -pi - 7.2921151467e-5 * 144 * 4096);
  // This rate has the Earth's rotation subtracted; GetAlmOmegaDot returns the broadcast rate
  // alone.
  EXPECT_DOUBLE_EQ(alm.GetOmegaDot(3), -std::ldexp(1.0, -38) * pi - 7.2921151467e-5);
  EXPECT_DOUBLE_EQ(alm.GetSinArgP(3), 1.0);
  // pi / 2 has no exact double, so its cosine is tiny rather than zero and needs a tolerance.
  EXPECT_NEAR(alm.GetCosArgP(3), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(alm.GetSinI0(3), std::sin(alm.GetI0(3)));
  EXPECT_DOUBLE_EQ(alm.GetCosI0(3), std::cos(alm.GetI0(3)));
}

TEST_F(KivoALM1BTest, UnusableGpsPagesKeepPrnZero) {
  GpsForm form;
  form.sv[0] = UsableSvPage(1);
  form.sv[0][1] = (145u << 16) | 0x0800;  // reference time differs from the header's
  form.sv[1] = UsableSvPage(2);
  // The raw unit is 1/2048, so multiplying by 2048 sets the square root directly. The accepted
  // range includes 5300.
  form.sv[1][3] = 4999 * 2048;  // sqrt(A) below 5000
  form.sv[2] = UsableSvPage(3);
  form.sv[2][3] = 5301 * 2048;  // above 5300
  form.sv[3] = UsableSvPage(4);
  form.sv[3][3] = 5300 * 2048;  // the upper bound itself is usable
  // This page lies in the fifth position but names SV 9. It is not stored under 5.
  form.sv[4] = UsableSvPage(9);  // the page names another SV
  CKivoALM1B alm;
  ASSERT_TRUE(Decode(alm, GpsFrame(form, true)));
  EXPECT_FALSE(alm.HasGpsAlmanac(1));
  EXPECT_FALSE(alm.HasGpsAlmanac(2));
  EXPECT_FALSE(alm.HasGpsAlmanac(3));
  EXPECT_TRUE(alm.HasGpsAlmanac(4));
  EXPECT_FALSE(alm.HasGpsAlmanac(5));
  EXPECT_FALSE(alm.HasGpsAlmanac(0));
  EXPECT_FALSE(alm.HasGpsAlmanac(33));
  // HasGpsAlmanac answers false outside 1 to 32, but the value getters throw, so callers have to
  // check the number first.
  EXPECT_THROW(alm.GetM0(0), std::out_of_range);
  EXPECT_THROW(alm.GetA(33), std::out_of_range);
}

TEST_F(KivoALM1BTest, IonosphereUtcHealthAndConfigurationPages) {
  GpsForm form;
  // Fields follow each other across the words. The first word has an unused top byte, then alpha0
  // = 0xFF = -1 and alpha1 = 1. 0x02FE7F holds alpha2 = 2, alpha3 = -2 and beta0 = 127. UTC A0 has
  // its upper 24 bits in the fifth word and its lowest 8 at the top of the sixth: 1 x 2^8 x 2^-30
  // = 2^-22.
  form.ionoUtc = {0x00FF01, 0x02FE7F, 0x800103, 0xFFFFFF, 0x000001, (0x90u << 8) | 0x99, (0xF0u << 16) | (0x9Au << 8) | 5,
                  0x12u << 16};
  // Each word packs four 6-bit health values with the lowest SV number in the highest bits. Words
  // 1 to 6 cover SV 1 to 24.
  form.health[1] = (0x3Fu << 18) | (1u << 12) | (2u << 6) | 3u;  // SV 1..4
  form.health[6] = (10u << 18) | (11u << 12) | (12u << 6) | 13u;  // SV 21..24
  form.config[0] = 0x009ABC;  // SV 1..4 codes
  form.config[1] = 0x123456;  // SV 5..10
  // The anti-spoof codes, 4 bits each, end in this word, and the 6-bit health values of SV 25 to
  // 32 begin in its low bits. Health for those eight therefore comes from the configuration page,
  // not the health page.
  form.config[5] = (0x1234u << 8) | 0x2A;  // SV 29..32 codes, SV 25 health
  form.config[6] = (1u << 18) | (2u << 12) | (3u << 6) | 4u;  // SV 26..29 health
  form.config[7] = (5u << 18) | (6u << 12) | (7u << 6);  // SV 30..32 health
  CKivoALM1B alm;
  EXPECT_EQ(alm.IsIonosphereValid(), 0u);
  ASSERT_TRUE(Decode(alm, GpsFrame(form, false)));

  EXPECT_EQ(alm.IsIonosphereValid(), 1u);
  EXPECT_DOUBLE_EQ(alm.GetIonoAlpha0(), -std::ldexp(1.0, -30));
  EXPECT_DOUBLE_EQ(alm.GetIonoAlpha1(), std::ldexp(1.0, -27));
  EXPECT_DOUBLE_EQ(alm.GetIonoAlpha2(), 2 * std::ldexp(1.0, -24));
  EXPECT_DOUBLE_EQ(alm.GetIonoAlpha3(), -2 * std::ldexp(1.0, -24));
  EXPECT_DOUBLE_EQ(alm.GetIonoBeta0(), 127 * 2048.0);
  EXPECT_DOUBLE_EQ(alm.GetIonoBeta1(), -128 * 16384.0);
  EXPECT_DOUBLE_EQ(alm.GetIonoBeta2(), 65536.0);
  EXPECT_DOUBLE_EQ(alm.GetIonoBeta3(), 3 * 65536.0);

  EXPECT_DOUBLE_EQ(alm.GetUtcA1(), -std::ldexp(1.0, -50));
  EXPECT_DOUBLE_EQ(alm.GetUtcA0(), std::ldexp(1.0, -22));
  EXPECT_EQ(alm.GetUtcRefTime(), 0x90u * 4096u);
  // The page sends eight bits of the week: 0x99 = 153 near week 2200 = 8 x 256 + 152 becomes 2201.
  EXPECT_EQ(alm.GetUtcRefWeek(), 2201);
  // The leap second count is a signed byte: 0xF0 = 240 - 256 = -16.
  EXPECT_EQ(alm.GetUtcLeapTimeDelta(), -16);
  EXPECT_EQ(alm.GetUtcLeapSecRefWeek(), 2202);
  EXPECT_EQ(alm.GetUtcLeapSecRefDay(), 5);
  EXPECT_EQ(alm.GetUtcLeapSeconds(), 18);

  const std::uint8_t health[] = {0x3F, 1, 2, 3};
  for (int sv = 1; sv <= 4; ++sv) EXPECT_EQ(alm.GetSvHealth(sv), health[sv - 1]) << sv;
  EXPECT_EQ(alm.GetSvHealth(21), 10);
  EXPECT_EQ(alm.GetSvHealth(24), 13);
  EXPECT_EQ(alm.GetSvHealth(25), 0x2A);
  EXPECT_EQ(alm.GetSvHealth(26), 1);
  EXPECT_EQ(alm.GetSvHealth(29), 4);
  EXPECT_EQ(alm.GetSvHealth(30), 5);
  EXPECT_EQ(alm.GetSvHealth(32), 7);
  // Out-of-range SV numbers give 0 here instead of an exception, so a 0 alone does not show that
  // the number was valid.
  EXPECT_EQ(alm.GetSvHealth(0), 0);
  EXPECT_EQ(alm.GetSvHealth(33), 0);

  const std::uint8_t codes[] = {0x9, 0xA, 0xB, 0xC, 1, 2, 3, 4, 5, 6};
  for (int sv = 1; sv <= 10; ++sv) EXPECT_EQ(alm.GetAntiSpoof(sv), codes[sv - 1]) << sv;
  EXPECT_EQ(alm.GetAntiSpoof(29), 1);
  EXPECT_EQ(alm.GetAntiSpoof(32), 4);
  EXPECT_EQ(alm.GetAntiSpoof(0), 0);
}

TEST_F(KivoALM1BTest, ResolveWeek) {
  struct Case {
    std::uint16_t week;
    std::uint8_t low8;
    std::uint16_t expected;
  };
  // The result is the week with these low eight bits that lies nearest to the reference. For 1023
  // and 2 that is 1026, not 770; for 1030 and 250 it is 1018, not 1274. The last case is close to
  // the limit: 2327 is 127 weeks ahead, 2071 would be 129 back.
  for (const Case& c : {Case{1023, 2, 1026}, Case{1030, 250, 1018}, Case{100, 200, 200}, Case{2200, 0x98, 2200},
                        Case{2200, 0x17, 2327}}) {
    EXPECT_EQ(CKivoALM1B::ResolveWeek(c.week, c.low8), c.expected) << c.week << " " << int(c.low8);
  }
}

TEST_F(KivoALM1BTest, AlmanacHealth) {
  struct Case {
    std::uint8_t health;
    std::uint16_t bad;
  };
  // A nonzero code is not bad in itself: 0x07 and 0x19 pass, while 0x02, 0x1A and 0x1F fail. 0x20
  // and 0x80 show that bits above the low five count as well.
  for (const Case& c : {Case{0x20, 1}, Case{0x00, 0}, Case{0x02, 1}, Case{0x07, 0}, Case{0x80, 1}, Case{0x1A, 1},
                        Case{0x19, 0}, Case{0x1F, 1}}) {
    EXPECT_EQ(CKivoALM1B::IsAlmanacHealthBad(c.health), c.bad) << int(c.health);
  }
  GpsForm form;
  form.sv[0] = UsableSvPage(1);
  form.sv[0][2] |= 0x20;
  CKivoALM1B alm;
  ASSERT_TRUE(Decode(alm, GpsFrame(form, false)));
  // The stored health is the good or bad flag, so the page's raw 0x20 comes back as 1.
  EXPECT_EQ(alm.GetAlmanacHealth(1), 1);
}

TEST_F(KivoALM1BTest, GlonassAlmanacStrings) {
  GlonassAlmanacRecord r;
  CKivoALM1B::DecodeGlonassAlmanacString1(AlmanacString1(5), r);
  CKivoALM1B::DecodeGlonassAlmanacString2(AlmanacString2(26, 0), r);
  const double pi = 3.1415926535898;
  EXPECT_EQ(r.C, 1);
  EXPECT_EQ(r.M, 1);
  EXPECT_EQ(r.n, 5);
  EXPECT_DOUBLE_EQ(r.tau, -3 * std::ldexp(1.0, -18));
  EXPECT_DOUBLE_EQ(r.lambda, std::ldexp(1.0, -20) * pi);
  EXPECT_DOUBLE_EQ(r.i, -2 * std::ldexp(1.0, -20) * pi + 1.0995574287564276);
  EXPECT_DOUBLE_EQ(r.epsilon, 256 * std::ldexp(1.0, -20));
  EXPECT_DOUBLE_EQ(r.omega, -std::ldexp(1.0, -15) * pi);
  EXPECT_DOUBLE_EQ(r.t_lambda, 16.0);
  EXPECT_DOUBLE_EQ(r.T, 43200.0 - 4 * std::ldexp(1.0, -9));
  EXPECT_DOUBLE_EQ(r.dot_delta_T, -3 * std::ldexp(1.0, -14));
  // Channel codes wrap at 32 for negative channels: 26 - 32 = -6. Code 24 below stays 24.
  EXPECT_EQ(r.H, -6);
  EXPECT_EQ(r.l, 0);

  CKivoALM1B::DecodeGlonassAlmanacString2(AlmanacString2(24, 1), r);
  EXPECT_EQ(r.H, 24);
  EXPECT_EQ(r.l, 1);
}

TEST_F(KivoALM1BTest, GlonassTimeStrings) {
  GlonassString t1{};
  t1[0] = (1000u << 17) | (1u << 16) | 0x0001;  // Na 1000; tau_c sign, magnitude high part 1
  t1[1] = (3u << 17) | (7u << 11) | (1u << 10) | 2u;  // tau_c low part 3; N4 7; tau_gps sign, high part 2
  t1[2] = (5u << 9) | (1u << 8);  // tau_gps low part 5; l 1
  GlonassString t2{};
  t2[0] = (1u << 27) | (9u << 17) | (4u << 7) | (2u << 5);  // B1 -9, B2 +4, KP 2
  GlonassTimeRecord r;
  CKivoALM1B::DecodeGlonassTimeString1(t1, r);
  CKivoALM1B::DecodeGlonassTimeString2(t2, r);
  EXPECT_EQ(r.Na, 1000u);
  // The high part 1 stands above 15 low bits holding 3, so the magnitude is 32768 + 3 = 32771 in
  // units of 2^-31 s.
  EXPECT_DOUBLE_EQ(r.tau_c, -std::ldexp(double((1u << 15) | 3u), -31));
  EXPECT_EQ(r.N4, 7);
  // The joined value, 2 x 2048 + 5 = 4101, counts in units of 2^-30 days; the factor 86400 turns
  // it into seconds.
  EXPECT_DOUBLE_EQ(r.tau_gps, -std::ldexp(double((2u << 11) | 5u), -30) * 86400.0);
  EXPECT_EQ(r.l, 1);
  EXPECT_DOUBLE_EQ(r.B1, -9 * std::ldexp(1.0, -10));
  EXPECT_DOUBLE_EQ(r.B2, 4 * std::ldexp(1.0, -16));
  EXPECT_EQ(r.KP, 2);
}

TEST_F(KivoALM1BTest, GlonassFormsFillRecordsAndFrequencyPlan) {
  auto& plan = GlonassFrequencyPlan::Instance();
  ASSERT_EQ(plan.GetSlotChannel(5), 0);

  struct Case {
    int length;
    std::uint32_t expectedNa;
  };
  // The day number depends on the layout: 594 has none and yields 0, 588 carries it as a plain
  // 16-bit value, and 610 takes it from the first time string.
  for (const Case& c : {Case{594, 0}, Case{588, 731}, Case{610, 1000}}) {
    SCOPED_TRACE(c.length);
    // The previous round left channel -6 in slot 5, which would let this round pass without any
    // update.
    plan.ResetToInitialPlan();
    FrameBuilder f("[ALM1B]");
    f.U8(ALM_SYSTEM_GLONASS);
    if (c.length == 588) f.U16(731);
    if (c.length == 610) {
      AppendString(f, {1000u << 17, 0, 0});
      AppendString(f, {(2u << 5), 0, 0});
    }
    for (int slot = 1; slot <= 24; ++slot) {
      if (slot == 5) {
        AppendString(f, AlmanacString1(5));
        AppendString(f, AlmanacString2(26, 0));  // channel -6
      } else {
        // 24 zero bytes stand for both strings of an empty slot.
        f.Zeros(24);
      }
    }
    f.Zeros(static_cast<std::size_t>(c.length - 9) - f.BodySize());
    CKivoALM1B alm;
    const auto frame = f.Build();
    ASSERT_TRUE(alm.Decode(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(alm.GetAlmanacSystem(), ALM_SYSTEM_GLONASS);
    const GlonassAlmanacRecord r = alm.GetGlonassAlmanac(5);
    EXPECT_EQ(r.n, 5);
    EXPECT_EQ(r.valid, 1u);
    EXPECT_EQ(r.H, -6);
    EXPECT_EQ(r.Na, c.expectedNa);
    EXPECT_EQ(alm.GetGlonassAlmanac(1).valid, 0u);  // C = 0
    // The day number is set even in a slot whose record is invalid, so valid has to be tested on
    // its own.
    EXPECT_EQ(alm.GetGlonassAlmanac(1).Na, c.expectedNa);
    EXPECT_EQ(alm.GetGlonassUtc().valid, c.length == 610 ? 1u : 0u);
    if (c.length == 610) {
      EXPECT_EQ(alm.GetGlonassUtc().KP, 2);
    }
    EXPECT_EQ(plan.GetSlotChannel(5), -6);
    EXPECT_DOUBLE_EQ(plan.GetSlotL1Wavelength(5), GlonassFrequencyPlan::GetChannelL1Wavelength(-6 + 7));
  }
  CKivoALM1B alm;
  EXPECT_THROW(alm.GetGlonassAlmanac(0), std::out_of_range);
  EXPECT_THROW(alm.GetGlonassAlmanac(25), std::out_of_range);
}

TEST_F(KivoALM1BTest, SbasRecordsAreScaledAndStoredByPrn) {
  FrameBuilder f("[ALM1B]");
  f.U8(ALM_SYSTEM_SBAS).U8(4);
  auto record = [&f](std::uint8_t prn) {
    // A record takes 1 + 1 + 12 + 6 + 2 = 22 bytes. The raw values are small, so each scale factor
    // can be read from the expected result.
    f.U8(prn).U8(0x5A).I32(-1).I32(2).I32(1).I16(-3).I16(4).I16(1).U16(10);
  };
  record(120);
  record(138);
  record(119);  // no slot: passed over
  record(139);  // no slot: passed over
  f.Zeros(static_cast<std::size_t>(99 - 9) - f.BodySize());  // L = 99, a multiple of 11
  const auto frame = f.Build();
  CKivoALM1B alm;
  ASSERT_TRUE(alm.Decode(frame.data(), static_cast<int>(frame.size())));
  EXPECT_EQ(alm.GetAlmanacSystem(), ALM_SYSTEM_SBAS);

  SbasAlmanacRecord r;
  ASSERT_TRUE(alm.GetSbasAlmanac(0, r));
  EXPECT_EQ(r.PRN, 120);
  EXPECT_EQ(r.data, 0x5A);
  // X and Y count in 2600 m and Z in 26000 m; the velocities below use 10, 10 and 60, and t0 uses
  // 64 s.
  EXPECT_DOUBLE_EQ(r.X, -2600.0);
  EXPECT_DOUBLE_EQ(r.Y, 5200.0);
  EXPECT_DOUBLE_EQ(r.Z, 26000.0);
  EXPECT_DOUBLE_EQ(r.VX, -30.0);
  EXPECT_DOUBLE_EQ(r.VY, 40.0);
  EXPECT_DOUBLE_EQ(r.VZ, 60.0);
  EXPECT_EQ(r.t0, 640u);
  // Records are found by PRN - 120, so indexes 0 to 18 cover PRN 120 to 138 whatever their order
  // in the message.
  ASSERT_TRUE(alm.GetSbasAlmanac(18, r));
  EXPECT_EQ(r.PRN, 138);
  for (int index = 1; index < 18; ++index) EXPECT_FALSE(alm.GetSbasAlmanac(index, r)) << index;
  EXPECT_FALSE(alm.GetSbasAlmanac(-1, r));
  EXPECT_FALSE(alm.GetSbasAlmanac(19, r));
}

// A form that does not fit in the body refuses the message before anything is stored: no
// ionosphere validity, no frequency channel written into the shared plan.
TEST_F(KivoALM1BTest, FormLargerThanBodyIsRefused) {
  {
    SCOPED_TRACE("GPS form in a 594-byte message");
    FrameBuilder f("[ALM1B]");
    GpsForm form;
    // Nonzero ionosphere data follows the shortened body, so a decoder that read past the length
    // field would have something to store.
    form.ionoUtc[0] = 0x00FF01;
    f.U8(ALM_SYSTEM_GPS);
    form.AppendTo(f);
    // The length field says 594, the frame carries the whole GPS form behind it.
    const auto frame = f.Length(594).Build();
    CKivoALM1B alm;
    EXPECT_FALSE(alm.Decode(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(alm.IsIonosphereValid(), 0u);
  }
  {
    SCOPED_TRACE("GLONASS form in a 572-byte message");
    auto& plan = GlonassFrequencyPlan::Instance();
    FrameBuilder f("[ALM1B]");
    f.U8(ALM_SYSTEM_GLONASS);
    for (int slot = 1; slot <= 24; ++slot) {
      AppendString(f, AlmanacString1(static_cast<std::uint32_t>(slot)));
      // Code 26 means channel -6, which no slot has initially, so a write to any slot would show
      // in the comparison below.
      AppendString(f, AlmanacString2(26, 0));
    }
    const auto frame = f.Length(572).Build();
    CKivoALM1B alm;
    EXPECT_FALSE(alm.Decode(frame.data(), static_cast<int>(frame.size())));
    for (int slot = 1; slot <= 24; ++slot) EXPECT_EQ(plan.GetSlotChannel(slot), GlonassFrequencyPlan::GetInitialChannel(slot));
  }
  {
    SCOPED_TRACE("GPS length field beyond the bytes received");
    FrameBuilder f("[ALM1B]");
    f.Zeros(100);
    // The length matches a GPS form, but about 100 body bytes are there instead of 853.
    const auto frame = f.Length(862).Build();
    CKivoALM1B alm;
    EXPECT_FALSE(alm.Decode(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(alm.IsIonosphereValid(), 0u);
  }
}

TEST_F(KivoALM1BTest, SbasCountIsBoundedByBody) {
  struct Case {
    std::uint8_t count;
    bool decodes;
  };
  // L = 33: the body holds the type byte, the count and exactly one record.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{255, false}}) {
    SCOPED_TRACE(int(c.count));
    FrameBuilder f("[ALM1B]");
    f.U8(ALM_SYSTEM_SBAS).U8(c.count).U8(125).U8(0).Zeros(20);
    const auto frame = f.Build();
    ASSERT_EQ(f.LengthField(), 33);
    CKivoALM1B alm;
    EXPECT_EQ(alm.Decode(frame.data(), static_cast<int>(frame.size())), c.decodes);
    SbasAlmanacRecord r;
    EXPECT_EQ(alm.GetSbasAlmanac(5, r), c.decodes && c.count == 1);
  }
}

// The three systems' almanacs live side by side: a decode of one system, accepted or refused,
// leaves the others as they were. An SBAS record whose PRN has no slot (below 120 or above 138)
// is passed over without touching its neighbours.
TEST_F(KivoALM1BTest, SystemsSideBySide) {
  GpsForm form;
  form.sv[6] = UsableSvPage(7);
  FrameBuilder glonass("[ALM1B]");
  glonass.U8(ALM_SYSTEM_GLONASS);
  AppendString(glonass, {1000u << 17, 0, 0});
  AppendString(glonass, {(2u << 5), 0, 0});
  for (int slot = 1; slot <= 24; ++slot) {
    AppendString(glonass, AlmanacString1(static_cast<std::uint32_t>(slot)));
    AppendString(glonass, AlmanacString2(26, 0));
  }
  ASSERT_EQ(glonass.LengthField(), 610);
  FrameBuilder sbas("[ALM1B]");
  sbas.U8(ALM_SYSTEM_SBAS).U8(3);
  for (std::uint8_t prn : {119, 125, 139}) sbas.U8(prn).U8(0x5A).I32(-1).I32(2).I32(1).I16(-3).I16(4).I16(1).U16(10);
  sbas.Zeros(static_cast<std::size_t>(77 - 9) - sbas.BodySize());  // L = 77, a multiple of 11
  FrameBuilder refusedSbas("[ALM1B]");
  refusedSbas.U8(ALM_SYSTEM_SBAS).U8(2).U8(126).U8(0).Zeros(20);  // two records announced, one there

  // One decoder object takes the whole sequence, because what it keeps from message to message is
  // the subject here.
  CKivoALM1B alm;
  ASSERT_TRUE(Decode(alm, GpsFrame(form, true)));
  ASSERT_TRUE(alm.HasGpsAlmanac(7));
  const double a = alm.GetA(7);
  ASSERT_TRUE(Decode(alm, glonass.Build()));
  const GlonassAlmanacRecord slot24 = alm.GetGlonassAlmanac(24);
  ASSERT_EQ(slot24.valid, 1u);
  ASSERT_TRUE(Decode(alm, sbas.Build()));
  EXPECT_FALSE(Decode(alm, refusedSbas.Build()));

  EXPECT_EQ(alm.GetAlmanacSystem(), ALM_SYSTEM_SBAS);
  SbasAlmanacRecord r;
  ASSERT_TRUE(alm.GetSbasAlmanac(5, r));
  EXPECT_EQ(r.PRN, 125);
  EXPECT_FALSE(alm.GetSbasAlmanac(6, r));  // the refused message's PRN 126
  for (int index = 0; index < CKivoALM1B::SBAS_SLOT_COUNT; ++index) {
    if (index != 5) {
      EXPECT_FALSE(alm.GetSbasAlmanac(index, r)) << index;
    }
  }
  EXPECT_TRUE(alm.HasGpsAlmanac(7));
  EXPECT_EQ(alm.GetA(7), a);
  const GlonassTimeRecord utc = alm.GetGlonassUtc();
  EXPECT_EQ(utc.valid, 1u);
  EXPECT_EQ(utc.Na, 1000u);
  EXPECT_EQ(utc.KP, 2);
  EXPECT_EQ(utc.tau_c, 0.0);
  const GlonassAlmanacRecord kept = alm.GetGlonassAlmanac(24);
  EXPECT_EQ(kept.valid, 1u);
  EXPECT_EQ(kept.n, 24);
  EXPECT_EQ(kept.H, slot24.H);
  EXPECT_EQ(kept.Na, slot24.Na);

  // A GPS decode leaves the GLONASS and SBAS parts; a refused GPS message leaves the GPS part.
  form.sv[6] = Page{};
  FrameBuilder cutGps("[ALM1B]");
  cutGps.Zeros(100).Length(862);
  EXPECT_FALSE(Decode(alm, cutGps.Build()));
  EXPECT_TRUE(alm.HasGpsAlmanac(7));
  ASSERT_TRUE(Decode(alm, GpsFrame(form, true)));
  EXPECT_FALSE(alm.HasGpsAlmanac(7));
  EXPECT_EQ(alm.GetAlmanacSystem(), ALM_SYSTEM_GPS);
  EXPECT_TRUE(alm.GetSbasAlmanac(5, r));
  EXPECT_EQ(alm.GetGlonassUtc().Na, 1000u);
}
