/*
 * Checks the number formatting that RINEX records depend on, along with the rounding, signal
 * strength and sign extension helpers. The tests run tables of values through one function each
 * and compare exact text, since a column shifted by one character breaks a fixed-width record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rinex/RinexEngine.h"
#include "rinex/RinexNavWriter.h"
#include "rinex/RinexObsWriter.h"

namespace {
// The returned count must equal the text length without the terminator, so callers can advance by
// it.
std::string Fortran(double value, int width, int precision) {
  char out[RINEX_NUMBER_BUFFER];
  const int n = FormatRinexDouble(value, out, width, precision);
  EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
  return out;
}
std::string Exp(double value, int width, int precision) {
  char out[RINEX_NUMBER_BUFFER];
  const int n = FormatRinexDoubleExp(value, out, width, precision);
  EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
  return out;
}
}  // namespace

TEST(RinexFormatTest, FortranDoubleLayout) {
  struct Case {
    double value;
    const char* expected;
  };
  // The mantissa starts at the point, so 1.0 becomes .1 with exponent 01. Surplus digits are cut,
  // not rounded: the thirteen nines of the last row become twelve.
  const Case cases[] = {
      {-1.234567890123e-05, " -.123456789012D-04"},
      {0.0, "  .000000000000D+01"},
      {12345.678, "  .123456780000D+05"},
      {1.0, "  .100000000000D+01"},
      {-0.5, " -.500000000000D+00"},
      {5153.7001953125, "  .515370019531D+04"},
      {9.999999999999e+99, "  .999999999999D+100"},  // three-digit exponents widen the field
  };
  for (const Case& c : cases) EXPECT_EQ(Fortran(c.value, 19, 12), c.expected) << c.value;
}

// Here one digit stands before the point, as in printf's exponent form, with D in place of E.
TEST(RinexFormatTest, ExponentLayoutWithD) {
  EXPECT_EQ(Exp(1.3039e-08, 12, 4), "  1.3039D-08");
  EXPECT_EQ(Exp(-5.9605e-08, 12, 4), " -5.9605D-08");
  EXPECT_EQ(Exp(9.313225746155e-10, 19, 12), " 9.313225746155D-10");
  EXPECT_EQ(Exp(-1.7763568394e-15, 19, 12), "-1.776356839400D-15");
  EXPECT_EQ(Exp(104450.0, 12, 4), "  1.0445D+05");
}

TEST(RinexFormatTest, ObservationValuesFitF14_3OrStayBlank) {
  struct Case {
    double value;
    bool fits;
    const char* text;
  };
  // Fourteen characters hold ten integer digits without a sign but only nine with one, hence the
  // uneven limits.
  const Case cases[] = {
      {21000000.123, true, "  21000000.123"},
      {-1234.5675, true, "     -1234.568"},  // rounds like printf
      {0.0, true, "         0.000"},
      {9999999999.999, true, "9999999999.999"},
      {-999999999.999, true, "-999999999.999"},
      {10000000000.0, false, nullptr},
      {-1000000000.0, false, nullptr},
      {std::numeric_limits<double>::quiet_NaN(), false, nullptr},
  };
  for (const Case& c : cases) {
    // The filler shows that a refused value leaves the buffer untouched.
    char out[15] = "##############";
    EXPECT_EQ(FormatRinexF14_3(c.value, out), c.fits) << c.value;
    if (c.fits) EXPECT_EQ(std::string(out, 14), c.text);
    else EXPECT_EQ(std::string(out, 14), "##############");
  }
}

TEST(RinexFormatTest, SignalStrengthDigitThresholds) {
  // Fractions do not round up: 49.9 stays at 8.
  const std::pair<float, int> cases[] = {{45.0f, 7}, {29.9f, 0}, {30.0f, 1}, {50.0f, 9}, {49.9f, 8},
                                         {-3.0f, 0}, {std::nanf(""), 0}, {63.0f, 9}, {36.0f, 3}};
  for (const auto& [cn0, digit] : cases) EXPECT_EQ(SignalStrengthDigit(cn0), digit) << cn0;
}

TEST(RinexFormatTest, RoundHalfAwayFromZero) {
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero result is not tested.
  const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.5, 1.0}, {0.49, 0.0}, {-0.5, -1.0},
                                             {-0.49, 0.0}, {2.5, 3.0}, {-2.5, -3.0}, {7.9999, 8.0}};
  for (const auto& [x, r] : cases) EXPECT_EQ(RoundHalfAwayFromZero(x), r) << x;
}

TEST(RinexFormatTest, SignExtension) {
  EXPECT_EQ(SignExtend16(0xFF, 8), -1);
  EXPECT_EQ(SignExtend16(0x7F, 8), 127);
  EXPECT_EQ(SignExtend16(0x8000, 16), -32768);
  EXPECT_EQ(SignExtend16(0x1, 17), 0);
  EXPECT_EQ(SignExtend32(0x200000, 22), -2097152);
  // Bit 13 is the sign here: 8193 - 16384 = -8191. A width beyond the type, as in the 17 and 33
  // bit cases, gives 0.
  EXPECT_EQ(SignExtend32(0x2001, 14), -8191);
  EXPECT_EQ(SignExtend32(0xFFFFFFFF, 32), -1);
  EXPECT_EQ(SignExtend32(0x1, 33), 0);
}
