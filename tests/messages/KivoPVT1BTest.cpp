/*
 * Checks how CKivoPVT1B decodes position, velocity and time messages and the status texts that go
 * with them. Keyword and version together choose between a full layout of floating-point fields
 * and a compact one of scaled integers, whose satellite masks are present only when flagged.
 * FullFrame and CompactFrame build valid frames from default values, which a test overrides where
 * it needs to, and DecodeInto runs the class on the bytes. Course is the one result that depends
 * on earlier decodes, since it is carried from one object to the next.
 */
#include "messages/KivoPVT1B.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// North 3, east 4 and up 12 tell the two possible speeds apart: 5 without the up velocity, 13 with
// it.
struct FullValues {
  std::uint8_t navStatus = 1;
  double lat = 45.123456789, lon = -122.5;
  float nVel = 3, eVel = 4, uVel = 12;
};

// The body has 91 bytes, which makes the length field 100.
FrameBuilder FullFrame(const char* keyword, std::uint8_t version, const FullValues& v = {}) {
  FrameBuilder f(keyword);
  f.Version(version).Week(2300).TowMs(345600000);
  f.U8(v.navStatus).U8(0x06).Double(v.lat).Double(v.lon);
  f.Float(123.25).Float(-20.5).Float(0.5).Float(0.75).Float(1.25);  // ht, geoid, devs
  f.Float(1.0).Float(2.0).Float(2.0);                                // n, e, u DOP
  f.Float(v.nVel).Float(v.eVel).Float(v.uVel);
  // The position count of 7 deliberately differs from the eight bits set in its mask, so the test
  // can tell which of the two the getter uses.
  f.U8(7).U32(0x000000FF).U8(6).U32(0x0000003F);
  f.U8(12).U8(2).U8(11).U16(35).U16(4321);
  f.Float(0.01).Float(-0.02).Float(0.03);
  return f;
}

struct CompactValues {
  std::uint8_t navSts = 0x0D;
  // 331776000 / (2048 * 3600) is exactly 45 degrees, and -1 is the smallest step below zero.
  std::int32_t lat = 331776000, lon = -1;
  std::uint8_t fraction = 0x0F;
  std::int32_t nVel = 3 * 1024, eVel = 4 * 1024, uVel = 12 * 1024;
  std::uint8_t maskFlags = 0x13;
  // Pairs of position mask and velocity mask, one pair for each system in the order in which they
  // are written.
  std::uint32_t masks[6] = {0x0F, 0x07, 0x3, 0x1, 0x10001, 0x0};
  std::uint8_t modeByte = 0x35;
};

// The body has 50 bytes up to and including the mask flags, plus 8 for each system flagged.
// Version 2 ends with one more byte, NavSts2, which is not written here: the caller appends it.
FrameBuilder CompactFrame(const char* keyword, std::uint8_t version, const CompactValues& v = {}) {
  FrameBuilder f(keyword);
  f.Version(version);
  f.U8(v.navSts).I32(v.lat).I32(v.lon).U8(v.fraction).I32(-12345).I24(-1024 * 30);
  f.U16(512).U16(1024).U16(2048).U8(12).U8(15).U8(20);
  f.I24(v.nVel).I24(v.eVel).I24(v.uVel);
  f.U8(14).U8(v.modeByte).U16(55).U16(77).U8(9).U8(3).I16(-1500).I16(250).I16(1);
  f.U8(v.maskFlags);
  // Flag bits of the three mask pairs. They are not consecutive, so the pair index s cannot serve
  // as the bit number.
  const int bits[3] = {0, 1, 4};
  for (int s = 0; s < 3; ++s)
    if ((v.maskFlags >> bits[s]) & 1) f.U32(v.masks[2 * s]).U32(v.masks[2 * s + 1]);
  return f;
}

TEST(KivoPVT1B, FullLayout) {
  CKivoPVT1B pvt;
  ASSERT_TRUE(DecodeInto(pvt, FullFrame("[PVT1B]", 0).Build()));
  EXPECT_EQ(pvt.IsCompact(), 0);
  EXPECT_TRUE(pvt.IsNavValid());
  EXPECT_EQ(pvt.GetWeek(), 2300);
  EXPECT_DOUBLE_EQ(pvt.GetLatitude(), 45.123456789);
  EXPECT_DOUBLE_EQ(pvt.GetLongitude(), -122.5);
  EXPECT_EQ(pvt.GetHeight(), 123.25f);
  EXPECT_EQ(pvt.GetGeoidSeparation(), -20.5f);
  EXPECT_EQ(pvt.GetHtDev(), 1.25f);
  // Horizontal DOP combines north 1 and east 2 to sqrt(1 + 4). Position DOP adds up 2, giving
  // sqrt(1 + 4 + 4) = 3.
  EXPECT_EQ(pvt.GetHdop(), std::sqrt(5.0f));
  EXPECT_EQ(pvt.GetPdop(), 3.0f);
  EXPECT_EQ(pvt.GetVdop(), 2.0f);
  EXPECT_EQ(pvt.GetSpeed(), 5.0f);
  EXPECT_EQ(pvt.GetGpsNumUsedPos(), 7);  // the count field, not the mask's bits
  EXPECT_EQ(pvt.GetGpsSatsUsedVel(), 0x3Fu);
  EXPECT_EQ(pvt.GetNumSatsTracked(), 12);
  EXPECT_EQ(pvt.GetNavMode(), 2);
  EXPECT_EQ(pvt.GetDgpsCorrSource(), 11);
  // The age is sent in tenths, so 35 becomes 3.5.
  EXPECT_FLOAT_EQ(pvt.GetCorrAge(), 3.5f);
  EXPECT_EQ(pvt.GetBaseSiteId(), 4321);
  EXPECT_FLOAT_EQ(pvt.GetESetCorr(), -0.02f);
  EXPECT_EQ(pvt.GetDatumId(), 6);
  EXPECT_EQ(pvt.GetDatumText(), "ITRF 2005");
  EXPECT_EQ(pvt.GetGeoidText(), " GEOID99");
  // Fields the full layout does not carry.
  EXPECT_EQ(pvt.GetFom(), 0);
  EXPECT_FALSE(pvt.IsSetCorrApplied());
  EXPECT_EQ(pvt.GetGlnSatsUsedPos(), 0u);
  EXPECT_EQ(pvt.GetNavSts(), 0);
  EXPECT_EQ(pvt.GetCompactGpsNumUsedPos(), 0);
  EXPECT_FALSE(pvt.Is3D());
}

TEST(KivoPVT1B, CompactLayout) {
  CKivoPVT1B pvt;
  ASSERT_TRUE(DecodeInto(pvt, CompactFrame("[PVT1B]", 1).Build()));
  EXPECT_EQ(pvt.IsCompact(), 1);
  EXPECT_TRUE(pvt.IsNavValid());
  EXPECT_TRUE(pvt.Is3D());
  EXPECT_TRUE(pvt.IsDualFreq());
  EXPECT_FALSE(pvt.IsSetCorrApplied());
  EXPECT_DOUBLE_EQ(pvt.GetLatitude(), 45.0);  // fraction bits 4-7 are 0
  // The low four bits of the fraction byte belong to the longitude. -1/2048 is -16/32768, and
  // adding 15/32768 leaves -1/32768 arc second, so the fraction is added to the signed value
  // rather than to its magnitude.
  EXPECT_NEAR(pvt.GetLongitude(), (-1 / 2048.0 + 15 / 32768.0) / 3600.0, 1e-18);
  EXPECT_NEAR(pvt.GetLongitude(), -8.4771e-9, 1e-12);
  EXPECT_FLOAT_EQ(pvt.GetHeight(), -12.345f);
  // The geoid separation and the velocities are 24-bit integers in units of 1/1024, and the
  // deviations use the same unit in 16 bits. Height is in thousandths and the DOPs are in tenths.
  EXPECT_FLOAT_EQ(pvt.GetGeoidSeparation(), -30.0f);
  EXPECT_FLOAT_EQ(pvt.GetLatDev(), 0.5f);
  EXPECT_FLOAT_EQ(pvt.GetHtDev(), 2.0f);
  EXPECT_FLOAT_EQ(pvt.GetNDop(), 1.2f);
  EXPECT_FLOAT_EQ(pvt.GetUDop(), 2.0f);
  EXPECT_FLOAT_EQ(pvt.GetSpeed(), 5.0f);  // 2-D: the up velocity does not enter
  EXPECT_EQ(pvt.GetNumSatsTracked(), 14);
  EXPECT_EQ(pvt.GetNavModeByte(), 0x35);
  // The mode byte 0x35 splits into navigation mode 3 in the high four bits and correction source 5
  // in the low four.
  EXPECT_EQ(pvt.GetNavMode(), 3);
  EXPECT_EQ(pvt.GetDgpsCorrSource(), 5);
  EXPECT_FLOAT_EQ(pvt.GetCorrAge(), 5.5f);
  EXPECT_EQ(pvt.GetBaseSiteId(), 77);
  EXPECT_EQ(pvt.GetFom(), 9);
  EXPECT_EQ(pvt.GetNavStatus(), 3);
  EXPECT_EQ(pvt.GetCompactNavStatus(), 3);
  EXPECT_FLOAT_EQ(pvt.GetNSetCorr(), -1.5f);
  EXPECT_FLOAT_EQ(pvt.GetUSetCorr(), 0.001f);
  EXPECT_EQ(pvt.GetSatMaskFlags(), 0x13);
  EXPECT_TRUE(pvt.IsGpsUsed());
  EXPECT_TRUE(pvt.IsGlonassUsed());
  EXPECT_TRUE(pvt.IsSbasUsed());
  EXPECT_FALSE(pvt.IsSatMaskFlagBit2());
  // Masks in the order GPS, GLONASS, SBAS; counts are their bit counts.
  EXPECT_EQ(pvt.GetGpsSatsUsedPos(), 0x0Fu);
  EXPECT_EQ(pvt.GetGpsNumUsedPos(), 4);
  EXPECT_EQ(pvt.GetGpsNumUsedVel(), 3);
  EXPECT_EQ(pvt.GetCompactGpsNumUsedVel(), 3);
  EXPECT_EQ(pvt.GetGlnSatsUsedPos(), 0x3u);
  EXPECT_EQ(pvt.GetGlnNumUsedPos(), 2);
  EXPECT_EQ(pvt.GetGlnNumUsedVel(), 1);
  EXPECT_EQ(pvt.GetWasSatsUsedPos(), 0x10001u);
  EXPECT_EQ(pvt.GetWasNumUsedPos(), 2);
  EXPECT_EQ(pvt.GetWasNumUsedVel(), 0);
  EXPECT_EQ(pvt.GetNavSts2(), 0);  // version 1 carries none
  EXPECT_EQ(pvt.GetDatumText(), "WGS 84");
  EXPECT_EQ(pvt.GetGeoidText(), " / No Geoid Model");
}

// Version 1 means compact for PVT1B but full for PVT2B, so neither keyword nor version is enough
// alone. Version 2 is compact for both.
TEST(KivoPVT1B, LayoutByKeywordVersionAndLength) {
  struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    int compact;
  };
  CompactValues noMasks;
  noMasks.maskFlags = 0;
  CompactValues gpsOnly;
  gpsOnly.maskFlags = 0x01;
  // The compact limits follow from the 50 fixed bytes: 49 bytes lack the mask flags, and a version
  // 2 body of 50 bytes has no room left for NavSts2. With GPS masks alone, version 2 needs 50 + 8
  // + 1 = 59 bytes.
  const Case cases[] = {
      {"PVT1B v0 full", FullFrame("[PVT1B]", 0).Build(), true, 0},
      {"PVT2B v0 full", FullFrame("[PVT2B]", 0).Build(), true, 0},
      {"PVT2B v1 full", FullFrame("[PVT2B]", 1).Build(), true, 0},
      {"PVT1B v1 compact", CompactFrame("[PVT1B]", 1).Build(), true, 1},
      {"PVT1B v2 compact", CompactFrame("[PVT1B]", 2).U8(1).Build(), true, 1},
      {"PVT2B v2 compact", CompactFrame("[PVT2B]", 2, gpsOnly).U8(1).Build(), true, 1},
      {"PVT1B v3 refused", CompactFrame("[PVT1B]", 3).Build(), false, 0},
      {"other keyword", FullFrame("[PVT3B]", 0).Build(), false, 0},
      {"full, one byte short", FullFrame("[PVT1B]", 0).Length(99).Build(), false, 0},
      {"compact without masks", CompactFrame("[PVT1B]", 1, noMasks).Build(), true, 1},
      {"compact, 49 bytes", FrameBuilder("[PVT1B]").Version(1).Zeros(49).Build(), false, 0},
      // Mask flags announce 24 bytes that the body does not hold.
      {"compact, masks missing", FrameBuilder("[PVT1B]").Version(1).Zeros(49).U8(0x13).Build(), false, 0},
      {"v2 without NavSts2", CompactFrame("[PVT1B]", 2, gpsOnly).Build(), false, 0},
      {"v2 of 50 bytes", FrameBuilder("[PVT1B]").Version(2).Zeros(50).Build(), false, 0},
  };
  for (const Case& c : cases) {
    CKivoPVT1B pvt;
    EXPECT_EQ(DecodeInto(pvt, c.frame), c.ok) << c.what;
    EXPECT_EQ(pvt.IsCompact(), c.compact) << c.what;
    if (!c.ok) {
      // A refused frame must leave no partial result. Several refused frames carry a nonzero
      // latitude and masks, so values stored before the length check would show up here.
      EXPECT_EQ(pvt.GetLatitude(), 0.0) << c.what;
      EXPECT_EQ(pvt.GetGpsSatsUsedPos(), 0u) << c.what;
    }
  }
}

TEST(KivoPVT1B, NavSts2FollowsThePresentMasks) {
  CompactValues gpsOnly;
  gpsOnly.maskFlags = 0x01;
  FrameBuilder f = CompactFrame("[PVT1B]", 2, gpsOnly);
  // 50 fixed bytes and one 8-byte mask pair come first. The offset of NavSts2 moves with the
  // number of flagged systems: it would be 50 with none and 74 with three.
  EXPECT_EQ(f.BodySize(), 58u);  // NavSts2 lands at body offset 58
  f.U8(0x03);
  CKivoPVT1B pvt;
  ASSERT_TRUE(DecodeInto(pvt, f.Build()));
  EXPECT_EQ(pvt.GetNavSts2(), 3);
  EXPECT_TRUE(pvt.IsDopplerUsed());
  EXPECT_TRUE(pvt.IsNavSts2Bit1());
  EXPECT_EQ(pvt.GetGlnSatsUsedPos(), 0u);
}

TEST(KivoPVT1B, VelocityScalingAndInt24) {
  // Three 0xFF bytes give -1 only if the sign is extended from bit 23; otherwise the result would
  // be 16777215. The bytes of 1024 read the same in either direction, so this pair does not pin
  // down the byte order.
  const std::uint8_t minusOne[3] = {0xFF, 0xFF, 0xFF};
  const std::uint8_t one[3] = {0x00, 0x04, 0x00};
  EXPECT_EQ(CKivoPVT1B::Int24ToInt(minusOne), -1);
  EXPECT_EQ(CKivoPVT1B::Int24ToInt(one), 1024);
  CompactValues v;
  v.nVel = -1;
  v.eVel = 1024;
  // The lowest 24-bit value: -8388608 / 1024 = -8192.
  v.uVel = -8388608;
  CKivoPVT1B pvt;
  ASSERT_TRUE(DecodeInto(pvt, CompactFrame("[PVT1B]", 1, v).Build()));
  EXPECT_FLOAT_EQ(pvt.GetNVel(), -1.0f / 1024);
  EXPECT_FLOAT_EQ(pvt.GetEVel(), 1.0f);
  EXPECT_FLOAT_EQ(pvt.GetUVel(), -8192.0f);
  EXPECT_EQ(CKivoPVT1B::CountBits(0xFFFFFFFF), 32);
  EXPECT_EQ(CKivoPVT1B::CountBits(0x80010001), 3);
}

// The decodes must run in this order, because the second object expects the course left by the
// first. Starting with a moving frame makes the test independent of whatever course earlier tests
// left behind.
TEST(KivoPVT1B, CourseIsKeptAcrossObjectsWhenStanding) {
  FullValues west;
  west.nVel = 0;
  west.eVel = -1;
  CKivoPVT1B first;
  ASSERT_TRUE(DecodeInto(first, FullFrame("[PVT1B]", 0, west).Build()));
  // Course runs clockwise from north and is signed, so west is -90 rather than 270.
  EXPECT_FLOAT_EQ(first.GetCourse(), -90.0f);
  FullValues standing;
  // These velocities would give a course of 45 degrees, but the horizontal speed of about 0.007 is
  // too small to replace the kept value. The up velocity is still 12 from the defaults, so it must
  // not count as movement.
  standing.nVel = 0.005f;
  standing.eVel = 0.005f;
  CKivoPVT1B second;
  ASSERT_TRUE(DecodeInto(second, FullFrame("[PVT1B]", 0, standing).Build()));
  EXPECT_FLOAT_EQ(second.GetCourse(), -90.0f);
  FullValues south;
  south.nVel = -2;
  south.eVel = 0;
  CKivoPVT1B third;
  ASSERT_TRUE(DecodeInto(third, FullFrame("[PVT1B]", 0, south).Build()));
  // A moving frame replaces the kept course again. Due south comes out as +180, the upper end of
  // the range.
  EXPECT_FLOAT_EQ(third.GetCourse(), 180.0f);
}

TEST(KivoPVT1B, Texts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The solution text takes the mode from the high four bits and the source from the low four:
  // 0x35 gives mode 3 and source 5. Mode 0 and the unknown mode 9 add no source part. In
  // FormatDgpsModeText the first argument picks the 2D or 3D suffix, and some values, such as 0
  // and 7, add nothing. Failure codes 1 and 11 return the bare prefix.
  const Case cases[] = {
      {FormatNavSolutionText(0x35), "RTK float:CMR Plus"},
      {FormatNavSolutionText(0x16), "DGPS:Unknown"},
      {FormatNavSolutionText(0x18), "DGPS:Corvanta GNSS"},
      {FormatNavSolutionText(0x90), "Unknown Nav Solution Mode"},
      {FormatNavSolutionText(0x03), "Non differential"},
      {FormatNavSolutionText(0x28), "Corvanta Dual:GNSS"},
      {FormatNavSolutionText(0x42), "RTK V:Corvanta GPS"},
      {FormatNavSolutionText(0x7A), "RTK Dual Fixed:Unknown"},
      {FormatNavSolutionText(0x81), "Corvanta Degraded:Unknown"},
      {FormatDgpsModeText(2, 8), "Nav OK: Unindentified dGPS Mode 8: 3D: "},
      {FormatDgpsModeText(1, 25), "Nav OK: QRX Dual  - tides: 2D: "},
      {FormatDgpsModeText(0, 131), "Nav OK: WAAS Dual, Test mode: "},
      {FormatDgpsModeText(9, 32), "Nav OK: RTCM 3.0 RTK: Unindentified Solution Mode 9: "},
      {FormatDgpsModeText(7, 200), "Nav OK: Unindentified dGPS Mode 200: "},
      {FormatNavFailText(1), "Solution not available: "},
      {FormatNavFailText(6), "Solution not available: Navigation PDOP too high"},
      {FormatNavFailText(10), "Solution not available: Nav mode is not allowed"},
      {FormatNavFailText(11), "Solution not available: "},
      {FormatRtkFormatText(9), ":RTCM3-Dual Full"},
      {FormatRtkFormatText(10), ":Unknown"},
  };
  // The comparison is exact, so double and trailing spaces in the expected texts matter.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
