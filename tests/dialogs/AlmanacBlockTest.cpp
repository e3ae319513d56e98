// Finding the almanac frame in a file: the first "[ALM1B]" frame whole and checked, or a reason
// why nothing may be injected.
#include <gtest/gtest.h>

#include "dialogs/AlmanacBlock.h"
#include "tests/common/FrameBuilder.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Almanac(std::size_t bodySize) {
  FrameBuilder frame("[ALM1B]");
  frame.Week(2200).TowMs(1000).Version(0);
  for (std::size_t i = 0; i < bodySize; ++i) frame.U8(static_cast<std::uint8_t>(i * 7 + 1));
  return frame.BuildString();  // ends in CR LF
}

}  // namespace

TEST(AlmanacBlockScan, FindsTheFirstAlmanacFrameBehindOtherMessages) {
  const std::string almanac = Almanac(100);
  const std::string file = FrameBuilder("[PVT1B]").U32(5).BuildString() + "[OK]OUTPUT\r\n" + almanac + Almanac(10);
  const AlmanacBlock found = FindAlmanacBlock(Bytes(file));
  ASSERT_EQ(found.result, AlmanacBlockResult::Found);
  EXPECT_EQ(std::string(found.block.begin(), found.block.end()), almanac);
}

TEST(AlmanacBlockScan, RefusesWhatMayNotBeInjected) {
  const std::string good = Almanac(50);
  std::string badCrc = good;
  badCrc[20] = static_cast<char>(badCrc[20] ^ 0x01);
  std::string noStar = good;
  noStar[good.size() - 7] = '#';
  // The largest frame that fits with its CR LF, and one byte more.
  const std::size_t fits = ALMANAC_BLOCK_SIZE - 7 - 9 - 7;
  struct Case {
    std::string file;
    AlmanacBlockResult result;
  } cases[] = {
      {FrameBuilder("[PVT1B]").U32(5).BuildString(), AlmanacBlockResult::NotFound},
      {"", AlmanacBlockResult::NotFound},
      {badCrc, AlmanacBlockResult::Damaged},
      {noStar, AlmanacBlockResult::Damaged},
      {good.substr(0, good.size() - 3), AlmanacBlockResult::Truncated},
      {good.substr(0, 8), AlmanacBlockResult::Truncated},
      {Almanac(fits), AlmanacBlockResult::Found},
      {Almanac(fits + 1), AlmanacBlockResult::TooLong},
      {Almanac(1500).substr(0, 600), AlmanacBlockResult::TooLong},
      {"[ALM1B]" + std::string("\x03\x00*0000\r\n", 9), AlmanacBlockResult::Damaged},
  };
  for (const Case& c : cases) {
    const AlmanacBlock found = FindAlmanacBlock(Bytes(c.file));
    EXPECT_EQ(found.result, c.result) << c.file.size();
    // Read a byte at a time, as from a slow file, the outcome is the same.
    CAlmanacScanner scanner;
    for (char byte : c.file) scanner.Feed(reinterpret_cast<const std::uint8_t*>(&byte), 1);
    const AlmanacBlock piecewise = scanner.Finish();
    EXPECT_EQ(piecewise.result, c.result) << c.file.size();
    EXPECT_EQ(piecewise.block, found.block);
    if (c.result != AlmanacBlockResult::Found) {
      EXPECT_TRUE(found.block.empty());
      EXPECT_FALSE(AlmanacBlockProblem(c.result).empty());
    } else {
      EXPECT_EQ(found.block.size(), ALMANAC_BLOCK_SIZE);
    }
  }
}

TEST(AlmanacBlockScan, SkipsAnOverlongName) {
  const std::string almanac = Almanac(20);
  // The byte that makes a name too long is looked at again: here the almanac's own '['.
  for (const std::string& file : {"[" + std::string(2000, 'x') + almanac, "[" + std::string(1023, 'x') + almanac}) {
    const AlmanacBlock found = FindAlmanacBlock(Bytes(file));
    ASSERT_EQ(found.result, AlmanacBlockResult::Found);
    EXPECT_EQ(std::string(found.block.begin(), found.block.end()), almanac);
  }
}
