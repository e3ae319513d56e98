/*
 * Checks how CKivoPHASENAVSTATUS1B decodes its two layouts, chosen by the version in the frame: 1
 * for the compact one with scaled integers, 0 for the full one with floating-point positions. The
 * Append helpers write a header or one satellite block to a FrameBuilder, and Decode builds the
 * frame and runs the class on it. A frame needs its version, then a header, then as many blocks as
 * the header's last byte announces. The tests cover the smallest accepted lengths, the value of
 * each kind of field and blocks that are missing or cut short.
 */
#include "messages/KivoPHASENAVSTATUS1B.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/common/FrameBuilder.h"

namespace {

// 66 bytes.
void AppendPhaseCompactHeader(FrameBuilder& f, std::uint8_t numBlocks) {
  // Latitude and longitude are in 1/2048 arc second, so -2048 * 3600 is -1 degree and 2048 * 1800
  // is half a degree. The byte after them refines both, and 2500 is a height in thousandths.
  f.I32(-2048 * 3600).I32(2048 * 1800).U8(0x80).I32(2500);
  f.U16(1024).U16(512).U16(2048).U16(77);
  f.U8(1).U8(2).U8(3).U8(4);
  f.U32(0x01010101).U32(0x02020202).U32(0x03030303).U8(0x44);
  f.U8(5).U8(6).U8(7);
  f.U32(0xA1).U32(0xA2).U32(0xA3);
  f.U16(1500).I16(-250).U16(20);
  f.U16(8).U16(9).U16(10);
  f.U8(numBlocks);
}

// 67 bytes.
void AppendPhaseFullHeader(FrameBuilder& f, std::uint8_t numBlocks) {
  f.Double(45.5).Double(-73.25).Double(120.75);
  f.Float(0.5).Float(0.25).Float(1.5).U16(77);
  f.U8(1).U8(2).U8(3).U8(4);
  f.U32(0x01010101).U8(0x44);
  f.U8(5).U8(6).U8(7);
  f.U32(0xA1);
  f.U16(1500).I16(-250).U16(20);
  f.U16(8).U16(9).U16(10);
  f.U8(numBlocks);
}

// A compact block takes 21 bytes. Satellite type and number share the first byte, and the azimuth
// is stored halved so that it fits in one byte.
void AppendPhaseCompactBlock(FrameBuilder& f, std::uint8_t satByte) {
  f.U8(satByte).U32(0xCAFE).U8(100).U8(30).I16(-1).I16(2).I16(-3).U16(4).I16(-5).I16(6).U16(7);
}

// A full block takes 23 bytes, two more than a compact one, because azimuth and elevation are 16
// bits wide. The first byte is the plain PRN.
void AppendPhaseFullBlock(FrameBuilder& f, std::uint8_t prn) {
  f.U8(prn).U32(0xCAFE).U16(300).U16(30).I16(-1).I16(2).I16(-3).U16(4).I16(-5).I16(6).U16(7);
}

bool Decode(CKivoPHASENAVSTATUS1B& m, const FrameBuilder& f) {
  // The frame is kept in a local so that the pointer passed to Decode stays valid for the whole
  // call.
  const auto frame = f.Build();
  return m.Decode(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

TEST(KivoPHASENAVSTATUS1BTest, HeaderSizeTests) {
  struct Case {
    int version;
    int length;
    bool decodes;
  };
  // The length L counts 9 bytes besides the body, so the 66-byte compact header needs L = 75 and
  // the 67-byte full header needs 76. L = 75 is therefore accepted or refused depending on the
  // version alone.
  for (const Case& c : {Case{1, 74, false}, Case{1, 75, true}, Case{0, 75, false}, Case{0, 76, true}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", L = " << c.length);
    FrameBuilder f("[PHASENAVSTATUS1B]");
    // An all-zero body also announces zero satellite blocks, so the header size is the only limit
    // being tested.
    f.Version(static_cast<std::uint8_t>(c.version)).Zeros(static_cast<std::size_t>(c.length - 9));
    CKivoPHASENAVSTATUS1B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}

TEST(KivoPHASENAVSTATUS1BTest, CompactLayout) {
  FrameBuilder f("[PHASENAVSTATUS1B]");
  f.Version(1);
  AppendPhaseCompactHeader(f, 2);
  AppendPhaseCompactBlock(f, 0x62);
  AppendPhaseCompactBlock(f, 0x07);
  CKivoPHASENAVSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_TRUE(m.IsCompact());
  // The high four bits of the 0x80 byte add 8/32768 arc second to the latitude, even though the
  // latitude is negative. The low four bits are 0, which leaves the longitude at exactly 0.5.
  EXPECT_DOUBLE_EQ(m.GetLatitude(), -1.0 + 8.0 / 32768.0 / 3600.0);
  EXPECT_DOUBLE_EQ(m.GetLongitude(), 0.5);
  EXPECT_DOUBLE_EQ(m.GetHeight(), 2.5);
  EXPECT_FLOAT_EQ(m.GetRmsN(), 1.0f);
  EXPECT_FLOAT_EQ(m.GetRmsE(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetRmsU(), 2.0f);
  EXPECT_EQ(m.GetFilterTime(), 77);
  EXPECT_EQ(m.GetAmbProcCount(), 1);
  EXPECT_EQ(m.GetRoveUsedNum(), 4);
  EXPECT_EQ(m.GetSpareWord(2), 0x03030303u);
  EXPECT_EQ(m.GetSpareByte(), 0x44);
  EXPECT_EQ(m.GetErrorCode(), 5);
  EXPECT_EQ(m.GetKfState(), 6);
  EXPECT_EQ(m.GetMinAge(), 7);
  EXPECT_EQ(m.GetGpsAmbSet(), 0xA1u);
  EXPECT_EQ(m.GetGlnAmbSet(), 0xA2u);
  EXPECT_EQ(m.GetWasAmbSet(), 0xA3u);
  EXPECT_FLOAT_EQ(m.GetFormalScale(), 1.5f);
  EXPECT_FLOAT_EQ(m.GetTropo(), -0.25f);
  EXPECT_FLOAT_EQ(m.GetTropoSigma(), 0.02f);
  EXPECT_EQ(m.GetQuickStartMode(), 8);
  EXPECT_EQ(m.GetStartStatus(), 9);
  EXPECT_EQ(m.GetQrxDelayTime(), 10);
  ASSERT_EQ(m.GetNumSatBlocks(), 2);
  const CPhaseNavSatStatus* b = m.GetSatBlock(0);
  // 0x62 is 3 * 32 + 2: type 3, with the PRN expected 120 above the low five bits. The second
  // block's 0x07 has type 0 and keeps its number, 7.
  EXPECT_EQ(b->GetPrn(), 122);
  EXPECT_EQ(b->GetSatType(), 3);
  EXPECT_EQ(b->GetSatStatus(), 0xCAFEu);
  EXPECT_EQ(b->GetAzimuth(), 200);
  EXPECT_EQ(b->GetElevation(), 30);
  EXPECT_EQ(b->GetRcCode(), -1);
  EXPECT_EQ(b->GetRcPhase(), 2);
  EXPECT_EQ(b->GetAmb(), -3);
  EXPECT_EQ(b->GetAmbSigma(), 4);
  EXPECT_EQ(b->GetDgpsCorr(), -5);
  EXPECT_EQ(b->GetIonoCorr(), 6);
  EXPECT_EQ(b->GetCorrAge(), 7);
  EXPECT_EQ(m.GetSatBlock(1)->GetPrn(), 7);
  EXPECT_EQ(m.GetSatBlock(1)->GetSatType(), 0);
  EXPECT_THROW(m.GetSatBlock(2), std::out_of_range);
}

TEST(KivoPHASENAVSTATUS1BTest, FullLayout) {
  FrameBuilder f("[PHASENAVSTATUS1B]");
  f.Version(0);
  AppendPhaseFullHeader(f, 1);
  AppendPhaseFullBlock(f, 0x62);
  CKivoPHASENAVSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_FALSE(m.IsCompact());
  EXPECT_DOUBLE_EQ(m.GetLatitude(), 45.5);
  EXPECT_DOUBLE_EQ(m.GetLongitude(), -73.25);
  EXPECT_DOUBLE_EQ(m.GetHeight(), 120.75);
  EXPECT_FLOAT_EQ(m.GetRmsN(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetRmsU(), 1.5f);
  EXPECT_EQ(m.GetSpareWord(0), 0x01010101u);
  // The full header carries one spare word and one ambiguity set where the compact one has three
  // of each. The getters for the absent ones return 0.
  EXPECT_EQ(m.GetSpareWord(1), 0u);
  EXPECT_EQ(m.GetSpareByte(), 0x44);
  EXPECT_EQ(m.GetMinAge(), 7);
  EXPECT_EQ(m.GetGpsAmbSet(), 0xA1u);
  EXPECT_EQ(m.GetGlnAmbSet(), 0u);
  EXPECT_FLOAT_EQ(m.GetTropo(), -0.25f);
  EXPECT_EQ(m.GetQrxDelayTime(), 10);
  const CPhaseNavSatStatus* b = m.GetSatBlock(0);
  // The same byte that means PRN 122 in the compact layout is taken whole here, giving PRN 98 and
  // type 0.
  EXPECT_EQ(b->GetPrn(), 0x62);
  EXPECT_EQ(b->GetSatType(), 0);
  EXPECT_EQ(b->GetAzimuth(), 300);
  EXPECT_EQ(b->GetCorrAge(), 7);
}

// The satellite blocks are bounded by the body: announced blocks that are not all there refuse the
// message rather than being read from past its end.
TEST(KivoPHASENAVSTATUS1BTest, BlocksAreBoundedByBody) {
  struct Case {
    const char* name;
    int version;
    std::uint8_t announced;
    int present;
    // Zero bytes added after the complete blocks to form a partial one: 20 is one short of a
    // compact block, 22 one short of a full block.
    std::size_t extraBytes;
    bool decodes;
  };
  const Case cases[] = {
      {"compact, two of two", 1, 2, 2, 0, true},
      {"compact, one of two", 1, 2, 1, 0, false},
      {"compact, second block one byte short", 1, 2, 1, 20, false},
      {"compact, 255 announced, none there", 1, 255, 0, 0, false},
      {"full, one of one", 0, 1, 1, 0, true},
      {"full, block one byte short", 0, 1, 0, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[PHASENAVSTATUS1B]");
    f.Version(static_cast<std::uint8_t>(c.version));
    if (c.version == 1) {
      AppendPhaseCompactHeader(f, c.announced);
    } else {
      AppendPhaseFullHeader(f, c.announced);
    }
    for (int i = 0; i < c.present; ++i) {
      if (c.version == 1) {
        AppendPhaseCompactBlock(f, 1);
      } else {
        AppendPhaseFullBlock(f, 1);
      }
    }
    f.Zeros(c.extraBytes);
    CKivoPHASENAVSTATUS1B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}
