#include "messages/KivoECHODGPSB.h"
#include "tests/common/FrameBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Counting(std::size_t count, int start = 1) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(start + i);
  return bytes;
}

TEST(KivoECHODGPSB, EchoBodyIsCutToItsArea) {
  struct Case {
    const char* what;
    std::size_t after;  // body bytes after the type byte
  };
  const Case cases[] = {{"199 bytes", 199}, {"exactly 1024", 1024}, {"2000 bytes", 2000}, {"none", 0}};
  for (const Case& c : cases) {
    CKivoECHODGPSB m;
    ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(96).Bytes(Counting(c.after)).Build())) << c.what;
    EXPECT_EQ(m.GetType(), 96);
    const std::size_t kept = std::min<std::size_t>(c.after, 1024);
    for (std::size_t i = 0; i < 1024; ++i)
      ASSERT_EQ(m.GetEchoBody()[i], i < kept ? static_cast<std::uint8_t>(1 + i) : 0) << c.what << " at " << i;
  }
}

TEST(KivoECHODGPSB, Rtcm2Header) {
  CKivoECHODGPSB m;
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(64).Bytes({0x66, 0x05, 0x2A, 0x81, 0x4B}).Build()));
  EXPECT_EQ(m.GetRtcmHeader().preamble, 0x66);
  EXPECT_EQ(m.GetRtcmHeader().messageType, 1);
  EXPECT_EQ(m.GetRtcmHeader().stationId, 298);
  EXPECT_EQ(m.GetRtcmHeader().modifiedZCount, 4137);
  EXPECT_EQ(m.GetRtcmHeader().sequenceNumber, 3);
  // A header cut short reads zeros where nothing came, and nothing beyond the body.
  CKivoECHODGPSB cut;
  ASSERT_TRUE(DecodeInto(cut, FrameBuilder("[ECHODGPSB]").U8(64).Bytes({0x66, 0x05}).Build()));
  EXPECT_EQ(cut.GetRtcmHeader().messageType, 1);
  EXPECT_EQ(cut.GetRtcmHeader().stationId, 256);
  EXPECT_EQ(cut.GetRtcmHeader().modifiedZCount, 0);
}

TEST(KivoECHODGPSB, TimeStampRecords) {
  CKivoECHODGPSB m;
  FrameBuilder t16("[ECHODGPSB]");
  t16.U8(16).U8(0xAA).U16(13).Bytes({0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9, 9}).Bytes(Counting(40));
  ASSERT_TRUE(DecodeInto(m, t16.Build()));
  EXPECT_EQ(m.GetTimeStampType16(), 0x12345678u);

  FrameBuilder t80("[ECHODGPSB]");
  t80.U8(80).U8(0).U16(11).Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(DecodeInto(m, t80.Build()));
  EXPECT_EQ(m.GetTimeStampType80(), 0x3FFFFFFFu);

  FrameBuilder t32("[ECHODGPSB]");
  t32.U8(32).U8(0).U16(3 + 6).Bytes({0, 0, 0x0C, 0, 0, 0});
  ASSERT_TRUE(DecodeInto(m, t32.Build()));
  EXPECT_EQ(m.GetTimeStampType32(), 3u);

  FrameBuilder t176("[ECHODGPSB]");
  Bytes record(38, 0);
  record[30] = 0x01;
  record[33] = 0x80;
  t176.U8(176).U8(0).U16(3 + 38).Bytes(record);
  ASSERT_TRUE(DecodeInto(m, t176.Build()));
  EXPECT_EQ(m.GetTimeStampType176(), 0x80000001u);
}

TEST(KivoECHODGPSB, LengthPrefixedRecordsAreClamped) {
  struct Case {
    const char* what;
    std::uint16_t n;     // the record's own length field
    std::size_t after;   // bytes that follow the length field in the body
    std::size_t copied;  // bytes expected in the 21-byte area of type 144
  };
  const Case cases[] = {
      {"length 10 copies seven", 10, 30, 7},
      {"length beyond the area", 500, 30, 21},
      {"length beyond the body", 30, 5, 5},
      {"length 3 copies nothing", 3, 30, 0},
      {"length below 3 copies nothing", 1, 30, 0},
      {"length 0 copies nothing", 0, 30, 0},
  };
  for (const Case& c : cases) {
    CKivoECHODGPSB m;
    // A first decode fills the area, so a later one must clear what it does not copy.
    ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(144).U8(0).U16(24).Bytes(Bytes(21, 0xEE)).Build()));
    ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(144).U8(0).U16(c.n).Bytes(Counting(c.after)).Build()))
        << c.what;
    for (std::size_t i = 0; i < 21; ++i)
      ASSERT_EQ(m.GetType144Record()[i], i < c.copied ? static_cast<std::uint8_t>(1 + i) : 0) << c.what << " at " << i;
  }
  // Bodies too short for the skipped byte or the length field.
  for (const Bytes& tail : {Bytes{}, Bytes{0}, Bytes{0, 50}}) {
    CKivoECHODGPSB m;
    EXPECT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(176).Bytes(tail).Build()));
    EXPECT_EQ(m.GetTimeStampType176(), 0u);
  }
  CKivoECHODGPSB headerOnly;
  EXPECT_FALSE(DecodeInto(headerOnly, FrameBuilder("[ECHODGPSB]").U8(16).Length(5).Build()));
}

// Every copy is cut to its own area and to the body: an oversized echo or record leaves the
// neighbouring areas as an earlier decode left them, and a short one copies the bytes it has.
TEST(KivoECHODGPSB, CutsKeepTheNeighbouringAreas) {
  CKivoECHODGPSB m;
  FrameBuilder t16("[ECHODGPSB]");
  t16.U8(16).U8(0).U16(13).Bytes({0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9, 9});
  ASSERT_TRUE(DecodeInto(m, t16.Build()));
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(144).U8(0).U16(24).Bytes(Bytes(21, 0xEE)).Build()));
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(80).U8(0).U16(11).Bytes({0, 0, 0, 0, 1, 2, 3, 4}).Build()));
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(32).U8(0).U16(9).Bytes({0, 0, 0x0C, 0, 0, 0}).Build()));
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(64).Bytes({0x66, 0x05, 0x2A, 0x81, 0x4B}).Build()));
  auto expectNeighboursKept = [&m](const char* what) {
    EXPECT_EQ(m.GetTimeStampType80(), 0x04030201u) << what;
    EXPECT_EQ(m.GetTimeStampType32(), 3u) << what;
    EXPECT_EQ(m.GetRtcmHeader().stationId, 298) << what;
    for (std::uint8_t b : m.GetType144Record()) EXPECT_EQ(b, 0xEE) << what;
  };

  // An echo of 2000 bytes keeps 1024 in its area.
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(96).Bytes(Counting(2000)).Build()));
  EXPECT_EQ(m.GetEchoBody()[1000], static_cast<std::uint8_t>(1001));
  EXPECT_EQ(m.GetTimeStampType16(), 0x12345678u);
  expectNeighboursKept("echo of 2000 bytes");

  // A type-176 record that announces 500 bytes and has them: the area takes its 38.
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(176).U8(0).U16(500).Bytes(Counting(500)).Build()));
  EXPECT_EQ(m.GetTimeStampType176(), 0x2221201Fu);  // bytes 30-33: 31, 32, 33, 34
  expectNeighboursKept("type-176 record of 500 bytes");

  // A type-16 record of 60 bytes fills its 10; one of 6 bytes copies those 6 and clears the rest.
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(16).U8(0).U16(63).Bytes(Counting(60)).Build()));
  EXPECT_EQ(m.GetTimeStampType16(), 0x08070605u);
  expectNeighboursKept("type-16 record of 60 bytes");
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(16).U8(0).U16(9).Bytes(Counting(6, 0x11)).Build()));
  EXPECT_EQ(m.GetTimeStampType16(), 0x00001615u);
  ASSERT_TRUE(DecodeInto(m, FrameBuilder("[ECHODGPSB]").U8(80).U8(0).U16(9).Bytes(Counting(6, 0x11)).Build()));
  EXPECT_EQ(m.GetTimeStampType80(), 0x00001615u);
}

}  // namespace
