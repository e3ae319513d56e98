/*
 * Covers three decoders: the binary radio status and moving-base messages, and the text reply
 * about the antenna height. Radio and Mbrtk return builders instead of finished frames, so that a
 * test can append a byte or override the length before Build. The binary tests check field values
 * and too short bodies; the antenna test runs a table of replies on objects seeded with known
 * values, so that a refused reply can be seen to leave them alone.
 */
#include "messages/KivoAntenna.h"
#include "messages/KivoMBRTK1B.h"
#include "messages/KivoRTKRADIOSTATUS1B.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

FrameBuilder Radio(std::uint8_t version) {
  FrameBuilder f("[RTKRADIOSTATUS1B]");
  // The 9 lies between runs of 0xFF, so a decoder that is one byte off reads 255 as the number of
  // corrections.
  f.Version(version).U8(2).U8(3).U16(4321).U8(17).U16(87).U32(0xFFFFFFFF).U8(0xFF).U8(9).U16(0xFFFF);
  f.U8(1).U8(6).U16(42).Float(1500.5).Float(271.25).U8(2);
  return f;  // 28 bytes
}

TEST(KivoRTKRADIOSTATUS1B, Versions) {
  CKivoRTKRADIOSTATUS1B v0;
  // The added 29th byte is a field in version 1 alone; version 0 accepts the longer body and
  // ignores it.
  ASSERT_TRUE(DecodeInto(v0, Radio(0).U8(5).Build()));
  EXPECT_EQ(v0.GetRadioKind(), 2);
  EXPECT_EQ(v0.GetRadioMode(), 3);
  EXPECT_EQ(v0.GetNetworkId(), 4321);
  EXPECT_EQ(v0.GetRadioChannel(), 17);
  EXPECT_EQ(v0.GetDataReceivedPercent(), 87);
  EXPECT_EQ(v0.GetSatCorrections(), 9);
  EXPECT_EQ(v0.GetConnectionValid(), 1);
  EXPECT_EQ(v0.GetBaseStatus(), 6);
  EXPECT_EQ(v0.GetLocationNumber(), 42);
  // Exact comparison works because these values are sums of powers of two, which a float holds
  // without rounding.
  EXPECT_EQ(v0.GetBaseDistance(), 1500.5f);
  EXPECT_EQ(v0.GetBaseDirection(), 271.25f);
  EXPECT_EQ(v0.GetConnectionKind(), 2);
  EXPECT_EQ(v0.GetSatCorrectionsExtra(), 0);  // version 0 carries none

  CKivoRTKRADIOSTATUS1B v1;
  ASSERT_TRUE(DecodeInto(v1, Radio(1).U8(5).Build()));
  EXPECT_EQ(v1.GetSatCorrectionsExtra(), 5);

  // Bodies that end before their fields: refused, nothing read past them.
  CKivoRTKRADIOSTATUS1B shortOne;
  // 28 bytes are a whole version 0 body but one byte short for version 1.
  EXPECT_TRUE(DecodeInto(shortOne, Radio(0).Build()));
  EXPECT_FALSE(DecodeInto(shortOne, Radio(1).Build()));
  EXPECT_EQ(shortOne.GetNetworkId(), 4321);  // unchanged by the refused decode
  EXPECT_FALSE(DecodeInto(shortOne, FrameBuilder("[RTKRADIOSTATUS1B]").Build()));
}

FrameBuilder Mbrtk(std::uint8_t status, float heading) {
  FrameBuilder f("[MBRTK1B]");
  f.U32(345678).U16(12).U8(status).Float(heading).Float(0.25).Float(1.5).Float(-2.5).Float(0.125);
  f.U16(10).U16(11).U16(12).Float(0.5).Float(-0.5).Float(0.0).U16(150).U16(900);
  return f;  // 49 bytes
}

TEST(KivoMBRTK1B, FieldsSizesAndNonFiniteFloats) {
  CKivoMBRTK1B m;
  ASSERT_TRUE(DecodeInto(m, Mbrtk(0xB5, 123.5f).Build()));
  // The status byte 0xB5 is 1011 0101 in bits and supplies all five flags and modes checked below;
  // bits 4 and 5 make up navigation mode 3.
  EXPECT_EQ(m.GetTow(), 345678u);
  EXPECT_EQ(m.GetBaseId(), 12);
  EXPECT_EQ(m.IsNavValid(), 1);
  EXPECT_EQ(m.Is3D(), 0);
  EXPECT_EQ(m.GetRtkMode(), 1);
  EXPECT_EQ(m.GetNavMode(), 3);
  EXPECT_EQ(m.IsAmbFixed(), 1);
  EXPECT_EQ(m.GetHeading(), 123.5f);
  EXPECT_EQ(m.GetHeadingRms(), 0.25f);
  EXPECT_EQ(m.GetBaselineEast(), -2.5f);
  EXPECT_EQ(m.GetRmsUp(), 12);
  EXPECT_EQ(m.GetVelEast(), -0.5f);
  EXPECT_EQ(m.GetRtkLatency(), 150);
  EXPECT_EQ(m.GetBaseLatency(), 900);

  // The whole message has L = 49 + 9 = 58, so 57 is one too few.
  EXPECT_FALSE(DecodeInto(m, Mbrtk(0, 1.0f).Length(57).Build()));
  // A heading that is not finite does not refuse the message: the decode succeeds and the value
  // becomes 0.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    CKivoMBRTK1B n;
    ASSERT_TRUE(DecodeInto(n, Mbrtk(0, bad).Build()));
    EXPECT_EQ(n.GetHeading(), 0.0f);
  }
}

TEST(KivoAntenna, Replies) {
  // OFF carries no numbers and keeps the earlier heights, hence its 7s. Heights are kept in 16
  // signed bits, so 70000 wraps to 4464. In refused rows the on column is not used.
  struct Case {
    std::string reply;
    bool ok;
    int on, phaseCenter, slantRange, radius;
  };
  const Case cases[] = {
      {"[ANTENNAHEIGHT]OFF\r\n", true, 0, 7, 7, 7},
      {"[ANTENNAHEIGHT]ON,1524,1600,82\r\n", true, 1, 1524, 1600, 82},
      {"[ANTENNAHEIGHT]ON, -5 ,70000,0\r\n", true, 1, -5, 70000 - 65536, 0},
      {"[ANTENNAHEIGHT]ON,1524\r\n", false, 7, 7, 7, 7},
      {"[ANTENNAHEIGHT]OFF,1\r\n", false, 7, 7, 7, 7},
      {"[ANTENNAHEIGHT]\r\n", false, 7, 7, 7, 7},
      {"[OK]\r\n", false, 7, 7, 7, 7},
      // The text ends at a zero byte: what follows is not part of the reply.
      {std::string("[ANTENNAHEIGHT]ON,1,2\0,3\r\n", 26), false, 7, 7, 7, 7},
  };
  for (const Case& c : cases) {
    KivoAntenna a;
    // Start from known values so a refused reply shows it changed nothing.
    const std::string seed = "[ANTENNAHEIGHT]ON,7,7,7";
    // The seed has no line end and must still decode.
    ASSERT_TRUE(a.Decode(reinterpret_cast<const std::uint8_t*>(seed.data()), static_cast<int>(seed.size())));
    const bool ok = a.Decode(reinterpret_cast<const std::uint8_t*>(c.reply.data()), static_cast<int>(c.reply.size()));
    EXPECT_EQ(ok, c.ok) << c.reply;
    // After a refusal the object is still on, as the seed left it.
    EXPECT_EQ(a.IsOn(), c.ok ? c.on : 1) << c.reply;
    EXPECT_EQ(a.GetPhaseCenterHeight(), c.phaseCenter) << c.reply;
    EXPECT_EQ(a.GetSlantRange(), c.slantRange) << c.reply;
    EXPECT_EQ(a.GetAntennaRadius(), c.radius) << c.reply;
  }
  // The reply is read only within the count given.
  const std::string reply = "[ANTENNAHEIGHT]ON,1,2,3";
  KivoAntenna a;
  // Two bytes fewer leave "ON,1,2": the third number lies in memory right behind but must not be
  // read.
  EXPECT_FALSE(a.Decode(reinterpret_cast<const std::uint8_t*>(reply.data()), static_cast<int>(reply.size()) - 2));
}

}  // namespace
