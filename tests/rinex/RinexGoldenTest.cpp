// Every RINEX golden log converted again and compared byte for byte with the files kept beside
// it; then the files read back by rtklib's tools where they are installed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/common/TempDir.h"
#include "tests/logs/RinexGoldenRun.h"
#include "tests/rinex/RinexLogBuilder.h"
#include "tests/rinex/Rtklib.h"

namespace {

const std::filesystem::path kGolden = ZELVIOR_RINEX_GOLDEN_DIR;

// Throws for an unknown log, because a reference return has no way to say "none".
const rinexgolden::Case& GoldenCase(const std::string& log) {
  for (const rinexgolden::Case& c : rinexgolden::Cases()) {
    if (c.log == log) return c;
  }
  throw std::runtime_error("no golden case " + log);
}

// Picks the output by the last letter of its name, O for observations and N for navigation; the
// result is empty if the case has no such file.
std::string GoldenFile(const std::string& log, char type) {
  for (const std::string& name : rinexgolden::OutputsOf(GoldenCase(log), kGolden)) {
    if (name.back() == type) return (kGolden / name).string();
  }
  return {};
}

}  // namespace

class RinexGoldenTest : public TempDirTest {};

TEST_F(RinexGoldenTest, EveryLogConvertsIntoTheExpectedFiles) {
  for (const rinexgolden::Case& c : rinexgolden::Cases()) {
    SCOPED_TRACE(c.log);
    RinexRunReport report;
    // The assertion leaves the whole test at the first log that fails to convert, as its outputs
    // could not be compared.
    ASSERT_EQ(rinexgolden::Convert(c, kGolden, tempDir.Path(), report), RINEX_RESULT_COMPLETED) << report.failure;
    const std::set<std::string> expected = rinexgolden::OutputsOf(c, kGolden);
    // Without this check, a case with no golden files and no output would compare two empty sets
    // and pass.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(rinexgolden::OutputsOf(c, tempDir.Path()), expected);
    for (const std::string& name : expected) {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
      EXPECT_TRUE(TempDir::ReadFile(tempDir.File(name)) == TempDir::ReadFile(kGolden / name)) << name << " differs";
    }
  }
}

TEST_F(RinexGoldenTest, RtklibPositionsFromTheGoldenFiles) {
  if (!rinextest::HaveRtklibTool("rnx2rtkp")) GTEST_SKIP() << "rnx2rtkp (Debian package rtklib) is not installed";
  // Single point positioning with GPS alone and both atmosphere corrections off, so the solution
  // rests on the ranges and ephemerides in the two files.
  const auto conf = tempDir.WriteFile("single.conf",
                                      "pos1-posmode =single\npos1-elmask =5\npos1-ionoopt =off\npos1-tropopt =off\n"
                                      "pos1-navsys =1\nout-solformat =xyz\n");
  const rinextest::Vec3 receiver = rinextest::GeodeticToEcef(48.1, 11.6, 520.0);
  for (const char* log : {"mixed.dat", "gps.dat"}) {
    SCOPED_TRACE(log);
    const auto out = tempDir.File(std::string(log) + ".pos");
    const std::string command = rinextest::Rnx2rtkpCommand(conf, out, GoldenFile(log, 'O'), GoldenFile(log, 'N'));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int solutions = 0;
    for (const std::string& line : rinextest::SolutionLines(out)) {
      std::istringstream fields(line);
      std::string date, time;
      // A line that cannot be parsed leaves zeros here, which lie an Earth radius away from the
      // receiver and fail the distance check.
      double x = 0, y = 0, z = 0;
      fields >> date >> time >> x >> y >> z;
      EXPECT_LT(std::hypot(x - receiver.x, y - receiver.y, z - receiver.z), 3.0) << line;
      ++solutions;
    }
    // The distance check sits inside the loop and would pass unnoticed if rtklib wrote no solution
    // at all.
    EXPECT_GT(solutions, 0);
  }
}

TEST_F(RinexGoldenTest, RtklibConverterReadsEveryEpoch) {
  if (!rinextest::HaveRtklibTool("convbin")) GTEST_SKIP() << "convbin (Debian package rtklib) is not installed";
  struct Expected {
    const char* log;
    int epochs;
  };
  // The count is taken from the converter's own output, so an epoch that rtklib drops while
  // reading shows up as a lower number.
  for (const Expected& e : {Expected{"mixed.dat", 23}, Expected{"gps.dat", 5}, Expected{"legacy.dat", 10}}) {
    SCOPED_TRACE(e.log);
    const auto copy = tempDir.File(std::string(e.log) + ".obs");
    const std::string command = "convbin -r rinex '" + GoldenFile(e.log, 'O') + "' -o '" + copy.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream in(TempDir::ReadFile(copy));
    std::string line;
    int epochs = 0;
    while (std::getline(in, line)) {
      // In the RINEX 3 layout an epoch record starts with ">", so counting those lines counts
      // epochs.
      if (line.rfind("> ", 0) == 0) ++epochs;
    }
    EXPECT_EQ(epochs, e.epochs);
  }
}
