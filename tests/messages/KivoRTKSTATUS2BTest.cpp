/*
 * Checks CKivoRTKSTATUS2B against hand-built frames: a header whose last byte is the satellite
 * count, followed by that many satellite blocks. Compact and full layouts differ in both header
 * and block, so each has its own pair of Append helpers, while ExpectBlockValues holds the
 * expectations the two blocks share. The tests cover field values, the exact lengths at which a
 * body is accepted, and the compact flag that an object keeps from one message to the next. As L
 * counts 9 more than the body, the bare headers give 64 and 44.
 */
#include "messages/KivoRTKSTATUS2B.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/common/FrameBuilder.h"

namespace {

// 55 bytes.
void AppendRtk2CompactHeader(FrameBuilder& f, std::uint8_t numSat) {
  // 0x8E is 0x80 + 0x08 + 0x04 + 0x02. The getters return these parts in place, not shifted down,
  // hence the expected 128, 8, 4 and 2.
  f.U8(0x8E);
  for (std::uint32_t system = 1; system <= 3; ++system) f.U32(system * 0x100 + 1).U32(system * 0x100 + 2).U32(system * 0x100 + 3);
  f.U16(1250).U32(0xC0).U32(0xE0).U8(1).U8(2).U8(3).U8(4).U16(500).U8(6).U8(numSat);
}

// 35 bytes.
void AppendRtk2FullHeader(FrameBuilder& f, std::uint8_t numSat) {
  // Full has one system block instead of three, and adds two 16-bit values before the 1250. All
  // three are hundredths: 25, 350 and 1250 are read as 0.25, 3.5 and 12.5.
  f.U8(0x01).U32(0x101).U32(0x102).U32(0x103).U16(25).U16(350).U16(1250);
  f.U32(0xC0).U32(0xE0).U8(1).U8(2).U8(3).U8(4).U16(500).U8(6).U8(numSat);
}

void AppendRtk2CompactBlock(FrameBuilder& f, std::uint8_t satByte) {
  // 21 bytes. The azimuth fits one byte because it is sent halved: 170 is read as 340.
  f.U8(satByte).U32(0xF00D).U8(170).U8(60).I16(-250).I16(100).I16(512).I16(-100).I16(-512).I16(1024).I16(256);
}

void AppendRtk2FullBlock(FrameBuilder& f, std::uint8_t prn) {
  // 22 bytes, one more than the compact block, as the azimuth is sent whole in 16 bits.
  f.U8(prn).U32(0xF00D).U16(340).U8(60).I16(-250).I16(100).I16(512).I16(-100).I16(-512).I16(1024).I16(256);
}

bool Decode(CKivoRTKSTATUS2B& m, const FrameBuilder& f) {
  const auto frame = f.Build();
  return m.Decode(frame.data(), static_cast<int>(frame.size()));
}

void ExpectBlockValues(const CRTKSatStatus* b) {
  EXPECT_EQ(b->GetStatusBitMask(), 0xF00Du);
  EXPECT_EQ(b->GetElev(), 60);
  // Code values are sent in hundredths, so -250 is -2.5; phase and iono values in 1/1024, so 512
  // is 0.5 and 256 is 0.25.
  EXPECT_FLOAT_EQ(b->GetCa(), -2.5f);
  EXPECT_FLOAT_EQ(b->GetP1(), 1.0f);
  EXPECT_FLOAT_EQ(b->GetL1(), 0.5f);
  EXPECT_FLOAT_EQ(b->GetP2(), -1.0f);
  EXPECT_FLOAT_EQ(b->GetL2(), -0.5f);
  EXPECT_FLOAT_EQ(b->GetIono(), 1.0f);
  EXPECT_FLOAT_EQ(b->GetSigmaIono(), 0.25f);
}

}  // namespace

TEST(KivoRTKSTATUS2BTest, CompactLayout) {
  FrameBuilder f("[RTKSTATUS2B]");
  f.Version(1);
  AppendRtk2CompactHeader(f, 2);
  AppendRtk2CompactBlock(f, 0x6A);
  AppendRtk2CompactBlock(f, 0x0C);
  CKivoRTKSTATUS2B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_EQ(m.IsCompact(), 1);
  EXPECT_EQ(m.GetKfPosState(), 2);
  EXPECT_EQ(m.GetTropoState(), 4);
  EXPECT_EQ(m.GetL1L2Offset(), 8);
  EXPECT_EQ(m.GetKfNotInit(), 128);
  for (int system = 0; system < 3; ++system) {
    const std::uint32_t base = 0x100u * static_cast<std::uint32_t>(system + 1);
    EXPECT_EQ(m.GetL1Amb(system), base + 1);
    EXPECT_EQ(m.GetL2Amb(system), base + 2);
    EXPECT_EQ(m.GetIonoBit(system), base + 3);
  }
  // The compact header carries neither accuracy nor raw ratio, so both read 0.
  EXPECT_DOUBLE_EQ(m.GetAccuracy(), 0.0);
  EXPECT_DOUBLE_EQ(m.GetRawAmbRatio(), 0.0);
  EXPECT_DOUBLE_EQ(m.GetSmoothAmbRatio(), 12.5);
  EXPECT_EQ(m.GetResetCause(), 0xC0u);
  EXPECT_EQ(m.GetErrorCore(), 0xE0u);
  EXPECT_EQ(m.GetPosModel(), 1);
  EXPECT_EQ(m.GetMultipath(), 2);
  EXPECT_EQ(m.GetTimeSync(), 3);
  EXPECT_EQ(m.GetRtkEnable(), 4);
  EXPECT_EQ(m.GetAge(), 500);
  EXPECT_EQ(m.GetAgeAr(), 6);
  // Asserted before the blocks are fetched, because GetSatStatus throws for an index at or past
  // the count.
  ASSERT_EQ(m.GetNumSat(), 2);
  // The compact satellite byte packs type and number: 0x6A is 3 * 32 + 10, so type 3, whose
  // numbers start at 120, giving 130. 0x0C is type 0 and stays 12.
  EXPECT_EQ(m.GetSatStatus(0)->GetPrn(), 130);
  EXPECT_EQ(m.GetSatStatus(0)->GetSatType(), 3);
  EXPECT_EQ(m.GetSatStatus(0)->GetAzim(), 340);
  ExpectBlockValues(m.GetSatStatus(0));
  EXPECT_EQ(m.GetSatStatus(1)->GetPrn(), 12);
  EXPECT_EQ(m.GetSatStatus(1)->GetSatType(), 0);
  EXPECT_THROW(m.GetSatStatus(2), std::out_of_range);
  EXPECT_THROW(m.GetIonoBit(3), std::out_of_range);
}

TEST(KivoRTKSTATUS2BTest, FullLayout) {
  FrameBuilder f("[RTKSTATUS2B]");
  f.Version(0);
  AppendRtk2FullHeader(f, 1);
  AppendRtk2FullBlock(f, 0x6A);
  CKivoRTKSTATUS2B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_EQ(m.IsCompact(), 0);
  EXPECT_EQ(m.GetKfPosState(), 1);
  EXPECT_EQ(m.GetKfNotInit(), 0);
  EXPECT_EQ(m.GetL1Amb(RTK_SYSTEM_GPS), 0x101u);
  EXPECT_EQ(m.GetIonoBit(RTK_SYSTEM_GPS), 0x103u);
  EXPECT_EQ(m.GetL1Amb(RTK_SYSTEM_SBAS), 0u);
  EXPECT_DOUBLE_EQ(m.GetAccuracy(), 0.25);
  EXPECT_DOUBLE_EQ(m.GetRawAmbRatio(), 3.5);
  EXPECT_DOUBLE_EQ(m.GetSmoothAmbRatio(), 12.5);
  EXPECT_EQ(m.GetAgeAr(), 6);
  ASSERT_EQ(m.GetNumSat(), 1);
  const CRTKSatStatus* b = m.GetSatStatus(0);
  // In the full layout the same byte is the plain number, 106, and no type is taken from it.
  EXPECT_EQ(b->GetPrn(), 0x6A);
  EXPECT_EQ(b->GetSatType(), 0);
  EXPECT_EQ(b->GetAzim(), 340);
  ExpectBlockValues(b);
}

TEST(KivoRTKSTATUS2BTest, SizeTests) {
  struct Case {
    const char* name;
    int version;
    std::uint8_t numSat;
    int length;
    bool decodes;
  };
  // With three blocks the least L is 55 + 3 * 21 + 9 = 127 for compact and 35 + 3 * 22 + 9 = 110
  // for full.
  const Case cases[] = {
      {"compact header, L = 63", 1, 0, 63, false},
      {"compact header, L = 64", 1, 0, 64, true},
      {"compact, 3 blocks, L = 126", 1, 3, 126, false},
      {"compact, 3 blocks, L = 127", 1, 3, 127, true},
      {"full header, L = 41", 0, 0, 41, false},
      {"full header, L = 44", 0, 0, 44, true},
      {"full, 3 blocks, L = 107", 0, 3, 107, false},
      {"full, 3 blocks, L = 110", 0, 3, 110, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[RTKSTATUS2B]");
    f.Version(static_cast<std::uint8_t>(c.version));
    if (c.version == 1) {
      AppendRtk2CompactHeader(f, c.numSat);
    } else {
      AppendRtk2FullHeader(f, c.numSat);
    }
    f.Zeros(static_cast<std::size_t>(c.numSat) * 22);
    // Sets L apart from the bytes written. At L = 126 the frame still holds enough bytes for three
    // compact blocks, so the refusal comes from the stated length.
    f.Length(static_cast<std::uint16_t>(c.length));
    CKivoRTKSTATUS2B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}

// The full layout's tests count 33 of its 35 header bytes, so they let through a body that ends
// up to two bytes before what the decoder reads. Those bytes would come from the frame's trailer;
// such a body is refused.
TEST(KivoRTKSTATUS2BTest, FullLayoutIsBoundedByBody) {
  struct Case {
    std::uint8_t numSat;
    int length;
  };
  // Both lengths just below the needed 44 and 110, without blocks and with three.
  for (const Case& c : {Case{0, 42}, Case{0, 43}, Case{3, 108}, Case{3, 109}}) {
    SCOPED_TRACE(c.length);
    FrameBuilder f("[RTKSTATUS2B]");
    f.Version(0);
    AppendRtk2FullHeader(f, c.numSat);
    f.Zeros(static_cast<std::size_t>(c.numSat) * 22);
    f.Length(static_cast<std::uint16_t>(c.length));
    CKivoRTKSTATUS2B m;
    EXPECT_FALSE(Decode(m, f));
  }
}

TEST(KivoRTKSTATUS2BTest, CompactFlagIsSticky) {
  CKivoRTKSTATUS2B m;
  FrameBuilder compact("[RTKSTATUS2B]");
  compact.Version(1);
  AppendRtk2CompactHeader(compact, 0);
  ASSERT_TRUE(Decode(m, compact));
  FrameBuilder next("[RTKSTATUS2B]");
  next.Version(0);
  AppendRtk2CompactHeader(next, 1);
  // 0x65 is 3 * 32 + 5. Getting 125 shows that the block was read as compact despite version 0;
  // the full layout would give 101.
  AppendRtk2CompactBlock(next, 0x65);
  ASSERT_TRUE(Decode(m, next));
  EXPECT_EQ(m.IsCompact(), 1);
  EXPECT_EQ(m.GetSatStatus(0)->GetPrn(), 125);
}
