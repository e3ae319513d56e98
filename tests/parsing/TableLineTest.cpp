// The table line's numbers against printf's conversions in the "C" locale, digit for digit.

#include "parsing/TableLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// 512 bytes hold the longest case: 1e300 with nine decimals takes 301 digits, a point and nine
// more digits, 311 characters.
std::string Printf(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

TEST(TableLineTest, NumbersAsPrintfWritesThem) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(5);
  // The fixed values cover signed zero, infinities, NaN, a subnormal and the limits at 2^53, 2^60
  // and 2^64. 0.125 and 0.375 are exact halves at two decimals and go to the even digit, 0.12 and
  // 0.38. 999999.99995 may carry through all its nines.
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -0.1953125, 0.0029296875, 12.345, 1e300, -1e-300, 123456789.123456789,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(), 0.000000005, 0.0000000149, 37.00000001695,
                                0.125, 0.375, -0.625, 0.03125, 1e15 + 0.5, 9007199254740991.0, 9007199254740992.0, 4e-320,
                                -0.00004, 1152921504606846976.0, 1.5e18, 1e19, 1.8446744073709552e19, 21456789.12345678,
                                -1234567.89125, 999999.99995, 0.99995};
  for (int i = 0; i < 2000; ++i) {
    // Whole numbers up to a million in size, scaled by powers of two from -40 to 19.
    values.push_back(std::ldexp(static_cast<double>(random() % 2000000) - 1000000.0, static_cast<int>(random() % 60) - 40));
    // Ranges and phases as the measurement tables carry them: up to 2^31 with fine fractions.
    values.push_back(static_cast<double>(random() % 4294967296u) / 100.0 * (random() % 2 ? 1 : -1));
    values.push_back(static_cast<float>(std::ldexp(static_cast<double>(random() % 4096), -10)));
  }
  // Values within a few units in the last place of a half in the last printed decimal, where the
  // rounding is decided by digits beyond double precision.
  for (int decimals = 0; decimals <= 9; ++decimals) {
    for (int i = 0; i < 200; ++i) {
      // With two decimals, 12345.5 / 100 = 123.455 lies on the half between 123.45 and 123.46, as
      // near as a double can hold it. Each such value adds seven entries: itself and three
      // neighbours on either side.
      const double tie = (static_cast<double>(random() % 100000000) + 0.5) / std::pow(10.0, decimals);
      values.push_back(tie);
      double below = tie, above = tie;
      for (int step = 0; step < 3; ++step) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
        values.push_back(below);
        values.push_back(above);
      }
    }
  }
  for (double v : values) {
    for (int decimals = 0; decimals <= 9; ++decimals) {
      TableLine line;
      line.Fixed(v, decimals);
      EXPECT_EQ(line.Str(), Printf(("%." + std::to_string(decimals) + "f").c_str(), v)) << v;
    }
    TableLine line;
    // Six decimals is the default precision of %e.
    line.Scientific(v, 6);
    EXPECT_EQ(line.Str(), Printf("%e", v)) << v;
  }
}

TEST(TableLineTest, IntegersAndHex) {
  TableLine line;
  // Hex takes the value, the least width filled with zeros, and whether letters are upper case.
  // Width 0 adds no zeros.
  line.Unsigned(4294967295u).Tab().Signed(-7).Tab().Hex(0xABCD, 10, false).Tab().Hex(0xFFFFFFFF, 10, false).Tab();
  line.Hex(0x5, 0, true).Tab().Hex(0xab, 0, true).Tab().Hex(0, 10, true).Text("\n");
  EXPECT_EQ(line.Str(), "4294967295\t-7\t000000abcd\t00ffffffff\t5\tAB\t0000000000\n");

  // Every digit count and the widths about eight and sixteen digits, against printf.
  std::vector<std::uint64_t> values = {0, 1, 9, 10, 99, 0xF, 0x10, 0xFFFFFFFFull, 0x100000000ull, ~0ull};
  // The last step makes power 10^19, which still fits in 64 bits and ends the loop; a higher limit
  // would let it wrap around.
  for (std::uint64_t power = 10; power <= 1000000000000000000ull; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  // Each pair is the largest number of a digit count and the smallest of the next, such as 0xF and
  // 0x10. Stopping below 64 keeps the shift defined.
  for (int bits = 4; bits < 64; bits += 4) values.push_back((std::uint64_t{1} << bits) - 1), values.push_back(std::uint64_t{1} << bits);
  for (std::uint64_t v : values) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v));
    EXPECT_EQ(TableLine().Unsigned(v).Str(), std::string(text));
    // Larger values do not fit a signed 64-bit number, so they are left out of the negative check.
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      std::snprintf(text, sizeof text, "%lld", -static_cast<long long>(v));
      EXPECT_EQ(TableLine().Signed(-static_cast<std::int64_t>(v)).Str(), std::string(text));
    }
    // A width below the number of digits must not cut the number, so narrow widths are tried with
    // long values too.
    for (int width : {0, 1, 2, 7, 8, 9, 10, 16, 17, 32}) {
      std::snprintf(text, sizeof text, "%0*llx", width, static_cast<unsigned long long>(v));
      EXPECT_EQ(TableLine().Hex(v, width, false).Str(), std::string(text)) << v << " width " << width;
      std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(v));
      EXPECT_EQ(TableLine().Hex(v, width, true).Str(), std::string(text)) << v << " width " << width;
    }
  }
}
