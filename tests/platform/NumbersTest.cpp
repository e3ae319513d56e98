/*
 * Checks that number formatting and parsing give the same results whatever the process locale, and
 * where parsing refuses its input. The fixture puts the process under a decimal-comma locale,
 * proves through printf that it took effect, and restores the saved one afterwards. The plain
 * tests cover rounding, round trips, whitespace, signs, bases and integer limits. A refused text
 * yields an empty optional, not a partial value.
 */
#include "platform/Numbers.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Switches the process to a decimal-comma locale for one test and back afterwards.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as a copy, since later setlocale calls may overwrite the string returned here.
    m_saved = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
      // A failed setlocale returns null and changes nothing, so the first installed name wins.
      if (std::setlocale(LC_ALL, name)) return;
    }
    GTEST_SKIP() << "no decimal-comma locale installed (scripts/install-deps generates de_DE.UTF-8)";
  }
  void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }
  static std::string Printf(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
  }

 private:
  std::string m_saved;
};

TEST_F(DecimalCommaLocale, HelpersIgnoreTheLocale) {
  ASSERT_EQ(Printf(1.5), "1,5") << "the locale really uses a decimal comma";
  EXPECT_EQ(FormatDouble(1.5, 1), "1.5");
  EXPECT_EQ(FormatDouble(1.5), "1.5");
  EXPECT_EQ(ParseDouble("1.5"), 1.5);
  EXPECT_EQ(ParseDouble("1,5"), std::nullopt);
  // A dot groups thousands in some of these locales, yet the text is not read as 1000.
  EXPECT_EQ(ParseInt("1.000"), std::nullopt);
}

TEST_F(DecimalCommaLocale, ForcingTheClassicNumericLocaleFixesPrintfAndKeepsTheRest) {
  // Copied before the call below, which may change the locale string it points to.
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  ForceClassicNumericLocale();
  EXPECT_EQ(Printf(1.5), "1.5");
  double parsed = 0;
  EXPECT_EQ(std::sscanf("1.5", "%lf", &parsed), 1);
  EXPECT_EQ(parsed, 1.5);
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), ctype) << "the text encoding stays the user's";
}

TEST(Numbers, FormatDouble) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // -2.25 and 2.5 are exact in binary, so they are true ties and go to the even digit: -2.2 and 2.
  // A tiny negative value keeps its sign as -0.00.
  for (const Case& c : {Case{0.0, 3, "0.000"}, Case{-2.25, 1, "-2.2"}, Case{2.5, 0, "2"}, Case{1234567.891, 2, "1234567.89"},
                        Case{-0.0001, 2, "-0.00"}, Case{1e300, 0, nullptr}}) {
    const std::string text = FormatDouble(c.value, c.decimals);
    if (c.expected) {
      EXPECT_EQ(text, c.expected) << c.value;
    } else {
      // 1e300 has 301 digits before the point and no decimals are asked for.
      EXPECT_EQ(text.size(), 301u) << "large values are written in full";
    }
  }
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  // Without a decimals count, the text must carry enough digits to parse back to the identical
  // double.
  EXPECT_EQ(ParseDouble(FormatDouble(1.0 / 3.0)), 1.0 / 3.0);
}

TEST(Numbers, ParseDoubleAcceptsWholeNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  for (const Case& c : {Case{"1.5", 1.5}, Case{"  -3.25\t", -3.25}, Case{"+7", 7.0}, Case{"1e3", 1000.0},
                        Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"1.5x", std::nullopt},
                        Case{"x1.5", std::nullopt}, Case{"1 5", std::nullopt}, Case{"+-1", std::nullopt},
                        Case{"--1", std::nullopt}, Case{"1,5", std::nullopt}}) {
    EXPECT_EQ(ParseDouble(c.text), c.expected) << '"' << c.text << '"';
  }
  double value = 9;
  EXPECT_FALSE(ParseDouble("bad", value));
  EXPECT_EQ(value, 9) << "untouched on failure";
  EXPECT_TRUE(ParseDouble("2.5", value));
  EXPECT_EQ(value, 2.5);
}

TEST(Numbers, ParseIntChecksRangeAndBase) {
  struct Case {
    const char* text;
    int base;
    std::optional<int> expected;
  };
  // 2147483647 is the largest 32-bit int; one more is refused, not wrapped or clamped. Base 16
  // takes an optional 0x, even after a sign, but needs a digit behind it.
  for (const Case& c : {Case{"42", 10, 42}, Case{" -17 ", 10, -17}, Case{"+5", 10, 5}, Case{"2147483647", 10, 2147483647},
                        Case{"-2147483648", 10, std::numeric_limits<int>::min()}, Case{"2147483648", 10, std::nullopt},
                        Case{"99999999999999999999999", 10, std::nullopt}, Case{"1.0", 10, std::nullopt},
                        Case{"", 10, std::nullopt}, Case{"-", 10, std::nullopt}, Case{"- 1", 10, std::nullopt},
                        Case{"ff", 16, 255}, Case{"0x1F", 16, 31}, Case{"-0x10", 16, -16}, Case{"0x", 16, std::nullopt},
                        Case{"ff", 10, std::nullopt}}) {
    EXPECT_EQ(ParseInt(c.text, c.base), c.expected) << '"' << c.text << "\" base " << c.base;
  }
  EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
}

}  // namespace
