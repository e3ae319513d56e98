#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "messages/KivoMEAS1B.h"
#include "rinex/RinexBracketedReader.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

class RinexBracketedReaderTest : public TempDirTest {
 protected:
  std::FILE* Open(const std::string& content) {
    const auto path = tempDir.WriteFile("log", content);
    m_file.reset(std::fopen(path.c_str(), "rb"));
    return m_file.get();
  }
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> m_file;
};

CKivoMEAS1B Decoded(const std::string& frame) {
  CKivoMEAS1B m;
  EXPECT_TRUE(m.Decode(reinterpret_cast<const std::uint8_t*>(frame.data()), static_cast<int>(frame.size())));
  return m;
}

}  // namespace

TEST_F(RinexBracketedReaderTest, ScannerSkipsDamagedFrames) {
  const std::string good = Pvt1bFrame(kWeek, 1000, true, 1, 2, 3);
  std::string badCrc = good;
  badCrc[badCrc.size() - 3] = badCrc[badCrc.size() - 3] == '0' ? '1' : '0';
  std::string noCrLf = good;
  noCrLf[noCrLf.size() - 2] = '\n';
  // A "[" inside a rejected frame is not looked at again: the frame after "[X]" loses its "[" to
  // the rejected length field.
  std::FILE* f = Open("junk" + badCrc + noCrLf + good + "[X]\x02" + good + "[" + std::string(3000, 'A'));
  std::uint8_t buffer[RINEX_MESSAGE_BUFFER_SIZE];
  const int n = ReadBracketedMessage(f, buffer, RINEX_MESSAGE_BUFFER_SIZE);
  ASSERT_EQ(n, static_cast<int>(good.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), good);
  EXPECT_TRUE(MatchesName(buffer, n, "[PVT1B]"));
  EXPECT_FALSE(MatchesName(buffer, n, "[PVT1B]X"));
  EXPECT_EQ(ReadBracketedMessage(f, buffer, RINEX_MESSAGE_BUFFER_SIZE), -1);  // a name past the buffer
  EXPECT_EQ(ReadBracketedMessage(f, buffer, RINEX_MESSAGE_BUFFER_SIZE), 0);
}

TEST_F(RinexBracketedReaderTest, MeasurementsByVersionAndSystem) {
  ObsEpoch epoch;
  const std::vector<SatSignals> sats = {
      {5, {{0, 0, 2.0e7, 0, 45, 0, true}, {1, 0, 2.0e7 + 2, 0, 40, 0, true}}},  // L1 C/A and L2C
      {40, {{0, 0, 2.1e7, 0, 45, 0, true}, {1, 0, 2.1e7 + 2, 0, 40, 0, true}}},  // GLONASS slot 3: L1 and L2 C/A
      {129, {{0, 0, 3.8e7, 0, 45, 0, true}}},
  };
  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 604800500, sats)), epoch, 2.10);
  EXPECT_EQ(epoch.week, kWeek + 1);  // a time of week past the week's end belongs to the next
  EXPECT_DOUBLE_EQ(epoch.seconds, 0.5);
  EXPECT_TRUE(epoch.hasData);
  ASSERT_NE(epoch.gps.Find(5), nullptr);
  EXPECT_FALSE(epoch.gps.Find(5)->l2.codeValid);  // no L2C in 2.10
  ASSERT_NE(epoch.glonass.Find(3), nullptr);
  EXPECT_FALSE(epoch.glonass.Find(3)->l2.codeValid);
  EXPECT_TRUE(epoch.glonass.Find(3)->l2.phaseValid);
  ASSERT_NE(epoch.sbas.Find(129), nullptr);

  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 1000, sats)), epoch, 2.11);
  EXPECT_TRUE(epoch.gps.Find(5)->l2.codeValid);
  EXPECT_DOUBLE_EQ(epoch.gps.Find(5)->l2.codeRange, 2.0e7 + 2);
  EXPECT_TRUE(epoch.glonass.Find(3)->l2.codeValid);

  // GLONASS alone is no epoch; satellites no longer measured leave the maps.
  Meas1bToObsEpoch(Decoded(Meas1bFrame(kWeek, 2000, {sats[1]})), epoch, 2.11);
  EXPECT_FALSE(epoch.hasData);
  EXPECT_EQ(epoch.gps.Find(5), nullptr);
  EXPECT_EQ(epoch.sbas.Find(129), nullptr);
}

TEST_F(RinexBracketedReaderTest, TauCOnlyFromTheAlmanacFormThatCarriesIt) {
  std::array<int, 25> channels{};
  channels[3] = -2;
  const double tauC = -1.5e-7;
  auto state = std::make_unique<RinexEngineState>();
  SetRinexDefaults(*state);
  state->input = Open(GlonassAlmanacFrame(kWeek, 1000, channels) + GlonassAlmanacFrame(kWeek, 2000, {}, &tauC) +
                      Meas1bFrame(kWeek, 3000, {{1, {{0, 0, 2.0e7, 0, 45, 0, true}}}}));
  ScanHeaderPass(*state);
  state->input = nullptr;
  EXPECT_TRUE(state->tauCKnown);
  EXPECT_NEAR(state->tauC, tauC, std::ldexp(1.0, -31));
  EXPECT_EQ(state->glonassFrequency[3], -2);  // from the first GLONASS almanac
  EXPECT_TRUE(state->gpsObserved.Contains(1));
  EXPECT_FALSE(state->ionosphereKnown);
}
