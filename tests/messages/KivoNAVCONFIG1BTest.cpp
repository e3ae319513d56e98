/*
 * Checks how CKivoNAVCONFIG1B decodes a configuration message with two counted lists in the middle
 * of its body, so the offset of each later field depends on both counts. ConfigFrame writes a
 * whole body in wire order, Decode hands the built bytes to the class, and the tests compare
 * getters with the values written. Other tests cover indexes outside the lists, bodies cut at
 * several points and a length field that disagrees with the bytes. The order of calls in the
 * builder is the layout under test, so moving one shifts the fields after it.
 */
#include "messages/KivoNAVCONFIG1B.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace {

// Each list is preceded by a one-byte count, so neither may hold more than 255 entries: 256 would
// be written as count 0 with the entries still following.
FrameBuilder ConfigFrame(const std::vector<std::int32_t>& modes, const std::vector<std::uint8_t>& precedences) {
  FrameBuilder f("[NAVCONFIG1B]");
  f.U8(1).Double(12.5).U8(1).U8(0).U8(1).Double(6.0).I32(4);
  f.U8(static_cast<std::uint8_t>(modes.size()));
  for (std::int32_t mode : modes) f.I32(mode);
  f.U8(static_cast<std::uint8_t>(precedences.size()));
  for (std::uint8_t p : precedences) f.U8(p);
  f.Double(7.5);  // elev_mask_deg
  // Consecutive values give neighbouring bytes different contents, so a getter that reads one byte
  // too early or too late fails its comparison.
  for (std::uint8_t i = 1; i <= 12; ++i) f.U8(i);
  f.I32(30).I32(60).I32(90).I32(-120);
  f.U8(1).I32(100).I32(-200).U8(1);
  f.Double(10.0).Double(12.0).Double(15.0).Double(30.0);
  f.U16(0x1234).U8(1).U8(0).Double(5.0).U8(1).U8(0).I16(-1).I16(-2);
  for (std::uint8_t i = 1; i <= 6; ++i) f.U8(static_cast<std::uint8_t>(0x10 + i));
  f.Double(0.25).U8(1).U8(0).U8(1).Float(1.5).U8(1).U8(3).U16(0x0102);
  for (std::uint8_t i = 1; i <= 5; ++i) f.U8(static_cast<std::uint8_t>(0x20 + i));
  f.U16(0x0304).U8(1).U16(0xBEEF);
  return f;
}

bool Decode(CKivoNAVCONFIG1B& c, const std::vector<std::uint8_t>& frame) {
  return c.Decode(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

TEST(KivoNAVCONFIG1BTest, FieldsFollowTheTwoLists) {
  struct Case {
    std::vector<std::int32_t> modes;
    std::vector<std::uint8_t> precedences;
    // Body offset of elev_mask_deg: 24 fixed bytes, two count bytes, four bytes per mode and one
    // per precedence. Two modes and three precedences give 26 + 8 + 3 = 37.
    std::size_t elevationOffset;
  };
  const Case cases[] = {
      {{}, {}, 26},
      {{5, -6}, {3, 1, 2}, 37},
      {std::vector<std::int32_t>(255, 9), std::vector<std::uint8_t>(255, 4), 26 + 4 * 255 + 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevationOffset);
    const FrameBuilder f = ConfigFrame(c.modes, c.precedences);
    // The fields from elev_mask_deg to the end take 131 bytes. Checking the builder first keeps a
    // mistake in ConfigFrame from looking like a decoding error.
    ASSERT_EQ(f.BodySize(), c.elevationOffset + 131);
    CKivoNAVCONFIG1B config;
    ASSERT_TRUE(Decode(config, f.Build()));
    EXPECT_EQ(config.Getmode_2D(), 1);
    EXPECT_DOUBLE_EQ(config.Get_2D_manual_ht(), 12.5);
    EXPECT_EQ(config.Getvalid_input_2d_ht(), 1);
    EXPECT_EQ(config.Getndif_tropo_enable(), 1);
    EXPECT_DOUBLE_EQ(config.Getpdop_limit(), 6.0);
    EXPECT_EQ(config.Getmin_no_of_sv(), 4);
    // The counts must stop the test on a mismatch, because the getters in the loops throw for an
    // index outside the decoded list.
    ASSERT_EQ(config.GetNUM_NAV_MODES(), c.modes.size());
    for (std::size_t i = 0; i < c.modes.size(); ++i) EXPECT_EQ(config.GetNavModes(static_cast<int>(i)), c.modes[i]);
    ASSERT_EQ(config.Getnum_mode_precedence(), c.precedences.size());
    for (std::size_t i = 0; i < c.precedences.size(); ++i) {
      EXPECT_EQ(config.Getmode_precedences(static_cast<int>(i)), c.precedences[i]);
    }
    EXPECT_DOUBLE_EQ(config.Getelev_mask_deg(), 7.5);
    EXPECT_EQ(config.GetdGPS_In_enabled(), 1);
    EXPECT_EQ(config.GetdgpsSrc_noRTK_QRX(), 12);
    EXPECT_EQ(config.Getdgps_RTK_max_age_sec(), -120);
    EXPECT_EQ(config.GetnoRTKnav(), 1);
    EXPECT_EQ(config.Getiono_free_smoothing_period(), -200);
    EXPECT_DOUBLE_EQ(config.GetRTK_In_max_age(), 30.0);
    EXPECT_EQ(config.Getbase_options_site_id(), 0x1234);
    EXPECT_DOUBLE_EQ(config.Getbase_options_elev_mask_deg(), 5.0);
    EXPECT_EQ(config.Getbase_options_eRtkSourceType(), -1);
    EXPECT_EQ(config.Getbase_options_eDGpsType(), -2);
    EXPECT_EQ(config.Getbase_options_rtcm3_bGPSOn(), 0x11);
    EXPECT_EQ(config.GetdisableL1FallBack(), 0x16);
    EXPECT_DOUBLE_EQ(config.GetrmsThresholdL1FallBack(), 0.25);
    EXPECT_EQ(config.GetuseAdjustHt(), 1);
    EXPECT_FLOAT_EQ(config.GetantennaAdjust(), 1.5f);
    EXPECT_EQ(config.GetdwRtkDynamic(), 3);
    EXPECT_EQ(config.GetphaseFilterOption_dwPosModel(), 0x0102);
    EXPECT_EQ(config.GetphaseFilterOption_bQrxDualOnly(), 0x25);
    EXPECT_EQ(config.GetrtkNavOption_dwPosModel(), 0x0304);
    EXPECT_EQ(config.GetrtkNavOption_bTimeSynchronized(), 1);
    EXPECT_EQ(config.GetrtkNavOption_dwMultipath(), 0xBEEF);
  }
}

TEST(KivoNAVCONFIG1BTest, ListIndexOutsideTheListThrows) {
  CKivoNAVCONFIG1B config;
  // One mode and two precedences make 1 and 2 the first invalid indexes of their lists.
  ASSERT_TRUE(Decode(config, ConfigFrame({7}, {1, 2}).Build()));
  EXPECT_EQ(config.GetNavModes(0), 7);
  EXPECT_THROW(config.GetNavModes(1), std::out_of_range);
  EXPECT_THROW(config.GetNavModes(-1), std::out_of_range);
  EXPECT_THROW(config.Getmode_precedences(2), std::out_of_range);
}

// A body shorter than what the layout reads is refused instead of read on past its end.
TEST(KivoNAVCONFIG1BTest, ShortBodyIsRefused) {
  const FrameBuilder whole = ConfigFrame({1, 2}, {3});
  const std::vector<std::uint8_t>& body = whole.Body();
  struct Case {
    const char* name;
    std::size_t bodyBytes;
    bool decodes;
  };
  // With two modes and one precedence the first count is at offset 24, the modes at 25 to 32, the
  // second count at 33 and the precedence at 34. Thus 30 bytes end inside the second mode, and 34
  // bytes keep the second count but lose its only entry.
  const Case cases[] = {
      {"whole body", body.size(), true},
      {"last byte missing", body.size() - 1, false},
      {"cut before the first count", 24, false},
      {"cut inside the navigation modes", 30, false},
      {"cut inside the precedences", 34, false},
      {"empty body", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[NAVCONFIG1B]");
    f.Bytes(std::vector<std::uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(c.bodyBytes)));
    CKivoNAVCONFIG1B config;
    EXPECT_EQ(Decode(config, f.Build()), c.decodes);
  }
  {
    SCOPED_TRACE("count announcing more modes than the body holds");
    FrameBuilder f("[NAVCONFIG1B]");
    // 200 modes need 800 bytes and only 160 follow. The 185-byte body is still longer than the 157
    // bytes of a message with empty lists, so a minimum-size check alone would not refuse it.
    f.Zeros(24).U8(200).Zeros(160);
    CKivoNAVCONFIG1B config;
    EXPECT_FALSE(Decode(config, f.Build()));
  }
  {
    SCOPED_TRACE("length field shorter than the bytes received");
    FrameBuilder f = ConfigFrame({}, {});
    // The length field counts 9 bytes besides the body. With empty lists the body has 26 + 131 =
    // 157 bytes, so this announces one too few although all the bytes are in the buffer.
    f.Length(static_cast<std::uint16_t>(9 + 26 + 130));
    CKivoNAVCONFIG1B config;
    EXPECT_FALSE(Decode(config, f.Build()));
  }
}
