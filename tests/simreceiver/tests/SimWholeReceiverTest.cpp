// The whole simulated receiver tells one story: what it answers agrees with what it streams (its
// position, its navigation modes, its signals, its correction satellites' elevations), a profile
// it listed loads back, and the GLONASS satellites it measures have their ephemerides. Its output
// is taken step by step from its clock and its answers from its command handler, the very ones its
// link sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "io/TVXVeviROKivoStreamProc.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ConversionUtils.h"
#include "messages/GlonassFrequencyPlan.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoEPHEM1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimWholeReceiver.h"

namespace {

constexpr std::uint16_t kWeek = 2345;
constexpr std::uint32_t kMinuteTowMs = 302400000;  // a whole minute: the ephemerides go out

class SimWholeReceiverTest : public testing::Test {
 protected:
  static SSimWholeReceiverOptions Quiet() {
    SSimWholeReceiverOptions options;
    options.without = {"stream"};
    return options;
  }
  std::string Ask(const std::string& line) { return whole.Receiver().GetCommandHandler()(line).value_or("(none)"); }
  // The frames of one kind the receiver sends unasked at a step of its clock.
  template <typename Message>
  std::vector<Message> Unasked(const std::string& name, std::uint32_t towMs) {
    const std::string bytes = whole.Unasked(kWeek, towMs);
    CTVXVeviROKivoStreamProc framer;
    framer.Feed(bytes.data(), bytes.size());
    std::vector<Message> messages;
    CTVXVeviROPacket packet;
    while (framer.HasPacket()) {
      framer.PopPacket(packet);
      if (packet.GetMessageName() != name) continue;
      messages.emplace_back();
      EXPECT_TRUE(messages.back().Decode(reinterpret_cast<const std::uint8_t*>(packet.GetText()), packet.GetLength()));
    }
    return messages;
  }

  CSimWholeReceiver whole{Quiet()};
  CSimSky sky;
};

}  // namespace

TEST_F(SimWholeReceiverTest, CurrentPositionIsTheSolution) {
  std::uint16_t week;
  std::uint32_t towMs;
  CSimWholeReceiver::Now(week, towMs);
  const std::string answer = Ask("[SETPOSITION]");
  ASSERT_EQ(answer.rfind("[SETPOSITION]", 0), 0u) << answer;
  ASSERT_EQ(answer.substr(answer.size() - 2), "\r\n");
  std::vector<double> f;
  std::istringstream fields(answer.substr(13));
  for (std::string field; std::getline(fields, field, ',');) f.push_back(std::strtod(field.c_str(), nullptr));
  ASSERT_EQ(f.size(), 7u) << answer;
  const auto degrees = [](double d, double m, double s) { return (std::fabs(d) + m / 60 + s / 3600) * (d < 0 ? -1 : 1); };
  const SSimFix fix = sky.FixAt(towMs / 1000, {});
  // Within the second that may have passed meanwhile.
  EXPECT_NEAR(degrees(f[0], f[1], f[2]), fix.dLatitude, 1e-4) << answer;
  EXPECT_NEAR(degrees(f[3], f[4], f[5]), fix.dLongitude, 1e-4) << answer;
  EXPECT_NEAR(f[6], fix.dHeight, 1e-3) << answer;
}

TEST_F(SimWholeReceiverTest, NavigationModesAreThoseItsSolutionsReport) {
  EXPECT_EQ(whole.Receiver().Setup().NavMode("CVQRX"), "ON");
  struct Case {
    const char* set;  // what the host sets first, if anything
    int navMode;      // the solutions' navigation mode then
  };
  for (const Case& c : {Case{nullptr, 2}, Case{"[PRDGPSMODE]CVQRX,OFF", 1}, Case{"[PRDGPSMODE]WAASEGNOS,OFF", 0},
                        Case{"[PRDGPSMODE]CVQRX,ON", 2}}) {
    SCOPED_TRACE(c.set ? c.set : "at first");
    if (c.set) {
      ASSERT_EQ(whole.Receiver().Setup().Answer(c.set), "[OK]PRDGPSMODE\r\n");
    }
    const std::vector<CKivoPVT1B> solutions = Unasked<CKivoPVT1B>("[PVT1B]", kMinuteTowMs);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_EQ(solutions[0].GetNavMode(), c.navMode);  // 2 Corvanta dual, 1 DGPS, 0 none
  }
}

TEST_F(SimWholeReceiverTest, AListedProfileLoadsBackWithoutRefusals) {
  ASSERT_EQ(Ask("[PRDGPSMODE]WAASEGNOS,OFF"), "[OK]PRDGPSMODE\r\n");
  ASSERT_EQ(Ask("[PRDGPSTIMEOUT]CVQRX,300"), "[OK]PRDGPSTIMEOUT\r\n");
  const std::string listing = Ask("[PROFILE]OUTPUT");
  ASSERT_NE(listing.find("[PRDGPSMODE]WAASEGNOS,OFF*"), std::string::npos) << listing;
  // Changed meanwhile; the listing's lines, checks and all, set it back.
  ASSERT_EQ(Ask("[PRDGPSMODE]WAASEGNOS,ON"), "[OK]PRDGPSMODE\r\n");
  ASSERT_EQ(Ask("[PRDGPSTIMEOUT]CVQRX,600"), "[OK]PRDGPSTIMEOUT\r\n");
  std::istringstream lines(listing);
  int loaded = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("[PROFILE_", 0) == 0) continue;
    const std::string keyword = line.substr(1, line.find(']') - 1);
    EXPECT_EQ(Ask(line), "[OK]" + keyword + "\r\n") << line;
    ++loaded;
  }
  EXPECT_GT(loaded, 3);
  EXPECT_EQ(whole.Receiver().Setup().NavMode("WAASEGNOS"), "OFF");
  EXPECT_NE(Ask("[PRDGPSTIMEOUT]").find("[PRDGPSTIMEOUT]CVQRX,300\r\n"), std::string::npos) << Ask("[PRDGPSTIMEOUT]");
}

TEST_F(SimWholeReceiverTest, GlonassSatellitesInViewHaveEphemeridesOfTheirOrbits) {
  const std::vector<CKivoCHNLSTATUS1B> statuses = Unasked<CKivoCHNLSTATUS1B>("[CHNLSTATUS1B]", kMinuteTowMs);
  ASSERT_EQ(statuses.size(), 1u);
  std::set<int> glonassInView;
  for (int s = 0; s < statuses[0].GetSatBlockCount(); ++s) {
    if (statuses[0].GetSatBlock(s)->GetSatType() == SIM_SYSTEM_GLONASS) glonassInView.insert(statuses[0].GetSatBlock(s)->GetPrn());
  }
  ASSERT_GE(glonassInView.size(), 4u);
  std::set<int> withEphemeris;
  for (const CKivoEPHEM1B& eph : Unasked<CKivoEPHEM1B>("[EPHEM1B]", kMinuteTowMs)) {
    if (eph.GetSystem() != EPHEM_SYSTEM_GLONASS) continue;
    const GlonassEphemerisRecord r = eph.GetGlonassEphemeris();
    SCOPED_TRACE(static_cast<int>(r.n));
    withEphemeris.insert(r.n);
    EXPECT_EQ(r.usable, 1);
    EXPECT_EQ(r.H, GlonassFrequencyPlan::GetInitialChannel(r.n));
    // The reference time is the quarter hour of Moscow time (UTC + 3 h) nearest the frame's.
    const double moscow = std::fmod(kMinuteTowMs / 1000.0 - 18 + 3 * 3600, 86400.0);
    EXPECT_LE(std::fabs(std::remainder(r.tb - moscow, 86400.0)), 450.0);
    EXPECT_EQ(r.tk, static_cast<std::uint32_t>(moscow) / 30 * 30);
    std::array<double, 3> position, velocity;
    CSimSky::EarthFixedState(sky.GlonassOrbits()[r.n - 1u], kMinuteTowMs / 1000.0 + std::remainder(r.tb - moscow, 86400.0),
                             position, velocity);
    EXPECT_NEAR(r.px, position[0], 1.0);
    EXPECT_NEAR(r.py, position[1], 1.0);
    EXPECT_NEAR(r.pz, position[2], 1.0);
    EXPECT_NEAR(r.vx, velocity[0], 0.01);
    EXPECT_NEAR(r.vy, velocity[1], 0.01);
    EXPECT_NEAR(r.vz, velocity[2], 0.01);
  }
  EXPECT_EQ(withEphemeris, glonassInView);
}

TEST_F(SimWholeReceiverTest, ChannelsTrackTheSignalsItMeasuresAndTheSatellitesBroadcast) {
  // The measurement type of each channel's signal code.
  const std::map<int, int> measuredAs = {{3, 0},  {11, 1}, {13, 1}, {15, 1}, {17, 1}, {12, 2}, {14, 2}, {16, 2},
                                         {5, 3},  {6, 3},  {7, 4},  {8, 5},  {26, 6}, {27, 7}};
  const std::vector<CKivoCHNLSTATUS1B> statuses = Unasked<CKivoCHNLSTATUS1B>("[CHNLSTATUS1B]", kMinuteTowMs);
  const std::vector<CKivoMEAS1B> measurements = Unasked<CKivoMEAS1B>("[MEAS1B]", kMinuteTowMs);
  ASSERT_EQ(statuses.size(), 1u);
  ASSERT_EQ(measurements.size(), 1u);
  std::map<std::pair<int, int>, std::set<int>> tracked, measured;  // by system and satellite
  for (int s = 0; s < statuses[0].GetSatBlockCount(); ++s) {
    const ChnlStatusSatBlock& sat = *statuses[0].GetSatBlock(s);
    for (int c = 0; c < sat.GetChnlBlockCount(); ++c) {
      const auto type = measuredAs.find(sat.GetChnlBlock(c)->GetCode() & 0x7F);
      tracked[{sat.GetSatType(), sat.GetPrn()}].insert(type == measuredAs.end() ? -1 : type->second);
    }
  }
  for (int m = 0; m < measurements[0].GetMeasCount(); ++m) {
    const MeasBlock& block = *measurements[0].GetMeasBlock(m);
    measured[{block.GetSatType(), block.GetPrn()}].insert(block.GetMeasType());
  }
  EXPECT_EQ(tracked, measured);
  // GPS: L1 C/A and L2 P(Y), the codes the ephemerides say the satellites send on L2.
  EXPECT_EQ(measured.begin()->second, (std::set<int>{0, 2}));
  for (const CKivoEPHEM1B& eph : Unasked<CKivoEPHEM1B>("[EPHEM1B]", kMinuteTowMs)) {
    if (eph.GetSystem() == EPHEM_SYSTEM_GPS) {
      EXPECT_EQ(eph.GetL2Code(), 1) << "P code on L2, satellite " << static_cast<int>(eph.GetSvId());
    }
  }
}

TEST(SimCorvantaTest, CorrectionSatellitesAreSeenWhereTheyStandFromTheReceiversPlace) {
  constexpr double kGeostationaryRadius = 42164170.0;
  const double latitude = CSimSky::CENTRE_LATITUDE * RADIANS_PER_DEGREE;
  for (const CSimCorvanta::Satellite& s : CSimCorvanta().Satellites()) {
    const double c = std::cos(latitude) * std::cos((s.longitude - CSimSky::CENTRE_LONGITUDE) * RADIANS_PER_DEGREE);
    const double elevation = std::atan2(c - WGS84_SEMI_MAJOR_AXIS / kGeostationaryRadius, std::sin(std::acos(c))) * DEGREES_PER_RADIAN;
    EXPECT_NEAR(s.look, std::max(elevation, 0.0), 1.0) << "satellite " << s.id;
  }
}
