/*
 * Converts logs of the earlier block format and checks the resulting observation and navigation
 * text, the run report and the progress calls. The logs are strings assembled from the builders in
 * RinexLogBuilder.h, written to a temporary file and passed to ConvertToRinex; one test drives
 * CRinexLegacyReader directly. Expected fields are computed from the raw block values, so unit and
 * scale errors show up as text differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rinex/RinexEngine.h"
#include "rinex/RinexLegacyReader.h"
#include "rinex/RinexNavWriter.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

class RinexLegacyTest : public TempDirTest {
 protected:
  RinexResult Convert(const std::string& log, RinexRunReport* report = nullptr, ConversionProgress* progress = nullptr) {
    const auto path = tempDir.WriteFile("OLD.BIN", log);
    RinexOptions o;
    o.progress = progress;
    o.inputFile = std::fopen(path.c_str(), "rb");
    // Directory and title are joined into names such as OLD_0390.24O, where 039 is the day of the
    // year, 8 February, and 24 the year.
    o.outputStemDirectory = tempDir.Path().string() + "/";
    o.inputTitle = "OLD";
    return ConvertToRinex(o, report);
  }
  std::string Read(const std::string& name) { return TempDir::ReadFile(tempDir.File(name)); }
};

std::string Field(const std::string& text, int line, int field) {
  std::size_t pos = 0;
  for (int i = 0; i < line; ++i) pos = text.find('\n', pos) + 1;
  return text.substr(pos + static_cast<std::size_t>(16 * field), 16);
}

}  // namespace

TEST_F(RinexLegacyTest, BlocksConvertWithSlipStateAcrossEpochs) {
  std::string log;
  log += std::string("\x02\x02\x99\x66", 4) + LegacyPositionBlock(1, 1, 1).substr(3);  // a broken sync misses the block
  // The header must show this position, not the 1, 1, 1 of the block before it.
  log += LegacyPositionBlock(0.8, 0.2, 300.0f);
  log += LegacyIonosphereBlock();
  log += LegacyEphemerisBlock(LegacyKepler(), static_cast<std::uint32_t>(kT0 - 60));
  std::string bad = LegacyEphemerisBlock(LegacyKepler(), 1);
  // Byte 10 lies in the payload, after the six bytes of sync, identifier and length, so the
  // block's framing stays intact.
  bad[10] ^= 0x01;  // checksum no longer matches
  log += bad;
  std::size_t shortBlocks = 0;
  for (int i = 0; i < 3; ++i) {
    // The code phase grows by 1600 / 16 = 100 cycles per epoch, and only the third epoch raises
    // the L1 slip count.
    const LegacyDualEntry full{5, true, true, 1680000000u + static_cast<std::uint32_t>(i) * 1600u, 64, i == 2 ? 1 : 0, 5, -7, -128, 0, 6};
    const LegacyDualEntry c1Only{9, false, false, 1700000000u, 0, 0, 0, 0, 0, 0, 2};
    log += LegacyMeasurementBlock(kT0 + 30 * i, {full, c1Only});
    // Length and checksum fit the shortened payload, so only the entry count reveals the missing
    // bytes.
    const std::string cut = LegacyMeasurementBlock(kT0 + 30 * i + 1, {full}, 5);  // shorter than its entries: skipped
    shortBlocks += cut.size();
    log += cut;
  }
  RinexRunReport report;
  ASSERT_EQ(Convert(log, &report), RINEX_RESULT_COMPLETED) << report.failure;
  // The block with a bad checksum and the three measurement blocks shorter than their entries.
  EXPECT_EQ(report.skippedFrames, 4);
  // Rejected blocks count with their full size. The bytes behind the broken sync are not part of
  // this sum.
  EXPECT_EQ(report.skippedBytes, static_cast<std::int64_t>(bad.size() + shortBlocks));

  const std::string obs = Read("OLD_0390.24O");
  ASSERT_FALSE(obs.empty());
  double x = 0.8, y = 0.2, z = 300.0;
  RinexGeodeticToEcef(x, y, z);
  char position[64];
  std::snprintf(position, sizeof position, "%14.4f%14.4f%14.4f", x, y, z);
  EXPECT_NE(obs.find(position), std::string::npos);
  // This order fixes the field numbers used below: 1 is L1, 2 is L2 and 4 is P1.
  EXPECT_NE(obs.find("     5    C1    L1    L2    P2    P1"), std::string::npos);
  EXPECT_NE(obs.find("    30.000"), std::string::npos);
  // Epoch lines and both satellites in every epoch (C1 and L1 of the entry without P or L2 kept).
  const std::size_t first = obs.find("\n 24  2  8  0  0  0.0000000  0  2G 5G 9\n");
  ASSERT_NE(first, std::string::npos) << obs;
  EXPECT_NE(obs.find("\n 24  2  8  0  1  0.0000000  0  2G 5G 9\n"), std::string::npos);
  EXPECT_EQ(obs.find("0  1  1.0000000"), std::string::npos);  // the short blocks
  const std::string records = obs.substr(first + 1);
  // L1 wavelength in metres, the speed of light over 1575.42 MHz.
  const double lambda = 0.19029367279836487;
  char c1[32];
  // The code phase counts 1/16 cycles, so dividing by 16 and multiplying by the wavelength gives
  // metres.
  std::snprintf(c1, sizeof c1, "%14.3f  ", 1680000000.0 / 16 * lambda);
  EXPECT_EQ(Field(records, 1, 0), c1);
  char l1[32];
  std::snprintf(l1, sizeof l1, "%14.3f05", 1680000000.0 / 16 + 0.25);  // strength digit of c + 35 = 41
  EXPECT_EQ(Field(records, 1, 1), l1);
  char p1[32];
  // The P1 offset of 5 is added in the same 1/16 cycle units before scaling.
  std::snprintf(p1, sizeof p1, "%14.3f  ", (1680000000.0 + 5) / 16 * lambda);
  EXPECT_EQ(Field(records, 1, 4), p1);
  EXPECT_EQ(Field(records, 2, 2), "                ");  // PRN 9: no L2
  // The third epoch's L1 slipped one interval after the second: loss of lock.
  const std::string third = obs.substr(obs.find("\n 24  2  8  0  1  0.0000000") + 1);
  EXPECT_EQ(Field(third, 1, 1).substr(14), "15");
  EXPECT_EQ(Field(third, 1, 2).substr(14), "03");  // L2 unchanged; strength of c + 31 = 37

  const std::string nav = Read("OLD_0390.24N");
  EXPECT_NE(nav.find("    1.3039D-08"), std::string::npos);
  EXPECT_NE(nav.find("D+00 -5.9605D-08"), std::string::npos);  // alpha 2 byte 0xFF
  EXPECT_NE(nav.find("    18                                                      LEAP SECONDS"), std::string::npos);
  EXPECT_NE(nav.find("\n32 24  2  8  0  0  0.0"), std::string::npos) << nav;
  // The ephemeris words hold only 2300 % 1024 = 252.
  EXPECT_NE(nav.find(" .230000000000D+04"), std::string::npos);  // the full week, from the measurements
  EXPECT_EQ(nav.find("\n32 ", nav.find("\n32 ") + 1), std::string::npos);  // the bad block is not written
}

namespace {

class RecordingProgress : public ConversionProgress {
 public:
  void OnStatus(const std::string& text) override { statuses.push_back(text); }
  void OnProgress(int percent) override { progress.push_back(percent); }
  std::vector<std::string> statuses;
  std::vector<int> progress;
};

}  // namespace

TEST_F(RinexLegacyTest, BothPassesFillTheBarTogether) {
  // 3 MiB of zeros contain no sync and make the file long enough for many progress steps.
  std::string log(3 << 20, '\0');
  log += LegacyMeasurementBlock(kT0, {{5, true, true, 1680000000u, 0, 0, 0, 0, 0, 0, 6}});
  RecordingProgress progress;
  ASSERT_EQ(Convert(log, nullptr, &progress), RINEX_RESULT_COMPLETED);
  EXPECT_EQ(progress.statuses,
            (std::vector<std::string>{"1/2. scanning for header data", "2/2. writing Ephemeris and Measurement data"}));
  ASSERT_GE(progress.progress.size(), 10u);
  EXPECT_TRUE(std::is_sorted(progress.progress.begin(), progress.progress.end()));
  // Sorted and without equal neighbours means strictly rising, so no percentage is reported twice.
  EXPECT_EQ(std::adjacent_find(progress.progress.begin(), progress.progress.end()), progress.progress.end());
  EXPECT_GE(progress.progress.front(), 1);
  // The value 50 marks the seam between the two passes.
  EXPECT_NE(std::find(progress.progress.begin(), progress.progress.end(), 50), progress.progress.end());
  EXPECT_EQ(progress.progress.back(), 100);
}

TEST_F(RinexLegacyTest, BlockReaderSkipsAndCountsBadLengths) {
  // Two headers with the lengths 6 and 1024 and nothing behind them. The reader must give up only
  // their six bytes each, or it would swallow the good block that follows.
  const std::string text = std::string("\x02\x99\x66\x81\x06\x00", 6) + std::string("\x02\x99\x66\x81\x00\x04", 6) +
                           LegacyBlock(0x10, {1, 2, 3});
  const auto path = tempDir.WriteFile("blocks", text);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  CRinexLegacyReader reader(f);
  reader.Rewind(0);
  std::uint8_t buffer[LEGACY_BLOCK_BUFFER_SIZE];
  EXPECT_EQ(reader.ReadLegacyBlock(buffer), LEGACY_BLOCK_GOOD);
  // The buffer starts at the identifier, without the sync bytes; the two length bytes precede the
  // payload at index 3.
  EXPECT_EQ(buffer[0], 0x10);
  EXPECT_EQ(buffer[3], 1);
  EXPECT_EQ(reader.ReadLegacyBlock(buffer), LEGACY_BLOCK_END);
  EXPECT_EQ(reader.Position(), static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(reader.SkippedFrames(), 2);
  EXPECT_EQ(reader.SkippedBytes(), 12);
  std::fclose(f);
}

TEST_F(RinexLegacyTest, SingleFrequencyEntriesAndFixedPointPosition) {
  std::vector<std::uint8_t> fixed(24, 0);
  // Angles are in 1/2048 arc second and the height is in 1/1024 m.
  const std::int32_t lat = static_cast<std::int32_t>(std::lround(48.5 * 3600 * 2048)),
                     lon = static_cast<std::int32_t>(std::lround(-11.25 * 3600 * 2048)), h = 512 * 1024;
  std::memcpy(&fixed[10], &lat, 4);
  std::memcpy(&fixed[14], &lon, 4);
  std::memcpy(&fixed[20], &h, 4);
  std::string log = LegacyBlock(0xB1, fixed);
  for (int i = 0; i < 2; ++i) {
    std::vector<std::uint8_t> p;
    PutLittleEndian(p, kWeek, 2);
    PutLittleEndian(p, static_cast<std::uint64_t>((kT0 + i) * 1000), 4);
    p.push_back(0);
    // Bit 0x10 selects the layout and the low bits hold the entry count.
    p.push_back(0x10 | 2);  // single-frequency layout, two entries
    for (int prn : {0, 7}) {
      std::vector<std::uint8_t> e(18, 0);
      e[0] = prn == 7 ? 0x10 : 0x00;  // the PRN 32 entry is not valid
      e[1] = static_cast<std::uint8_t>(prn);
      const std::uint32_t range = 1100000000u + static_cast<std::uint32_t>(i);  // 1/50 m
      std::memcpy(&e[2], &range, 4);
      const std::uint32_t low = 0x80000000u;
      std::memcpy(&e[10], &low, 4);
      // Phase is a 40-bit count of 1/256 cycle: (2^32 + 2^31) / 256 = 25165824 cycles.
      e[14] = 1;  // carrier phase bits 32..39
      // C/N0 is stored in quarter dB, so 191 means 47.75, which gives strength digit 8.
      e[15] = 4 * 47 + 3;  // C/N0 47.75 dB-Hz
      p.insert(p.end(), e.begin(), e.end());
    }
    log += LegacyBlock(0xB0, p);
  }
  ASSERT_EQ(Convert(log), RINEX_RESULT_COMPLETED);
  const std::string obs = Read("OLD_0390.24O");
  double x = 48.5 * M_PI / 180, y = -11.25 * M_PI / 180, z = 512.0;
  RinexGeodeticToEcef(x, y, z);
  char position[64];
  std::snprintf(position, sizeof position, "%14.4f%14.4f%14.4f", x, y, z);
  EXPECT_NE(obs.find(position), std::string::npos) << obs;
  EXPECT_NE(obs.find("     2    C1    L1"), std::string::npos);
  const std::size_t first = obs.find("\n 24  2  8  0  0  0.0000000  0  1G 7\n");
  ASSERT_NE(first, std::string::npos) << obs;
  char fields[64];
  std::snprintf(fields, sizeof fields, "%14.3f  %14.3f08", 1100000000.0 / 50, (0x80000000u + 4294967296.0) / 256);
  // The match is 37 characters long with both newlines, so this reads the first two 16-column
  // fields of PRN 7.
  EXPECT_EQ(obs.substr(first + 37, 32), fields);
}
