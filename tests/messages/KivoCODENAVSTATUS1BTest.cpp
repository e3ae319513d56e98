/*
 * Checks how CODENAVSTATUS1B frames are sized, unpacked and scaled in two layouts: a full one with
 * doubles and 16-bit angles, and a compact one with scaled integers and packed satellite bytes.
 * The Append helpers write a header or one satellite block into a FrameBuilder, whose version the
 * test has set first, and Decode builds the frame and hands it to the message. The layout choice
 * is state of the message object and outlives a single decode, so most tests start from a fresh
 * object.
 */
#include "messages/KivoCODENAVSTATUS1B.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/common/FrameBuilder.h"

namespace {

// Writes 40 body bytes. lat and lon count 1/2048 arc second, height counts millimetres, and
// fraction holds extra low-order bits for the coordinates. The six words all differ, so a swapped
// pair of getters shows up.
void AppendCodeCompactHeader(FrameBuilder& f, std::uint8_t numSats, std::int32_t lat = 0, std::int32_t lon = 0,
                         std::uint8_t fraction = 0, std::int32_t height = 0) {
  f.U8(0x11).U8(0x22).I32(lat).I32(lon).U8(fraction).I32(height);
  f.U32(0xA1).U32(0xA2).U32(0xA3).U32(0xB1).U32(0xB2).U32(0xB3).U8(numSats);
}

// Writes 35 body bytes, five fewer than the compact header: the coordinates are doubles in plain
// degrees and metres, but there is only one used word and one correction word.
void AppendCodeFullHeader(FrameBuilder& f, std::uint8_t numSats) {
  f.U8(0x11).U8(0x22).Double(45.5).Double(-73.25).Double(120.75).U32(0xA1).U32(0xB1).U8(numSats);
}

// Writes 25 bytes: the type and PRN share the first byte, and azimuth and elevation take one byte
// each.
void AppendCodeCompactBlock(FrameBuilder& f, std::uint8_t satByte) {
  f.U8(satByte).U32(0xDEADBEEF).U8(90).U8(45).U32(1234).I16(-250).I16(75).U16(9).I16(-1).I16(2).I16(-3).U16(35);
}

// Writes 27 bytes, two more than the compact block, because azimuth and elevation are 16 bits wide
// here.
void AppendCodeFullBlock(FrameBuilder& f, std::uint8_t prn) {
  f.U8(prn).U32(0xDEADBEEF).U16(359).U16(88).U32(1234).I16(-250).I16(75).U16(9).I16(-1).I16(2).I16(-3).U16(35);
}

bool Decode(CKivoCODENAVSTATUS1B& m, const FrameBuilder& f) {
  const auto frame = f.Build();
  return m.Decode(frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

TEST(KivoCODENAVSTATUS1BTest, SizeTests) {
  struct Case {
    const char* name;
    int version;
    std::uint8_t numSats;
    std::size_t bodyBytes;
    bool decodes;
  };
  // L is bodyBytes + 9. One compact block needs 40 + 25 = 65 body bytes, and two full blocks need
  // 35 + 2 * 27 = 89, which is L = 98.
  const Case cases[] = {
      {"compact, L = 43", 1, 0, 34, false},
      {"compact, L = 49, no blocks", 1, 0, 40, true},
      {"compact, one block, one byte short", 1, 1, 64, false},
      {"compact, one block", 1, 1, 65, true},
      {"full, L = 43", 0, 0, 34, false},
      {"full, L = 44, no blocks", 0, 0, 35, true},
      {"full, two blocks, L = 97", 0, 2, 88, false},
      {"full, two blocks, L = 98", 0, 2, 89, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuilder f("[CODENAVSTATUS1B]");
    f.Version(static_cast<std::uint8_t>(c.version));
    if (c.version == 1) {
      AppendCodeCompactHeader(f, c.numSats);
    } else {
      AppendCodeFullHeader(f, c.numSats);
    }
    // Supplies 27 bytes per satellite, enough for either layout; the Length call after it then
    // decides how many of the bytes written count as body.
    f.Zeros(c.numSats * 27);
    f.Length(static_cast<std::uint16_t>(9 + c.bodyBytes));
    CKivoCODENAVSTATUS1B m;
    EXPECT_EQ(Decode(m, f), c.decodes);
  }
}

// The size test counts 35 header bytes for both layouts; the compact header has 40. A compact body
// that ends inside its header is refused instead of read on into the frame's trailer.
TEST(KivoCODENAVSTATUS1BTest, CompactHeaderIsBoundedByBody) {
  // These are the lengths that reach the 35-byte minimum but cannot hold the 40-byte compact
  // header.
  for (std::size_t bodyBytes = 35; bodyBytes < 40; ++bodyBytes) {
    SCOPED_TRACE(bodyBytes);
    FrameBuilder full("[CODENAVSTATUS1B]");
    full.Version(1);
    AppendCodeCompactHeader(full, 0);
    FrameBuilder f("[CODENAVSTATUS1B]");
    f.Version(1).Bytes(std::vector<std::uint8_t>(full.Body().begin(), full.Body().begin() + static_cast<std::ptrdiff_t>(bodyBytes)));
    CKivoCODENAVSTATUS1B m;
    EXPECT_FALSE(Decode(m, f));
  }
  // A block that would end in the trailer: the block test counts from byte 35.
  FrameBuilder f("[CODENAVSTATUS1B]");
  f.Version(1);
  AppendCodeCompactHeader(f, 1);
  // 40 + 20 = 60 bytes equals 35 + 25, so a count from byte 35 finds room for the block, while its
  // real end is at byte 65.
  f.Zeros(20);
  CKivoCODENAVSTATUS1B m;
  EXPECT_FALSE(Decode(m, f));
}

TEST(KivoCODENAVSTATUS1BTest, CompactLayout) {
  FrameBuilder f("[CODENAVSTATUS1B]");
  f.Version(1);
  AppendCodeCompactHeader(f, 3, -2048 * 3600, 2048 * 3600 * 2, 0x08, -12345);
  AppendCodeCompactBlock(f, 0x65);
  AppendCodeCompactBlock(f, 0x25);
  AppendCodeCompactBlock(f, 0x5F);
  CKivoCODENAVSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_TRUE(m.IsCompact());
  EXPECT_EQ(m.GetStatusByte(), 0x11);
  EXPECT_EQ(m.GetDgpsMode(), 0x22);
  // One degree is 2048 * 3600 units. The fraction byte 0x08 adds nothing to the latitude and
  // 8/32768 arc second to the longitude, each of its steps being a sixteenth of a unit.
  EXPECT_DOUBLE_EQ(m.GetLatitude(), -1.0);
  EXPECT_DOUBLE_EQ(m.GetLongitude(), 2.0 + 8.0 / 32768.0 / 3600.0);
  EXPECT_DOUBLE_EQ(m.GetHeight(), -12.345);
  EXPECT_EQ(m.GetGpsUsed(), 0xA1u);
  EXPECT_EQ(m.GetGlnUsed(), 0xA2u);
  EXPECT_EQ(m.GetWasUsed(), 0xA3u);
  EXPECT_EQ(m.GetGpsCorrSet(), 0xB1u);
  EXPECT_EQ(m.GetGlnCorrSet(), 0xB2u);
  EXPECT_EQ(m.GetWasCorrSet(), 0xB3u);
  ASSERT_EQ(m.GetNumSats(), 3);

  struct Expected {
    std::uint8_t prn;
    std::uint8_t satType;
  };
  // The type is in the bits above the low five. 0x65 is 3 * 32 + 5, and type 3 adds 120 to give
  // PRN 125; 0x25 and 0x5F keep their low bits, 5 and 31, as the PRN.
  const Expected ids[] = {{125, 3}, {5, 1}, {31, 2}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CCodeNavSatStatus* b = m.GetSatBlock(i);
    EXPECT_EQ(b->GetPrn(), ids[i].prn);
    EXPECT_EQ(b->GetSatType(), ids[i].satType);
    EXPECT_EQ(b->GetSatStatus(), 0xDEADBEEFu);
    // The compact azimuth byte counts steps of two degrees, so 90 reads as 180; a single byte
    // could not hold 359.
    EXPECT_EQ(b->GetAzimuth(), 180);
    EXPECT_EQ(b->GetElevation(), 45);
    // The scales differ by field: 1234 and the residuals and corrections are hundredths, while the
    // age of 35 is in tenths.
    EXPECT_FLOAT_EQ(b->GetMeasUncertainty(), 12.34f);
    EXPECT_FLOAT_EQ(b->GetPrefitResid(), -2.5f);
    EXPECT_FLOAT_EQ(b->GetPostfitResid(), 0.75f);
    EXPECT_EQ(b->GetSmoothCount(), 9);
    EXPECT_FLOAT_EQ(b->GetSmoothCorr(), -0.01f);
    EXPECT_FLOAT_EQ(b->GetIonoCorr(), 0.02f);
    EXPECT_FLOAT_EQ(b->GetDgpsCorr(), -0.03f);
    EXPECT_FLOAT_EQ(b->GetDgpsAge(), 3.5f);
  }
  EXPECT_THROW(m.GetSatBlock(3), std::out_of_range);
}

TEST(KivoCODENAVSTATUS1BTest, FullLayout) {
  FrameBuilder f("[CODENAVSTATUS1B]");
  f.Version(0);
  AppendCodeFullHeader(f, 1);
  AppendCodeFullBlock(f, 0x65);
  CKivoCODENAVSTATUS1B m;
  ASSERT_TRUE(Decode(m, f));
  EXPECT_FALSE(m.IsCompact());
  EXPECT_DOUBLE_EQ(m.GetLatitude(), 45.5);
  EXPECT_DOUBLE_EQ(m.GetLongitude(), -73.25);
  EXPECT_DOUBLE_EQ(m.GetHeight(), 120.75);
  EXPECT_EQ(m.GetGpsUsed(), 0xA1u);
  EXPECT_EQ(m.GetGpsCorrSet(), 0xB1u);
  // The full header has no words for these, so they read as zero.
  EXPECT_EQ(m.GetGlnUsed(), 0u);
  EXPECT_EQ(m.GetWasCorrSet(), 0u);
  const CCodeNavSatStatus* b = m.GetSatBlock(0);
  EXPECT_EQ(b->GetPrn(), 0x65);  // the full layout's PRN byte is taken whole
  EXPECT_EQ(b->GetSatType(), 0);
  EXPECT_EQ(b->GetAzimuth(), 359);
  EXPECT_EQ(b->GetElevation(), 88);
  EXPECT_FLOAT_EQ(b->GetDgpsAge(), 3.5f);
}

TEST(KivoCODENAVSTATUS1BTest, CompactFlagIsSticky) {
  CKivoCODENAVSTATUS1B m;
  FrameBuilder compact("[CODENAVSTATUS1B]");
  compact.Version(1);
  AppendCodeCompactHeader(compact, 0, 2048 * 3600);
  ASSERT_TRUE(Decode(m, compact));
  // A version-0 message decoded into the same object is read with the compact layout.
  FrameBuilder next("[CODENAVSTATUS1B]");
  next.Version(0);
  // The 40-byte body is long enough for either layout, so the latitude tells which one was used:
  // 2048 * 7200 units are 2 degrees in the compact reading.
  AppendCodeCompactHeader(next, 0, 2048 * 7200);
  ASSERT_TRUE(Decode(m, next));
  EXPECT_TRUE(m.IsCompact());
  EXPECT_DOUBLE_EQ(m.GetLatitude(), 2.0);
}
