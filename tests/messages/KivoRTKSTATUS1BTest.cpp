/*
 * Builds RTKSTATUS1B frames field by field and checks that CKivoRTKSTATUS1B gives the same values
 * back through its getters. The Append helpers write the body's parts in the order the decoder
 * reads them: start, system blocks, then base and age; the local Decode builds the frame and hands
 * it over. Version 1 selects the compact layout and version 0 the full one, unless the same object
 * has already decoded a compact message. The lengths called L count 9 more than the body's bytes.
 */
#include "messages/KivoRTKSTATUS1B.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/common/FrameBuilder.h"

namespace {

// The 15 bytes before the system blocks.
void AppendCompactStart(FrameBuilder& f, std::uint8_t presence) {
  // 0x52 carries two fields: its high half is read as position mode 5, its low half as DGPS mode
  // 2. The presence byte has to stay last, since the blocks it announces follow it directly.
  f.U8(3).U8(0x52).U16(1001).U8(10).U8(11).U8(8).U8(7).U16(2).U32(65000).U8(presence);
}

// 12 bytes. Three neighbouring values reveal swapped fields, and base tells which system a block
// was written for.
void AppendSystemBlock(FrameBuilder& f, std::uint32_t base) { f.U32(base + 1).U32(base + 2).U32(base + 3); }

// 14 bytes. The negative coordinates show that the sign of the 32-bit values survives decoding.
void AppendBaseAndAge(FrameBuilder& f) { f.I32(-2048).I32(4096).I32(-1).U16(150); }

bool Decode(CKivoRTKSTATUS1B& m, const FrameBuilder& f) {
  const auto frame = f.Build();
  return m.Decode(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

TEST(KivoRTKSTATUS1BTest, CompactSystemBlocksFollowPresenceByte) {
  struct Case {
    std::uint8_t presence;
    bool gps, glonass, sbas;
  };
  // Bit 0 announces GPS, bit 1 GLONASS and bit 4 SBAS, so 0x13 is all three. 0xEC sets the other
  // five bits and must announce nothing.
  for (const Case& c : {Case{0x13, true, true, true}, Case{0x02, false, true, false}, Case{0x00, false, false, false},
                        Case{0x11, true, false, true}, Case{0xEC, false, false, false}}) {
    SCOPED_TRACE(int(c.presence));
    FrameBuilder f("[RTKSTATUS1B]");
    f.Version(1);
    AppendCompactStart(f, c.presence);
    if (c.gps) AppendSystemBlock(f, 0x100);
    if (c.glonass) AppendSystemBlock(f, 0x200);
    if (c.sbas) AppendSystemBlock(f, 0x300);
    AppendBaseAndAge(f);
    CKivoRTKSTATUS1B m;
    ASSERT_TRUE(Decode(m, f));
    EXPECT_EQ(m.IsCompact(), 1);
    const bool present[] = {c.gps, c.glonass, c.sbas};
    for (int system = 0; system < 3; ++system) {
      // Values are looked up by system, not by place in the body: with presence 0x02 the GLONASS
      // block comes first, yet 0x201 must be found at index 1, and indexes 0 and 2 read 0.
      const std::uint32_t base = 0x100u * static_cast<std::uint32_t>(system + 1);
      EXPECT_EQ(m.GetL1Amb(system), present[system] ? base + 1 : 0u) << system;
      EXPECT_EQ(m.GetL2Amb(system), present[system] ? base + 2 : 0u) << system;
      EXPECT_EQ(m.GetWlAmb(system), present[system] ? base + 3 : 0u) << system;
    }
    EXPECT_EQ(m.GetBaseN(), -2048);
    EXPECT_EQ(m.GetBaseE(), 4096);
    EXPECT_EQ(m.GetBaseU(), -1);
    EXPECT_EQ(m.GetCorrAge(), 150);
  }
}

TEST(KivoRTKSTATUS1BTest, CompactFields) {
  FrameBuilder f("[RTKSTATUS1B]");
  f.Version(1);
  AppendCompactStart(f, 0);
  AppendBaseAndAge(f);
  CKivoRTKSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_EQ(m.GetNavStatus(), 3);
  EXPECT_EQ(m.GetPosSolMode(), 5);
  EXPECT_EQ(m.GetDgpsMode(), 2);
  EXPECT_EQ(m.GetRefStnId(), 1001);
  EXPECT_EQ(m.GetNumSatTrackBase(), 10);
  EXPECT_EQ(m.GetNumSatTrackRover(), 11);
  EXPECT_EQ(m.GetNumUsedL1(), 8);
  EXPECT_EQ(m.GetNumUsedL2(), 7);
  EXPECT_EQ(m.GetSearchFlag(), 2);
  EXPECT_EQ(m.GetSearchDuration(), 65000u);
  // Valid system indexes are 0 to 2, whichever blocks were present.
  EXPECT_THROW(m.GetL1Amb(3), std::out_of_range);
  EXPECT_THROW(m.GetWlAmb(-1), std::out_of_range);
}

TEST(KivoRTKSTATUS1BTest, FullLayout) {
  FrameBuilder f("[RTKSTATUS1B]");
  f.Version(0);
  // Here the two modes have a byte each and the satellite counts 16 bits; 300 to 303 would not
  // survive being read as single bytes.
  f.U8(1).U8(4).U8(6).U16(1001).U16(300).U16(301).U16(302).U16(303).U16(1).U32(99);
  AppendSystemBlock(f, 0x100);
  AppendBaseAndAge(f);
  ASSERT_EQ(f.BodySize(), 45u);
  CKivoRTKSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_EQ(m.IsCompact(), 0);
  EXPECT_EQ(m.GetNavStatus(), 1);
  EXPECT_EQ(m.GetPosSolMode(), 4);
  EXPECT_EQ(m.GetDgpsMode(), 6);
  EXPECT_EQ(m.GetNumSatTrackBase(), 300);
  EXPECT_EQ(m.GetNumUsedL2(), 303);
  EXPECT_EQ(m.GetSearchDuration(), 99u);
  EXPECT_EQ(m.GetL1Amb(RTK_SYSTEM_GPS), 0x101u);
  EXPECT_EQ(m.GetWlAmb(RTK_SYSTEM_GPS), 0x103u);
  // The full layout has one system block, which is stored as GPS; GLONASS stays 0.
  EXPECT_EQ(m.GetL1Amb(RTK_SYSTEM_GLONASS), 0u);
  EXPECT_EQ(m.GetCorrAge(), 150);
}

TEST(KivoRTKSTATUS1BTest, SizeTests) {
  struct Case {
    int version;
    int length;
    bool decodes;
  };
  // The limits are the shortest bodies plus 9: 15 + 14 + 9 = 38 for compact without system blocks,
  // 45 + 9 = 54 for full.
  for (const Case& c : {Case{1, 37, false}, Case{1, 38, true}, Case{0, 53, false}, Case{0, 54, true}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", L = " << c.length);
    FrameBuilder f("[RTKSTATUS1B]");
    f.Version(static_cast<std::uint8_t>(c.version)).Zeros(static_cast<std::size_t>(c.length - 9));
    CKivoRTKSTATUS1B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}

TEST(KivoRTKSTATUS1BTest, CompactFlagIsSticky) {
  CKivoRTKSTATUS1B m;
  FrameBuilder compact("[RTKSTATUS1B]");
  compact.Version(1);
  AppendCompactStart(compact, 0);
  AppendBaseAndAge(compact);
  ASSERT_TRUE(Decode(m, compact));
  FrameBuilder next("[RTKSTATUS1B]");
  next.Version(0);
  // This body has 15 + 12 + 14 = 41 bytes, so L is 50. That is below the 54 of the full layout, so
  // the message decodes only if the object still reads it as compact.
  AppendCompactStart(next, 0x02);
  AppendSystemBlock(next, 0x200);
  AppendBaseAndAge(next);
  ASSERT_TRUE(Decode(m, next));
  EXPECT_EQ(m.IsCompact(), 1);
  EXPECT_EQ(m.GetPosSolMode(), 5);
  EXPECT_EQ(m.GetL1Amb(RTK_SYSTEM_GLONASS), 0x201u);
}

// The compact size test does not count the system blocks; a presence byte that announces more
// than the body holds refuses the message instead of reading past the body.
TEST(KivoRTKSTATUS1BTest, CompactSystemBlocksAreBoundedByBody) {
  struct Case {
    const char* name;
    std::uint8_t presence;
    int blocksPresent;
    bool decodes;
  };
  // With no block there, L is 38 and passes the minimum, but 0x13 calls for 36 bytes more.
  const Case cases[] = {
      {"three announced, three there", 0x13, 3, true},
      {"three announced, none there", 0x13, 0, false},
      {"three announced, two there", 0x13, 2, false},
      {"one announced, none there", 0x10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[RTKSTATUS1B]");
    f.Version(1);
    AppendCompactStart(f, c.presence);
    for (int i = 0; i < c.blocksPresent; ++i) AppendSystemBlock(f, 0x100);
    AppendBaseAndAge(f);
    CKivoRTKSTATUS1B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}
