#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(Text, ValidUtf8IsKeptAndEveryInvalidByteBecomesOneCharacter) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"[PVT1B] plain", "[PVT1B] plain"},
      {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x9B\xB0", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x9B\xB0"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xFF", "\xC3\xBF"},                                  // a lone byte above 0x7F
      {"\x99\x66", "\xC2\x99\x66"},                          // a byte-frame header
      {"\xC3", "\xC3\x83"},                                  // a sequence cut short at the end
      {"\xC3(", "\xC3\x83("},                                // a lead byte without its continuation
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // overlong '/'
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},          // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xC2\x82"},                      // three-byte sequence cut short
  };
  for (const Case& c : cases) {
    const std::string shown = BytesToDisplayText(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(IsValidUtf8(shown));
  }
}

TEST(Text, EveryByteValueSurvives) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string shown = BytesToDisplayText(all);
  EXPECT_TRUE(IsValidUtf8(shown));
  EXPECT_EQ(shown.size(), 128u + 2u * 128u) << "one character per byte, none dropped";
  EXPECT_FALSE(IsValidUtf8(all));
}

// A name is fitted under a byte limit whole or cut between characters, with a digest of the whole
// name that keeps two names cut alike apart, and never longer than the limit.
TEST(Text, NamesFitTheirLimitCutBetweenCharactersWithADigest) {
  std::string wide;
  for (int i = 0; i < 90; ++i) wide += "\xE6\x97\xA5";  // three bytes a character
  struct Case {
    const char* what;
    std::string name;
    std::size_t limit;
    std::string kept;  // what stays of the name before the digest; the name itself when it fits
  };
  const Case cases[] = {
      {"a name that fits", "Base.tpt", 8, "Base.tpt"},
      {"ASCII one byte too long", std::string(250, 'a'), 249, std::string(240, 'a')},
      {"three-byte characters", wide, 100, wide.substr(0, 90)},
      {"a cut that would fall inside a character", "xx" + wide, 100, "xx" + wide.substr(0, 87)},
      {"bytes that are no UTF-8 count one each", std::string(20, '\xFF'), 19, std::string(10, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = FitNameWithDigest(c.name, c.limit);
    EXPECT_LE(fitted.size(), c.limit);
    if (c.kept == c.name) {
      EXPECT_EQ(fitted, c.name);
      continue;
    }
    ASSERT_EQ(fitted.size(), c.kept.size() + 9);
    EXPECT_EQ(fitted.substr(0, c.kept.size()), c.kept);
    EXPECT_EQ(fitted[c.kept.size()], '~');
    std::string otherEnd = c.name;
    otherEnd.back() = 'z';
    EXPECT_NE(FitNameWithDigest(otherEnd, c.limit), fitted) << "two names cut alike";
  }
}

}  // namespace
