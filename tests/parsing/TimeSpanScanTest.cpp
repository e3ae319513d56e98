// The time-span scan over raw blocks: matches, a match cut by a block boundary, a stray '[',
// bodies skipped across blocks.

#include "parsing/TimeSpanScan.h"

#include <gtest/gtest.h>

#include "tests/parsing/DumpTestSupport.h"

using namespace logframes;

namespace {

// Feeds the log in blocks of the given size.
TimeSpanScan ScanInBlocks(const std::string& name, const Bytes& log, std::size_t block) {
  TimeSpanScan scan(name);
  for (std::size_t at = 0; at < log.size(); at += block) scan.Feed(log.data() + at, std::min(block, log.size() - at));
  return scan;
}

}  // namespace

TEST(TimeSpanScanTest, FirstLastAndCountWhateverTheBlocks) {
  Bytes log;
  Append(log, std::string("[OK]\r\n[[PVT1B"));  // a stray '[' right before a match
  Append(log, PvtCompactFrame(1234, 345600000));
  Append(log, MeasFullFrame(1234, 1, {MeasFullBlock{}}));
  // A body that itself holds the name is skipped.
  Append(log, FrameBuilder("[PVT1B]").Week(1234).TowMs(345601000).Text("[PVT1B]").U16(1).U16(2).U32(3).Build());
  Append(log, PvtFullFrame(1235, 1000));
  for (std::size_t block : {log.size(), std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{16}, std::size_t{64}}) {
    SCOPED_TRACE(block);
    const TimeSpanScan scan = ScanInBlocks("PVT1B", log, block);
    EXPECT_EQ(scan.FormatFirst(), "1234 : 345600000");
    EXPECT_EQ(scan.FormatLast(), "1235 : 00001000");
    EXPECT_EQ(scan.FormatCount(), "3");
  }
}

TEST(TimeSpanScanTest, FormatsAndTheWeekZeroRule) {
  Bytes log;
  Append(log, PvtCompactFrame(0, 1));
  Append(log, PvtCompactFrame(0, 2));
  Append(log, PvtCompactFrame(7, 5000));
  Append(log, PvtCompactFrame(9, 6000));
  const TimeSpanScan scan = ScanInBlocks("PVT1B", log, 5);
  // While the matches carry week 0, each replaces the first values.
  EXPECT_EQ(scan.FormatFirst(), "0007 : 00005000");
  EXPECT_EQ(scan.FormatLast(), "0009 : 00006000");
  EXPECT_EQ(scan.GetCount(), 4u);
  const TimeSpanScan none = ScanInBlocks("MEAS1B", log, 5);
  EXPECT_EQ(none.FormatFirst(), "0000 : 00000000");
  EXPECT_EQ(none.FormatCount(), "0");
}
