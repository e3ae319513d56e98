/*
 * Builds CHNLSTATUS1B frames byte by byte, decodes them and compares what the getters return with
 * the values written. FullHeader starts the version 0 layout and CompactHeader the one read for
 * versions 1 and 2; a test then appends satellite blocks, each directly followed by its own
 * channel blocks, and calls Build. The counts in the headers are plain bytes that nothing ties to
 * the blocks appended, so a test can announce more than it supplies and expect a refusal.
 */
#include "messages/KivoCHNLSTATUS1B.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes 12 body bytes (1 + 1 + 4 + 1 + 1 + 4). L also counts 9 bytes outside the body, so this
// header alone gives L = 21. A frame meant to decode must have at least numBlk satellite blocks
// appended by the caller.
FrameBuilder FullHeader(std::uint8_t numBlk) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Version(0).U8(numBlk).U8(1).U32(0xA5A5A5A5).U8(44).U8(3).U32(1234);
  return f;
}

// Writes 9 body bytes. The fixed 0x8A holds start type 2 in its top two bits and GetVisCount's 10
// below them, and 0x40 yields position status 1. The caller chooses b0 and b8 because both pack
// two values: b8 carries the satellite count in its low bits and the GetAlmAvail flag above them.
FrameBuilder CompactHeader(std::uint8_t version, std::uint8_t b0, std::uint8_t b8) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Version(version).U8(b0).U8(7).U32(555).U8(0x8A).U8(0x40).U8(b8);
  return f;
}

TEST(KivoCHNLSTATUS1B, FullLayout) {
  FrameBuilder f = FullHeader(2);
  // A full satellite block takes 7 bytes and ends in its channel count; that many channel blocks
  // of 8 bytes must come next, before the following satellite.
  f.U8(17).U8(0).U16(359).U8(45).U8(9).U8(2);               // satellite 1: two channels
  f.U8(4).U8(0x81).U8(6).U8(3).U8(180).I8(-25).U8(7).U8(0x5A);
  f.U8(5).U8(0x02).U8(6).U8(11).U8(160).I8(90).U8(8).U8(0x10);
  f.U8(2).U8(3).U16(10).U8(5).U8(0).U8(0);                   // satellite 2: none
  CKivoCHNLSTATUS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  EXPECT_EQ(m.GetSatBlockCount(), 2);
  EXPECT_EQ(m.GetCoopTrk(), 1);
  EXPECT_EQ(m.GetSatBitMask(), 0xA5A5A5A5u);
  EXPECT_EQ(m.GetCvCn0(), 44);
  EXPECT_EQ(m.GetCvState(), 3);
  EXPECT_EQ(m.GetCvChannel(), 1234u);
  // The full header has no bytes for these four values, so they must read as zero.
  EXPECT_EQ(m.GetStartType(), 0);
  EXPECT_EQ(m.GetVisCount(), 0);
  EXPECT_EQ(m.GetAlmAvail(), 0);
  EXPECT_EQ(m.GetPosStatus(), 0);
  const ChnlStatusSatBlock* sat = m.GetSatBlock(0);
  EXPECT_EQ(sat->GetPrn(), 17);
  EXPECT_EQ(sat->GetAzimuth(), 359);
  EXPECT_EQ(sat->GetElevation(), 45);
  EXPECT_EQ(sat->GetCorrAge(), 9);
  ASSERT_EQ(sat->GetChnlBlockCount(), 2);
  const ChnlStatusChnlBlock* ch = sat->GetChnlBlock(0);
  EXPECT_EQ(ch->GetChannelNumber(), 4);
  EXPECT_EQ(ch->GetCode(), 0x81);
  // The bandwidth byte is a code and not a number of hertz: 3 stands for 10 Hz, while the second
  // channel's 11 has no bandwidth and gives -1.
  EXPECT_EQ(ch->GetLoopBandwidthHz(), 10.0f);
  EXPECT_EQ(ch->GetCn0(), 180);
  EXPECT_EQ(ch->GetCostas(), -25);
  EXPECT_EQ(ch->GetTimeout(), 7);
  EXPECT_EQ(ch->GetChannelMode(), 0x5A);
  // The mode byte 0x5A is returned whole by GetChannelMode and also split in halves: 5 from the
  // upper four bits, 10 from the lower four.
  EXPECT_EQ(ch->GetAllocation(), 5);
  EXPECT_EQ(ch->GetChnlMM(), 10);
  EXPECT_EQ(sat->GetChnlBlock(1)->GetLoopBandwidthHz(), -1.0f);
  EXPECT_EQ(m.GetSatBlock(1)->GetChnlBlockCount(), 0);
  EXPECT_THROW(m.GetSatBlock(2), std::out_of_range);
  EXPECT_THROW(sat->GetChnlBlock(2), std::out_of_range);
  EXPECT_THROW(m.GetSatBlock(-1), std::out_of_range);
}

TEST(KivoCHNLSTATUS1B, SizesAndVersions) {
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
  };
  // The refused sizes mostly sit one byte under a limit: 12 bytes for the full header, 7 for its
  // satellite block, 8 for its channel block; 9, 4 and 6 for the compact layout.
  const Case cases[] = {
      {"full, no satellites, L = 21", FullHeader(0).Build(), true},
      {"full, one satellite, six bytes left", FullHeader(1).Zeros(6).Build(), false},
      {"full, channel block cut short", FullHeader(1).U8(1).U8(0).U16(0).U8(0).U8(0).U8(1).Zeros(7).Build(), false},
      {"full header of 11 bytes", FrameBuilder("[CHNLSTATUS1B]").Zeros(11).Build(), false},
      {"compact header of 8 bytes", FrameBuilder("[CHNLSTATUS1B]").Version(1).Zeros(8).Build(), false},
      {"compact, no satellites", CompactHeader(1, 0, 0).Build(), true},
      {"compact, one satellite, 3 bytes", CompactHeader(1, 0, 1).Zeros(3).Build(), false},
      {"compact, channel of 5 bytes", CompactHeader(2, 0, 1).U8(1).U8(1).U16(0).Zeros(5).Build(), false},
      {"version 3", CompactHeader(3, 0, 0).Build(), false},
      // The count claims more blocks than L holds, and L more than was received.
      {"length beyond the frame", FullHeader(0).Length(200).Build(), false},
  };
  for (const Case& c : cases) {
    CKivoCHNLSTATUS1B m;
    EXPECT_EQ(DecodeInto(m, c.frame), c.ok) << c.what;
  }
}

TEST(KivoCHNLSTATUS1B, CompactLayoutBitFields) {
  // 0xA3 is the top bit, read by GetCoopTrk, plus 0x23, read by GetCvCn0.
  FrameBuilder f = CompactHeader(1, 0xA3, 0xC2);
  // Worked out: 0x65 is 3 * 32 + 5, so the type sits above a five-bit channel count, and 0xB41E is
  // 360 * 128 + 30, so the elevation has the low seven bits and the azimuth the nine above.
  f.U8(12).U8(0x65).U16(0xB41E);  // type 3, five channel blocks, azimuth 360, elevation 30
  for (int i = 0; i < 5; ++i) f.U8(static_cast<std::uint8_t>(i)).U8(0xFD).U8(0x2B).U8(100).I8(-3).U8(0xFE);
  f.U8(120).U8(0x40).U16(0);  // type 2, no channels
  CKivoCHNLSTATUS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  EXPECT_EQ(m.GetCvCn0(), 0x23);
  EXPECT_EQ(m.GetCoopTrk(), 1);
  EXPECT_EQ(m.GetCvState(), 7);
  EXPECT_EQ(m.GetCvChannel(), 555u);
  EXPECT_EQ(m.GetStartType(), 2);
  EXPECT_EQ(m.GetVisCount(), 10);
  EXPECT_EQ(m.GetPosStatus(), 1);
  EXPECT_EQ(m.GetSatBlockCount(), 2);
  EXPECT_EQ(m.GetAlmAvail(), 1);
  // The compact header carries no satellite mask, so the getter stays at zero; the same goes for
  // the correction age and the channel mode below.
  EXPECT_EQ(m.GetSatBitMask(), 0u);
  const ChnlStatusSatBlock* sat = m.GetSatBlock(0);
  EXPECT_EQ(sat->GetPrn(), 12);
  EXPECT_EQ(sat->GetSatType(), 3);
  EXPECT_EQ(sat->GetChnlBlockCount(), 5);
  EXPECT_EQ(sat->GetAzimuth(), 360);
  EXPECT_EQ(sat->GetElevation(), 30);
  EXPECT_EQ(sat->GetCorrAge(), 0);
  // The last of the five blocks is checked because its number, 4, comes out right only if every
  // step before it was 6 bytes long.
  const ChnlStatusChnlBlock* ch = sat->GetChnlBlock(4);
  EXPECT_EQ(ch->GetChannelNumber(), 4);
  EXPECT_EQ(ch->GetCode(), 0x80 | 31);
  EXPECT_EQ(ch->GetAllocation(), 1);
  EXPECT_EQ(ch->GetChannelState(), 5);
  EXPECT_EQ(ch->GetLoopBandwidth(), 3);
  EXPECT_EQ(ch->GetLoopBandwidthHz(), 10.0f);
  EXPECT_EQ(ch->GetCostas(), -3);
  // 0xFE is 63 * 4 + 2: six bits of timeout above the two bits GetChnlMM returns.
  EXPECT_EQ(ch->GetTimeout(), 63);
  EXPECT_EQ(ch->GetChnlMM(), 2);
  EXPECT_EQ(ch->GetChannelMode(), 0);
  EXPECT_EQ(m.GetSatBlock(1)->GetSatType(), 2);
  EXPECT_EQ(m.GetSatBlock(1)->GetPrn(), 120);

  // Header byte 8 of 0xC5: five satellites (without channels here) and the almanac flag.
  CKivoCHNLSTATUS1B five;
  EXPECT_TRUE(DecodeInto(five, CompactHeader(1, 0, 0xC5).Zeros(5 * 4).Build()));
  EXPECT_EQ(five.GetSatBlockCount(), 5);
  EXPECT_EQ(five.GetAlmAvail(), 1);
}

TEST(KivoCHNLSTATUS1B, Version2SatelliteIds) {
  struct Case {
    std::uint8_t id;
    std::uint8_t type;
    std::uint8_t prn;
  };
  // The ids lie on both sides of each change in the mapping. 38 to 61 drop by 37 (38 becomes 1),
  // 62 to 111 drop by 13 (62 becomes 49), and 37, 120 and 138 stay as they are. An id outside the
  // ranges gets type 255 and PRN 0 but does not make the message fail.
  const Case cases[] = {{37, 0, 37},  {38, 3, 1},  {61, 3, 24},  {62, 1, 49},  {111, 1, 98},
                        {112, 255, 0}, {120, 2, 120}, {138, 2, 138}, {139, 255, 0}, {0, 255, 0}};
  FrameBuilder f = CompactHeader(2, 0, static_cast<std::uint8_t>(std::size(cases)));
  for (const Case& c : cases) f.U8(c.id).U8(0).U16(0);
  CKivoCHNLSTATUS1B m;
  ASSERT_TRUE(DecodeInto(m, f.Build()));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(m.GetSatBlock(static_cast<int>(i))->GetSatType(), cases[i].type) << int(cases[i].id);
    EXPECT_EQ(m.GetSatBlock(static_cast<int>(i))->GetPrn(), cases[i].prn) << int(cases[i].id);
  }
  // Version 2 takes the whole second byte as the channel count.
  FrameBuilder g = CompactHeader(2, 0, 1);
  // 0x21 is 33, and 33 channel blocks of 6 bytes would need 198 bytes where the body has none
  // left.
  g.U8(5).U8(0x21).U16(0);
  CKivoCHNLSTATUS1B n;
  EXPECT_FALSE(DecodeInto(n, g.Build()));  // 33 channel blocks announced, none there
}

}  // namespace

// The channel blocks of all satellites share one list; a copied or refused-over message still
// hands out its own satellites' channels.
TEST(KivoCHNLSTATUS1B, CopiesKeepTheirOwnChannelBlocks) {
  // Satellite 1 owns one channel and satellite 2 owns two, so the second satellite's channels
  // start at entry 1 of the shared list and a wrong start would show in the channel numbers.
  FrameBuilder f = FullHeader(2);
  f.U8(17).U8(0).U16(359).U8(45).U8(9).U8(1);
  f.U8(4).U8(0x81).U8(6).U8(3).U8(180).I8(-25).U8(7).U8(0x5A);
  f.U8(2).U8(3).U16(10).U8(5).U8(0).U8(2);
  f.U8(5).U8(0x02).U8(6).U8(11).U8(160).I8(90).U8(8).U8(0x10);
  f.U8(6).U8(0x02).U8(6).U8(11).U8(161).I8(91).U8(8).U8(0x10);
  auto copy = std::make_unique<CKivoCHNLSTATUS1B>();
  {
    // The original is destroyed at the end of this scope, so the checks after it pass only if the
    // copy refers to its own list.
    CKivoCHNLSTATUS1B original;
    ASSERT_TRUE(DecodeInto(original, f.Build()));
    *copy = original;
    CKivoCHNLSTATUS1B constructed(original);
    EXPECT_EQ(constructed.GetSatBlock(1)->GetChnlBlock(1)->GetCn0(), 161);
    // A refused message leaves the decoded satellites and their channels in place.
    EXPECT_FALSE(DecodeInto(original, FullHeader(3).Build()));
    EXPECT_EQ(original.GetSatBlock(1)->GetChnlBlock(0)->GetChannelNumber(), 5);
  }
  EXPECT_EQ(copy->GetSatBlock(0)->GetChnlBlock(0)->GetChannelNumber(), 4);
  EXPECT_EQ(copy->GetSatBlock(1)->GetChnlBlock(0)->GetChannelNumber(), 5);
  EXPECT_EQ(copy->GetSatBlock(1)->GetChnlBlock(1)->GetCn0(), 161);
  EXPECT_THROW(copy->GetSatBlock(1)->GetChnlBlock(2), std::out_of_range);
}
