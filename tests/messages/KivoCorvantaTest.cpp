/*
 * Checks two small messages, CVSTATUS1B and CVSATLIST1B, by decoding tables of frames and
 * comparing the result and the getters, also after a refusal. Status and the list lambda write the
 * bytes, and each case adds or leaves out the tail that decides whether the body is long enough.
 * Each case uses a fresh object, so a refused frame is expected to leave zeros.
 */
#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoCVSTATUS1B.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stops at 30 body bytes, one short of the 31 that version 0 needs, so every caller that wants a
// decode must append at least one more byte.
FrameBuilder Status(std::uint8_t version, std::uint32_t word) {
  FrameBuilder f("[CVSTATUS1B]");
  f.Version(version).U32(word).U8(2).U8(5).Float(160.0).Float(-3.5).Float(1000).Float(20).U32(7).Float(-12.25);
  return f;  // 30 bytes so far
}

TEST(KivoCVSTATUS1B, VersionsAndSizes) {
  // Three parts that version 2 and later take apart: 50 from bit 22 up is the channel, the low
  // bits give the detail 1000, and bit 21 belongs to neither. Versions 0 and 1 return the whole
  // word from both getters.
  const std::uint32_t word = (50u << 22) | (1u << 21) | 1000u;
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    std::uint32_t channel, detail, step;
  };
  const Case cases[] = {
      {"L = 39", Status(0, word).Build(), false, 0, 0, 0},
      {"L = 40, version 0", Status(0, word).U8(0).Build(), true, word, word, 0},
      {"version 0 ignores trailing bytes", Status(0, word).U8(0).U32(99).Build(), true, word, word, 0},
      {"version 1 reads the step at 31", Status(1, word).U8(0xEE).U32(99).Build(), true, word, word, 99},
      // The size test does not count the step: a version-1 body of 31 bytes is refused.
      {"version 1 without the step", Status(1, word).U8(0).Build(), false, 0, 0, 0},
      {"version 2 splits the word", Status(2, word).U8(0).Build(), true, 50, 1000, 0},
      {"version 2, bit 21 clear", Status(2, (50u << 22) | 1000u).U8(0).Build(), true, 50, 1000, 0},
      {"version 3 as version 2", Status(3, word).U8(0).U32(99).Build(), true, 50, 1000, 0},
  };
  for (const Case& c : cases) {
    CKivoCVSTATUS1B m;
    EXPECT_EQ(DecodeInto(m, c.frame), c.ok) << c.what;
    EXPECT_EQ(m.GetChannel(), c.channel) << c.what;
    EXPECT_EQ(m.GetChannelDetail(), c.detail) << c.what;
    EXPECT_EQ(m.GetChannelStep(), c.step) << c.what;
  }
  CKivoCVSTATUS1B m;
  ASSERT_TRUE(DecodeInto(m, Status(0, 1).U8(0).Build()));
  EXPECT_EQ(m.GetBeam(), 2);
  EXPECT_EQ(m.GetSignalStatus(), 5);
  EXPECT_EQ(m.GetSignalStrength(), 160.0f);
  EXPECT_EQ(m.GetAgc(), -3.5f);
  EXPECT_EQ(m.GetGood(), 1000.0f);
  EXPECT_EQ(m.GetIdle(), 20.0f);
  EXPECT_EQ(m.GetResync(), 7u);
  EXPECT_EQ(m.GetFrequencyOffset(), -12.25f);
}

TEST(KivoCVSATLIST1B, Sizes) {
  // Writes the count byte and then records of 12 bytes (2 + 8 + 1 + 1). The id and longitude
  // change with the record, so a wrong step between records is noticed.
  auto list = [](std::uint8_t n, int records) {
    FrameBuilder f("[CVSATLIST1B]");
    f.U8(n);
    for (int i = 0; i < records; ++i) f.U16(static_cast<std::uint16_t>(600 + i)).Double(-101.5 + i).U8(30).U8(0x10);
    return f.Build();
  };
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    int count;
  };
  // L is 9 + 1 + 12 * n, hence 10 and 34. Three records would need 36 bytes after the count, and
  // only 30 are there.
  const Case cases[] = {
      {"n = 0, L = 10", list(0, 0), true, 0},
      {"n = 2, L = 34", list(2, 2), true, 2},
      {"n = 3, L = 40", FrameBuilder("[CVSATLIST1B]").U8(3).Zeros(30).Build(), false, 0},
      {"no count byte", FrameBuilder("[CVSATLIST1B]").Build(), false, 0},
  };
  for (const Case& c : cases) {
    CKivoCVSATLIST1B m;
    EXPECT_EQ(DecodeInto(m, c.frame), c.ok) << c.what;
    EXPECT_EQ(m.GetSatBlockCount(), c.count) << c.what;
  }
  CKivoCVSATLIST1B m;
  ASSERT_TRUE(DecodeInto(m, list(2, 2)));
  EXPECT_EQ(m.GetSatBlock(1)->GetSatId(), 601);
  EXPECT_EQ(m.GetSatBlock(1)->GetLongitude(), -100.5);
  EXPECT_EQ(m.GetSatBlock(1)->GetLook(), 30);
  EXPECT_EQ(m.GetSatBlock(1)->GetMode(), 0x10);
  EXPECT_THROW(m.GetSatBlock(2), std::out_of_range);
}

}  // namespace
