/*
 * Checks the byte readers and writers, the CRC and the text helpers against fixed values. The
 * codec tests write into a local buffer and read it back through a moving pointer, with raw bytes
 * compared as well, because a round trip alone would hide a byte order that is wrong on both
 * sides. The text tests mostly run tables of cases, printing the input on failure. Refused
 * conversions are recognised by output variables that still hold a preset value.
 */
#include "messages/ByteCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writers return the position after what they wrote, while readers move the pointer passed to
// them. Checking the offset after each read pins a wrong width to the reader that caused it.
TEST(ByteCodec, LittleEndianReadersAdvanceByTheirWidthAndRoundTrip) {
  std::uint8_t buffer[64] = {};
  std::uint8_t* out = buffer;
  out = WriteU8(out, 0xAB);
  out = WriteI8(out, -5);
  out = WriteU16(out, 0xBEEF);
  out = WriteI16(out, -12345);
  out = WriteU32(out, 0xDEADBEEFu);
  out = WriteI32(out, std::numeric_limits<std::int32_t>::min());
  out = WriteFloat(out, -1.5);
  out = WriteDouble(out, 3.141592653589793);
  // Stops the test here if any width is wrong, since the reads below would then start at the wrong
  // bytes.
  ASSERT_EQ(out - buffer, 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8);

  const std::uint8_t* in = buffer;
  EXPECT_EQ(ReadU8(in), 0xAB);
  EXPECT_EQ(in - buffer, 1);
  EXPECT_EQ(ReadI8(in), -5);
  EXPECT_EQ(in - buffer, 2);
  EXPECT_EQ(ReadU16(in), 0xBEEF);
  EXPECT_EQ(in - buffer, 4);
  EXPECT_EQ(ReadI16(in), -12345);
  EXPECT_EQ(in - buffer, 6);
  EXPECT_EQ(ReadU32(in), 0xDEADBEEFu);
  EXPECT_EQ(in - buffer, 10);
  EXPECT_EQ(ReadI32(in), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(in - buffer, 14);
  EXPECT_EQ(ReadFloat(in), -1.5f);
  EXPECT_EQ(in - buffer, 18);
  EXPECT_EQ(ReadDouble(in), 3.141592653589793);
  EXPECT_EQ(in - buffer, 26);
  // Least significant byte first on the wire, whatever the host.
  EXPECT_EQ(buffer[2], 0xEF);
  // The one-byte values fill offsets 0 and 1, so 0xBEEF starts at 2 with 0xEF.
  EXPECT_EQ(buffer[3], 0xBE);
}

TEST(ByteCodec, BigEndianWritersAndReadersRoundTrip) {
  std::uint8_t buffer[32] = {};
  std::uint8_t* out = WriteU16BE(buffer, 0x1234);
  out = WriteI16BE(out, -2);
  out = WriteU32BE(out, 0x89ABCDEFu);
  out = WriteI32BE(out, -3);
  out = WriteU8BE(out, 7);
  out = WriteI8BE(out, -1);
  ASSERT_EQ(out - buffer, 14);
  // -2 is 0xFFFE in 16 bits, so big-endian order puts FF before FE.
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x12, 0x34, 0xFF, 0xFE}));
  const std::uint8_t* in = buffer;
  EXPECT_EQ(ReadU16BE(in), 0x1234);
  // The value is read as unsigned and cast, which brings the sign back: 0xFFFE becomes -2.
  EXPECT_EQ(static_cast<std::int16_t>(ReadU16BE(in)), -2);
  EXPECT_EQ(ReadU32BE(in), 0x89ABCDEFu);
  EXPECT_EQ(static_cast<std::int32_t>(ReadU32BE(in)), -3);
  EXPECT_EQ(ReadU8BE(in), 7);
  EXPECT_EQ(in - buffer, 13);
}

// Compares with the IEEE 754 patterns of 1.0, 0x3FF0000000000000 in double and 0x3F800000 in
// single precision, so the byte layout is tested apart from the readers.
TEST(ByteCodec, FloatingPointBitPatterns) {
  std::uint8_t buffer[8] = {};
  WriteDouble(buffer, 1.0);
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  const std::uint8_t* in = buffer;
  EXPECT_EQ(ReadDouble(in), 1.0);
  WriteDoubleBE(buffer, 1.0);
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  std::memset(buffer, 0, sizeof buffer);
  WriteFloat(buffer, 1.0);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0, 0, 0x80, 0x3F}));
  WriteFloatBE(buffer, 1.0);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x3F, 0x80, 0, 0}));
}

// ReadI24 only copies three bytes and advances; Int24ToInt then assembles them, low byte first,
// and extends the sign from bit 23. The cases cover -1, both ends of the range and a positive
// value whose set bit is in the middle byte.
TEST(ByteCodec, Int24Values) {
  struct Case {
    std::uint8_t bytes[3];
    std::int32_t value;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF}, -1},
      {{0x00, 0x00, 0x80}, -8388608},
      {{0xFF, 0xFF, 0x7F}, 8388607},
      {{0x00, 0x04, 0x00}, 1024},
  };
  for (const Case& c : cases) {
    const std::uint8_t* in = c.bytes;
    std::uint8_t raw[3];
    ReadI24(in, raw);
    EXPECT_EQ(in - c.bytes, 3);
    EXPECT_EQ(Int24ToInt(raw), c.value);
  }
}

TEST(ByteCodec, Crc16Xmodem) {
  const char* digits = "123456789";
  // 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits.
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x31C3);
  // No data leaves the initial value 0, and a null pointer is accepted when the count is 0.
  EXPECT_EQ(ComputeCrc16(nullptr, 0), 0);
  const std::uint8_t one = 0x01;
  // The single set bit enters at bit 8, reaches bit 15 after seven shifts and is replaced by the
  // polynomial on the eighth, so the result is 0x1021 itself.
  EXPECT_EQ(ComputeCrc16(&one, 1), 0x1021);
  const std::uint8_t all = 0xFF;
  EXPECT_EQ(ComputeCrc16(&all, 1), 0x1EF0);
}

// The CRC takes several bytes a step (by table, or folded by carry-less multiplication where the
// processor has it, with the bytes left over by whole blocks first): every length from any start
// address must match the bit-by-bit definition of CRC-16/XMODEM.
TEST(ByteCodec, Crc16MatchesTheBitwiseDefinitionAtAnyLengthAndAlignment) {
  auto bitwise = [](const std::uint8_t* data, std::size_t count) {
    unsigned crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
      crc ^= static_cast<unsigned>(data[i]) << 8;
      // Bits shifted beyond bit 15 stay in the wider variable, but just bit 15 is tested and the
      // final mask drops the rest.
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    }
    return static_cast<std::uint16_t>(crc & 0xFFFF);
  };
  std::vector<std::uint8_t> bytes(2200);
  // The fixed seed gives the same bytes, lengths and offsets in every run, so a failure can be
  // repeated.
  std::mt19937 random(12345);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  // Every length through several whole four-block steps, from each offset within 16 bytes.
  for (std::size_t offset = 0; offset < 16; ++offset)
    for (std::size_t length = 0; length <= 260; ++length)
      ASSERT_EQ(ComputeCrc16(bytes.data() + offset, length), bitwise(bytes.data() + offset, length))
          << "offset " << offset << ", length " << length;
  // Random lengths up to a whole buffer, at random offsets.
  for (int i = 0; i < 2000; ++i) {
    const std::size_t length = random() % 2049;
    // The range always ends inside the buffer, and the + 1 lets it end exactly at the last byte.
    // For length 2048 the offsets are 0 to 152.
    const std::size_t offset = random() % (bytes.size() - length + 1);
    ASSERT_EQ(ComputeCrc16(bytes.data() + offset, length), bitwise(bytes.data() + offset, length))
        << "offset " << offset << ", length " << length;
  }
}

TEST(TextHelpers, FormatString) {
  EXPECT_EQ(FormatString("%.4f", 1.23456), "1.2346");
  EXPECT_EQ(FormatString("%02d:%s", 7, "x"), "07:x");
  // Long enough to show that the result is not cut to a small fixed buffer.
  std::string longText(1000, 'a');
  EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
  EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(TextHelpers, GetAsciiField) {
  struct Case {
    const char* reply;
    int index;
    const char* field;
  };
  // Both ] and a comma separate fields, and index 0 is the piece after the first separator.
  // "[X]a]b,c" splits into "[X", "a", "b" and "c", so index 1 is "b" and index -1 is the piece
  // before the first bracket. Spaces around a field are trimmed, and * or the line end closes the
  // last one. A missing field and an empty one both give an empty string.
  const Case cases[] = {
      {"[RTKMODE]\r\n", 0, ""},
      {"[RTKMODE]BASE, 12 ,x\r\n", 1, "12"},
      {"[RTKMODE]BASE,12\r\n", -1, "[RTKMODE"},
      {"[RTKMODE]BASE,12\r\n", 0, "BASE"},
      {"[RTKMODE]BASE,12\r\n", 1, "12"},
      {"[RTKMODE]BASE,12\r\n", 2, ""},
      {"[RTKMODE]BASE,12", 1, "12"},
      {"[X]a,b*4F\r\n", 1, "b"},
      {"[X]a]b,c", 1, "b"},
      {"", 0, ""},
      {"[X]a,,c", 1, ""},
      {"[X]a,,c", 2, "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetAsciiField(c.reply, c.index), c.field) << c.reply << " #" << c.index;
}

TEST(TextHelpers, DegreesToDms) {
  struct Case {
    double degrees;
    bool ok;
    int d, m;
    double s;
  };
  // The sign is dropped, so -0.25 gives 0 15 0 and a caller has to keep it separately. 45.5125
  // leaves 30.75 minutes, hence 30 and 45 seconds. An input of 360 is refused, yet one just below
  // it may round up to 360 0 0.
  const Case cases[] = {
      {-12.5, true, 12, 30, 0.0},
      {359.9999999999, true, 360, 0, 0.0},
      {360.0, false, -7, -7, -7.0},
      {-360.0, false, -7, -7, -7.0},
      {std::nan(""), false, -7, -7, -7.0},
      {-0.25, true, 0, 15, 0.0},
      {10.0 + 59.0 / 60 + 59.9999999 / 3600, true, 11, 0, 0.0},
      {45.5125, true, 45, 30, 45.0},
  };
  for (const Case& c : cases) {
    // No accepted case yields -7, so finding it afterwards shows that a refusal left the outputs
    // alone.
    int d = -7, m = -7;
    double s = -7.0;
    EXPECT_EQ(DegreesToDms(c.degrees, &d, &m, &s), c.ok) << c.degrees;
    EXPECT_EQ(d, c.d) << c.degrees;
    EXPECT_EQ(m, c.m) << c.degrees;
    EXPECT_NEAR(s, c.s, 1e-6) << c.degrees;
  }
}

// Rounded to the printed precision before splitting: seconds never print as 60.
TEST(TextHelpers, DegreesToDmsRoundedCarriesWhatRoundsTo60) {
  struct Case {
    double degrees;
    int decimals;
    const char* printed;  // "d m s" with the seconds at that precision; "" when refused
  };
  // The same angle appears with 4 and 5 decimals: 59.99997 seconds rounds to 60.0000 and carries
  // through minutes into degrees at 4, but stays as it is at 5. Nine decimals are refused even for
  // a valid angle.
  const Case cases[] = {
      {10.0 + 59.0 / 60 + 59.99997 / 3600, 4, "11 0 0.0000"},
      {10.0 + 59.0 / 60 + 59.99997 / 3600, 5, "10 59 59.99997"},
      {51.49999999, 4, "51 30 0.0000"},
      {-(10 + 29 / 60.0 + 59.99996 / 3600), 4, "10 30 0.0000"},
      {45.1234567, 4, "45 7 24.4441"},
      {-12.5, 0, "12 30 0"},
      {359.99999999, 4, "360 0 0.0000"},
      {0.0, 4, "0 0 0.0000"},
      {-0.0000001, 4, "0 0 0.0004"},
      {std::nan(""), 4, ""},
      {INFINITY, 4, ""},
      {-INFINITY, 4, ""},
      {360.0, 4, ""},
      {45.0, 9, ""},
  };
  for (const Case& c : cases) {
    int d = -7, m = -7;
    double s = -7.0;
    const bool split = DegreesToDmsRounded(c.degrees, c.decimals, &d, &m, &s);
    // Prints with the precision used for the split, so a second rounding in the output would show
    // up as 60.
    EXPECT_EQ(split ? FormatString("%d %d %.*f", d, m, c.decimals, s) : std::string(), c.printed) << c.degrees;
    if (!split) {
      EXPECT_EQ(d, -7) << c.degrees;
    }
  }
}

// The degrees-and-minutes split rounds the minutes to the printed precision the same way.
TEST(TextHelpers, DegreesToDmRoundedCarriesWhatRoundsTo60) {
  struct Case {
    double degrees;
    int decimals;
    const char* printed;  // "d m" with the minutes at that precision; "" when refused
  };
  // 10.9999999 leaves 59.999994 minutes, which six decimals can still show, while 10.99999999999
  // rounds to 60 and carries to 11.
  const Case cases[] = {
      {10.99999999999, 6, "11 0.000000"},
      {10.9999999, 6, "10 59.999994"},
      {-179.9999999999, 6, "180 0.000000"},
      {45.5, 0, "45 30"},
      {std::nan(""), 6, ""},
      {360.0, 6, ""},
      {45.0, 9, ""},
  };
  for (const Case& c : cases) {
    int d = -7;
    double m = -7.0;
    const bool split = DegreesToDmRounded(c.degrees, c.decimals, &d, &m);
    EXPECT_EQ(split ? FormatString("%d %.*f", d, c.decimals, m) : std::string(), c.printed) << c.degrees;
    if (!split) {
      EXPECT_EQ(d, -7) << c.degrees;
    }
  }
}

TEST(TextHelpers, DmsToDegreesInvertsDegreesToDms) {
  EXPECT_DOUBLE_EQ(DmsToDegrees(45, 30, 45.0), 45.5125);
  // The signs of minutes and seconds are ignored: 1 + 30/60 + 36/3600 = 1.51. Adding them as
  // signed values would give 0.49.
  EXPECT_DOUBLE_EQ(DmsToDegrees(1, -30, -36.0), 1.51);
  int d = 0, m = 0;
  double s = 0;
  ASSERT_TRUE(DegreesToDms(123.456789, &d, &m, &s));
  EXPECT_NEAR(DmsToDegrees(d, m, s), 123.456789, 1e-12);
}

TEST(TextHelpers, StringToInt) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading spaces and a plus sign are accepted, reading stops at the first non-digit, and text
  // without a number gives 0. Values beyond the range stop at the nearest limit instead of
  // wrapping. The lowest one is written as a subtraction because 2147483648 does not fit an int.
  const Case cases[] = {
      {"-42", -42}, {"", 0}, {"17abc", 17}, {"  +8", 8}, {"abc", 0},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
}

}  // namespace
