// A minute of the simulated receiver, recorded step by step as its clock would send it, converted
// to RINEX: rtklib's single-point positions from those files (broadcast ionosphere, Saastamoinen
// troposphere) find the receiver where its own solution put it, and the GLONASS satellites it
// tracks have their navigation file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "messages/ConversionUtils.h"
#include "rinex/RinexEngine.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/Rtklib.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimWholeReceiver.h"

namespace {

// The converted file of a type ('O', 'N', 'G') in a folder, empty when there is none.
std::filesystem::path Converted(const std::filesystem::path& folder, char type) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().back() == type) return entry.path();
  }
  return {};
}

// The records after a RINEX file's header, counted by their first lines (a satellite number in
// the first two columns).
int NavigationRecords(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool body = false;
  int records = 0;
  while (std::getline(in, line)) {
    if (body && line.size() > 2 && line[0] != ' ' && line[1] != ' ') ++records;
    if (line.find("END OF HEADER") != std::string::npos) body = true;
  }
  return records;
}

}  // namespace

class RinexSimulatedReceiverTest : public TempDirTest {};

TEST_F(RinexSimulatedReceiverTest, RtklibFindsTheReceiverWhereItsSolutionIs) {
  if (!rinextest::HaveRtklibTool("rnx2rtkp")) GTEST_SKIP() << "rnx2rtkp (Debian package rtklib) is not installed";
  SSimWholeReceiverOptions options;
  options.without = {"stream"};
  CSimWholeReceiver whole(options);
  // A minute from a time when the almanac and the ephemerides go out, as a log records them.
  constexpr std::uint16_t kWeek = 2345;
  constexpr std::uint32_t kStartMs = 302400000;
  constexpr std::uint32_t kMinuteMs = 60000;
  std::string log;
  for (std::uint32_t t = kStartMs; t <= kStartMs + kMinuteMs; t += 100) log += whole.Unasked(kWeek, t);
  const auto logPath = tempDir.WriteFile("SIMR.dat", log);
  const auto out = tempDir.Path() / "out";
  std::filesystem::create_directories(out);
  RinexOptions o;
  o.inputFile = std::fopen(logPath.c_str(), "rb");
  o.outputStemDirectory = out.string() + "/";
  o.inputTitle = "SIMR";
  o.markerName = "SIMRECEIVER";
  RinexRunReport report;
  ASSERT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_COMPLETED) << report.failure;
  const std::filesystem::path obs = Converted(out, 'O'), gps = Converted(out, 'N'), glonass = Converted(out, 'G');
  ASSERT_FALSE(obs.empty());
  ASSERT_FALSE(gps.empty());
  ASSERT_FALSE(glonass.empty()) << "no GLONASS navigation file";
  EXPECT_GE(NavigationRecords(TempDir::ReadFile(glonass)), 4);

  const auto conf = tempDir.WriteFile("single.conf",
                                      "pos1-posmode =single\npos1-elmask =10\npos1-ionoopt =brdc\npos1-tropopt =saas\n"
                                      "pos1-navsys =1\nout-solformat =xyz\nout-timeform =tow\n");
  const auto solution = tempDir.File("solution.pos");
  const std::string command = rinextest::Rnx2rtkpCommand(conf, solution, obs, gps);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const CSimSky sky;
  CTVXConversionUtils utils;
  int solutions = 0;
  for (const std::string& line : rinextest::SolutionLines(solution)) {
    std::istringstream fields(line);
    int week = 0;
    double tow = 0, x = 0, y = 0, z = 0;
    fields >> week >> tow >> x >> y >> z;
    ASSERT_EQ(week, kWeek) << line;
    const SSimFix fix = sky.FixAt(tow, {});
    const double latitude = fix.dLatitude * RADIANS_PER_DEGREE, longitude = fix.dLongitude * RADIANS_PER_DEGREE;
    EcefVector truth;
    utils.GeodeticToEcef(latitude, longitude, fix.dHeight, truth);
    double neu[9], offset[3];
    utils.GetEcefToNeuMatrix(latitude, longitude, neu);
    utils.MultiplyMatrixVector(neu, EcefVector{x - truth.x, y - truth.y, z - truth.z}, offset);
    SCOPED_TRACE(line);
    EXPECT_LT(std::fabs(offset[0]), 2.0) << "north";
    EXPECT_LT(std::fabs(offset[1]), 2.0) << "east";
    EXPECT_LT(std::fabs(offset[2]), 2.0) << "up";
    ++solutions;
  }
  EXPECT_EQ(solutions, static_cast<int>(kMinuteMs / 1000 + 1));
}
