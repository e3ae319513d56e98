// The whole simulated receiver (the simreceiver program's receiver), reached as the README tells a
// newcomer to reach it: its pseudo-terminal's path typed into the port dialog. What it sends must
// decode with the message classes the views use, and agree with itself: the solution's satellites
// are those of the channel status and the measurements, their ranges and Doppler follow the
// receiver's motion, the NMEA position is the solution's, and the broadcast ephemerides put each
// satellite where the channel status sees it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ConversionUtils.h"
#include "messages/KivoALM1B.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoCVSTATUS1B.h"
#include "messages/KivoEPHEM1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"
#include "tests/common/TestWindow.h"
#include "tests/dialogs/PortDialogFixture.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "tests/toolkit/QtPump.h"

using testing::HasSubstr;
using PortDlg = CConfigureCOMPortDlg;

namespace {


struct Received {
  std::string name;
  std::string bytes;
};

std::vector<Received> Packets(const TestWindow& window) {
  std::vector<Received> packets;
  for (const TestWindow::Message& m : window.Messages(WM_TVX_RX_PACKET)) {
    const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(m.lParam);
    packets.push_back({packet->GetMessageName(), std::string(packet->GetText(), packet->GetLength())});
  }
  return packets;
}

std::size_t CountNamed(const TestWindow& window, const std::string& name) {
  std::size_t n = 0;
  for (const Received& p : Packets(window)) n += p.name == name ? 1 : 0;
  return n;
}

template <typename Message>
bool DecodeBytes(Message& message, const std::string& bytes) {
  return message.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

// "$..*hh": the checksum is the XOR of the characters between "$" and "*".
bool NmeaChecksumIsRight(const std::string& sentence) {
  const auto star = sentence.find('*');
  if (sentence.empty() || sentence[0] != '$' || star == std::string::npos || star + 3 > sentence.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  return std::stoul(sentence.substr(star + 1, 2), nullptr, 16) == sum;
}

std::vector<std::string> Fields(const std::string& sentence) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  const std::size_t end = sentence.find('*');
  while (start <= end) {
    const std::size_t comma = std::min(sentence.find(',', start), end);
    fields.push_back(sentence.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

double NmeaDegrees(const std::string& value, const std::string& hemisphere, int degreeDigits) {
  const double degrees = std::stod(value.substr(0, static_cast<std::size_t>(degreeDigits))) +
                         std::stod(value.substr(static_cast<std::size_t>(degreeDigits))) / 60;
  return hemisphere == "S" || hemisphere == "W" ? -degrees : degrees;
}

// Where a broadcast ephemeris puts its satellite, earth-fixed, at a time of week: the user
// algorithm of the broadcast GPS orbit (the harmonic corrections are zero here).
EcefVector EphemerisPosition(const CKivoEPHEM1B& eph, double tow) {
  constexpr double mu = 3.986005e14, earthRate = 7.2921151467e-5;
  const double a = eph.GetSqrtA() * eph.GetSqrtA();
  const double tk = tow - eph.GetToe();
  const double mean = eph.GetM0() + (std::sqrt(mu / (a * a * a)) + eph.GetDeltaN()) * tk;
  double e = mean;
  for (int i = 0; i < 10; ++i) e = mean + eph.GetE() * std::sin(e);
  const double v = std::atan2(std::sqrt(1 - eph.GetE() * eph.GetE()) * std::sin(e), std::cos(e) - eph.GetE());
  const double u = v + eph.GetArgPerigee();
  const double r = a * (1 - eph.GetE() * std::cos(e));
  const double node = eph.GetOmega0() + (eph.GetOmegaDot() - earthRate) * tk - earthRate * eph.GetToe();
  const double x = r * std::cos(u), y = r * std::sin(u);
  return {x * std::cos(node) - y * std::cos(eph.GetI0()) * std::sin(node),
          x * std::sin(node) + y * std::cos(eph.GetI0()) * std::cos(node), y * std::sin(eph.GetI0())};
}

}  // namespace

TEST_F(PortDialogTest, TheWholeSimulatedReceiverFeedsTheViewsWithMessagesThatAgree) {
  CSimWholeReceiver whole({});
  PortDlg dialog(nullptr);
  TypePort(dialog, QString::fromStdString(whole.Receiver().DevicePath()));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "115200"));
  ASSERT_TRUE(ConnectSerial(dialog, whole.Receiver()));
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  TestWindow window;
  ASSERT_TRUE(manager->SubscribePort("ALL", window.Handle(), RECEIVER_PORT_INDEX));

  // Unasked: an epoch a second, the satellites in view every five.
  ASSERT_TRUE(RunQtUntil([&] { return CountNamed(window, "[PVT1B]") >= 4 && CountNamed(window, "$GPGSV") > 0; }))
      << CountNamed(window, "[PVT1B]") << " solutions";
  for (const char* name : {"[CHNLSTATUS1B]", "[MEAS1B]", "[CVSTATUS1B]", "$GPGGA", "$GPRMC", "$GPGSA", "$GPVTG", "$GPZDA"}) {
    EXPECT_GT(CountNamed(window, name), 0u) << name;
  }

  // Each solution: valid, on the loop, moving at the loop's speed; each epoch's channel status
  // and measurements hold the satellites the solution used.
  const std::vector<Received> packets = Packets(window);
  std::map<std::uint32_t, CKivoPVT1B> solutions;
  std::map<std::uint32_t, CKivoCHNLSTATUS1B> statuses;
  std::map<std::uint32_t, CKivoMEAS1B> measurements;
  for (const Received& p : packets) {
    if (p.name == "[PVT1B]") {
      CKivoPVT1B pvt;
      ASSERT_TRUE(DecodeBytes(pvt, p.bytes));
      solutions[pvt.GetTimeOfWeekMs()] = pvt;
    } else if (p.name == "[CHNLSTATUS1B]") {
      CKivoCHNLSTATUS1B status;
      ASSERT_TRUE(DecodeBytes(status, p.bytes));
      statuses[status.GetTimeOfWeekMs()] = status;
    } else if (p.name == "[MEAS1B]") {
      CKivoMEAS1B meas;
      ASSERT_TRUE(DecodeBytes(meas, p.bytes));
      measurements[meas.GetTimeOfWeekMs()] = meas;
    } else if (p.name == "[CVSTATUS1B]") {
      CKivoCVSTATUS1B corvanta;
      EXPECT_TRUE(DecodeBytes(corvanta, p.bytes));
    } else if (p.name[0] == '$') {
      EXPECT_TRUE(NmeaChecksumIsRight(p.bytes)) << p.bytes;
    }
  }
  // An epoch's solution leads its channel status and measurements: the last one's may still be on
  // their way when the packets were taken, so it is checked only once they came.
  const auto complete = [&](std::uint32_t tow) { return statuses.count(tow) && measurements.count(tow); };
  if (!solutions.empty() && !complete(solutions.rbegin()->first)) solutions.erase(std::prev(solutions.end()));
  ASSERT_GE(solutions.size(), 3u);
  double lastLatitude = 0;
  for (const auto& [tow, pvt] : solutions) {
    SCOPED_TRACE(tow);
    EXPECT_EQ(tow % 1000, 0u) << "on the whole second";
    EXPECT_TRUE(pvt.IsNavValid());
    EXPECT_TRUE(pvt.Is3D());
    EXPECT_NEAR(pvt.GetLatitude(), CSimSky::CENTRE_LATITUDE, 0.002);
    EXPECT_NEAR(pvt.GetLongitude(), CSimSky::CENTRE_LONGITUDE, 0.003);
    EXPECT_NEAR(pvt.GetSpeed(), 2 * 3.141592653589793 * CSimSky::LOOP_RADIUS / CSimSky::LOOP_SECONDS, 0.01);
    EXPECT_GT(pvt.GetHdop(), 0.4);
    EXPECT_LT(pvt.GetHdop(), 3.0);
    EXPECT_NE(pvt.GetLatitude(), lastLatitude) << "the receiver moves";
    lastLatitude = pvt.GetLatitude();
    ASSERT_TRUE(statuses.count(tow));
    ASSERT_TRUE(measurements.count(tow));
    const CKivoCHNLSTATUS1B& status = statuses.at(tow);
    std::set<int> types;
    std::uint32_t gpsTracked = 0, glonassTracked = 0;
    for (int s = 0; s < status.GetSatBlockCount(); ++s) {
      const ChnlStatusSatBlock& sat = *status.GetSatBlock(s);
      types.insert(sat.GetSatType());
      EXPECT_GE(sat.GetElevation(), CSimSky::ELEVATION_MASK);
      if (sat.GetSatType() == 0) gpsTracked |= 1u << (sat.GetPrn() - 1);
      if (sat.GetSatType() == 3) glonassTracked |= 1u << (sat.GetPrn() - 1);
    }
    EXPECT_EQ(types, (std::set<int>{0, 2, 3})) << "GPS, SBAS and GLONASS";
    EXPECT_EQ(pvt.GetGpsSatsUsedPos(), gpsTracked);
    EXPECT_EQ(pvt.GetGlnSatsUsedPos(), glonassTracked);
    EXPECT_GE(pvt.GetGpsNumUsedPos(), 5);
    EXPECT_EQ(pvt.GetNumSatsTracked(), status.GetSatBlockCount());
    // Two signals a GPS or GLONASS satellite, one an SBAS satellite; phase and pseudorange agree.
    const CKivoMEAS1B& meas = measurements.at(tow);
    int channels = 0;
    for (int s = 0; s < status.GetSatBlockCount(); ++s) channels += status.GetSatBlock(s)->GetChnlBlockCount();
    EXPECT_EQ(meas.GetMeasCount(), channels);
    std::map<int, double> gpsL1;  // pseudorange by PRN
    for (int m = 0; m < meas.GetMeasCount(); ++m) {
      const MeasBlock& block = *meas.GetMeasBlock(m);
      EXPECT_TRUE(block.IsPrValid() && block.IsCpValid() && block.IsDpValid());
      EXPECT_GT(block.GetPseudorange(), 19.0e6);
      EXPECT_LT(block.GetPseudorange(), 41.0e6);
      EXPECT_LT(std::fabs(block.GetDoppler()), 6000.0);
      if (block.GetSatType() == 0 && block.GetMeasType() == 0) gpsL1[block.GetPrn()] = block.GetPseudorange();
      // The ionosphere delays L2 more than L1, by metres, not kilometres.
      if (block.GetSatType() == 0 && block.GetMeasType() == 2) {
        ASSERT_TRUE(gpsL1.count(block.GetPrn()));
        const double extra = block.GetPseudorange() - gpsL1[block.GetPrn()];
        EXPECT_GT(extra, 0.1);
        EXPECT_LT(extra, 50.0);
      }
    }
  }

  // The NMEA position is the solution's of that second (UTC, 18 leap seconds behind GPS time).
  int compared = 0;
  for (const Received& p : packets) {
    if (p.name != "$GPGGA") continue;
    const std::vector<std::string> f = Fields(p.bytes);
    ASSERT_GE(f.size(), 10u) << p.bytes;
    const int secondOfDay = std::stoi(f[1].substr(0, 2)) * 3600 + std::stoi(f[1].substr(2, 2)) * 60 + std::stoi(f[1].substr(4, 2));
    for (const auto& [tow, solution] : solutions) {
      if (static_cast<int>((tow / 1000 + 7 * 86400 - 18) % 86400) != secondOfDay) continue;
      EXPECT_NEAR(NmeaDegrees(f[2], f[3], 2), solution.GetLatitude(), 1e-6) << p.bytes;
      EXPECT_NEAR(NmeaDegrees(f[4], f[5], 3), solution.GetLongitude(), 1e-6) << p.bytes;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);

  // Asked: the ephemerides put each GPS satellite where the channel status sees it.
  window.Clear();
  ASSERT_TRUE(dialog.SendCommand("[OUTPUT]EPHEM1B,ONCE\r\n[OUTPUT]ALM1B,ONCE\r\n"));
  // The answers come in the order asked. The receiver also sends its almanac, then its
  // ephemerides, unasked every five minutes of GPS time, so an ask near such a moment brings an
  // almanac before any ephemeris: the one awaited is an almanac after ephemerides.
  const auto answered = [&] {
    bool sawEphemeris = false;
    for (const Received& p : Packets(window)) {
      sawEphemeris = sawEphemeris || p.name == "[EPHEM1B]";
      if (sawEphemeris && p.name == "[ALM1B]") return CountNamed(window, "[CHNLSTATUS1B]") > 0;
    }
    return false;
  };
  ASSERT_TRUE(RunQtUntil(answered));
  CKivoCHNLSTATUS1B status;
  CKivoPVT1B pvt;
  std::vector<CKivoEPHEM1B> ephemerides;
  CKivoALM1B almanac;
  for (const Received& p : Packets(window)) {
    if (p.name == "[CHNLSTATUS1B]") {
      ASSERT_TRUE(DecodeBytes(status, p.bytes));
    }
    if (p.name == "[PVT1B]") {
      ASSERT_TRUE(DecodeBytes(pvt, p.bytes));
    }
    if (p.name == "[ALM1B]") {
      ASSERT_TRUE(DecodeBytes(almanac, p.bytes));
    }
    if (p.name == "[EPHEM1B]") {
      CKivoEPHEM1B eph;
      ASSERT_TRUE(DecodeBytes(eph, p.bytes));
      // The GLONASS ones are the simulated receiver's own tests' to check.
      if (eph.GetSystem() == EPHEM_SYSTEM_GPS) ephemerides.push_back(eph);
    }
  }
  ASSERT_GE(ephemerides.size(), 5u);
  ASSERT_EQ(pvt.GetTimeOfWeekMs(), status.GetTimeOfWeekMs());
  CTVXConversionUtils utils;
  EcefVector here;
  utils.GeodeticToEcef(pvt.GetLatitude() * RADIANS_PER_DEGREE, pvt.GetLongitude() * RADIANS_PER_DEGREE, pvt.GetHeight(), here);
  double neu[9];
  utils.GetEcefToNeuMatrix(pvt.GetLatitude() * RADIANS_PER_DEGREE, pvt.GetLongitude() * RADIANS_PER_DEGREE, neu);
  for (const CKivoEPHEM1B& eph : ephemerides) {
    SCOPED_TRACE(static_cast<int>(eph.GetSvId()));
    EXPECT_NEAR(eph.GetSqrtA(), 5153.6, 1.0);
    const ChnlStatusSatBlock* seen = nullptr;
    for (int s = 0; s < status.GetSatBlockCount(); ++s) {
      if (status.GetSatBlock(s)->GetSatType() == 0 && status.GetSatBlock(s)->GetPrn() == eph.GetSvId()) seen = status.GetSatBlock(s);
    }
    ASSERT_NE(seen, nullptr) << "an ephemeris of a satellite in view";
    EcefVector los;
    utils.SubtractVectors(EphemerisPosition(eph, status.GetTimeOfWeekMs() / 1000.0), here, los);
    double local[3];
    utils.MultiplyMatrixVector(neu, los, local);
    const double elevation = std::atan2(local[2], std::hypot(local[0], local[1])) * DEGREES_PER_RADIAN;
    double azimuth = std::atan2(local[1], local[0]) * DEGREES_PER_RADIAN;
    if (azimuth < 0) azimuth += 360;
    EXPECT_NEAR(elevation, seen->GetElevation(), 1.0);
    EXPECT_NEAR(std::remainder(azimuth - seen->GetAzimuth(), 360.0), 0.0, 1.5);
  }
  // The almanac describes the same constellation, with the UTC page's leap seconds.
  for (const CKivoEPHEM1B& eph : ephemerides) {
    ASSERT_TRUE(almanac.HasGpsAlmanac(eph.GetSvId()));
    EXPECT_NEAR(almanac.GetAlmSqrt(eph.GetSvId()), eph.GetSqrtA(), 0.01);
    EXPECT_NEAR(almanac.GetI0(eph.GetSvId()), eph.GetI0(), 1e-4);
  }
  EXPECT_EQ(almanac.GetUtcLeapSeconds(), 18);

  // The views' queries and the receiver's parts answer.
  window.Clear();
  ASSERT_TRUE(dialog.SendCommand("[PROCESSRATE]\r\n[VERSION]\r\n[OUTPUT]\r\n[PROFILE]OUTPUT\r\n[BATSTAT]\r\n[DEFINECVSAT]\r\n"));
  ASSERT_TRUE(RunQtUntil([&] { return CountNamed(window, "[PROFILE_END]") == 1 && CountNamed(window, "[DEFINECVSAT]") == 1; }));
  std::map<std::string, std::string> replies;
  for (const Received& p : Packets(window)) replies[p.name] += p.bytes;
  EXPECT_EQ(replies["[PROCESSRATE]"], "[PROCESSRATE]10,10\r\n");
  EXPECT_THAT(replies["[VERSION]"], HasSubstr("[VERSION]NAV, "));
  EXPECT_THAT(replies["[OUTPUT]"], HasSubstr("[OUTPUT]NMEAGGA,ONTIME,1\r\n"));
  EXPECT_THAT(replies["[BATSTAT]"], HasSubstr("[BATSTAT]EXT,"));
  EXPECT_EQ(replies["[DEFINECVSAT]"], "[DEFINECVSAT]NONE\r\n");
  EXPECT_EQ(replies.count("[??]"), 0u) << replies["[??]"];

  // A rate set from the NMEA view takes effect and is kept in the current profile.
  window.Clear();
  ASSERT_TRUE(dialog.SendCommand("[OUTPUT]NMEAGGA,OFF\r\n[OUTPUT]NMEAGLL,ONTIME,1\r\n"));
  ASSERT_TRUE(RunQtUntil([&] { return CountNamed(window, "$GPGLL") >= 2; }));
  window.Clear();
  ASSERT_TRUE(RunQtUntil([&] { return CountNamed(window, "$GPGLL") >= 2; }));
  EXPECT_EQ(CountNamed(window, "$GPGGA"), 0u);
  window.Clear();
  ASSERT_TRUE(dialog.SendCommand("[PROFILE]OUTPUT\r\n"));
  ASSERT_TRUE(RunQtUntil([&] { return CountNamed(window, "[PROFILE_END]") == 1; }));
  std::string profile;
  for (const Received& p : Packets(window)) profile += p.bytes;
  EXPECT_THAT(profile, HasSubstr("[OUTPUT]NMEAGLL,ONTIME,1*"));
  dialog.Disconnect();
}

// The log the README offers for playback: a minute of the whole receiver as the logging dialog
// recorded it, the almanac, the ephemerides (GPS and GLONASS) and the profile first. Framed as
// playback frames it, every frame decodes and the solutions are a minute of the receiver's loop.
TEST(ShippedLog, HoldsAMinuteOfTheWholeReceiverThatDecodes) {
  const std::filesystem::path log = std::filesystem::path(__FILE__).parent_path().parent_path() / "logs" / "simreceiver.dat";
  std::ifstream in(log, std::ios::binary);
  ASSERT_TRUE(in) << log;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CTVXVeviROKivoStreamProc framer;
  framer.Feed(bytes.data(), bytes.size());
  std::map<std::string, int> counts;
  std::vector<std::uint32_t> solutionTimes;
  int glonassEphemerides = 0;
  CTVXVeviROPacket packet;
  while (framer.HasPacket()) {
    framer.PopPacket(packet);
    const std::string name = packet.GetMessageName();
    ++counts[name];
    const std::string frame(packet.GetText(), packet.GetLength());
    if (name == "[PVT1B]") {
      CKivoPVT1B pvt;
      ASSERT_TRUE(DecodeBytes(pvt, frame));
      EXPECT_TRUE(pvt.IsNavValid());
      solutionTimes.push_back(pvt.GetTimeOfWeekMs());
    } else if (name == "[CHNLSTATUS1B]") {
      CKivoCHNLSTATUS1B status;
      EXPECT_TRUE(DecodeBytes(status, frame));
    } else if (name == "[MEAS1B]") {
      CKivoMEAS1B meas;
      EXPECT_TRUE(DecodeBytes(meas, frame));
    } else if (name == "[EPHEM1B]") {
      CKivoEPHEM1B eph;
      EXPECT_TRUE(DecodeBytes(eph, frame));
      glonassEphemerides += eph.GetSystem() == EPHEM_SYSTEM_GLONASS ? 1 : 0;
    } else if (name == "[ALM1B]") {
      CKivoALM1B almanac;
      EXPECT_TRUE(DecodeBytes(almanac, frame));
    }
  }
  EXPECT_EQ(counts["00"] + counts[""], 0) << "bytes outside any frame";
  EXPECT_EQ(counts["[PROFILE_BEGIN]"], 1);
  EXPECT_EQ(counts["[ALM1B]"], 1);
  EXPECT_GE(counts["[EPHEM1B]"], 5);
  EXPECT_GE(glonassEphemerides, 4) << "the GLONASS satellites it tracks have theirs";
  EXPECT_GE(counts["$GPGGA"], 40);
  ASSERT_GE(solutionTimes.size(), 40u);
  for (std::size_t i = 1; i < solutionTimes.size(); ++i) EXPECT_EQ(solutionTimes[i] - solutionTimes[i - 1], 1000u);
}
