/*
 * Checks the text of observation headers and epochs, and the naming of RINEX output. The fixture
 * fills an engine state and an epoch of satellites; tests adjust these and compare what the
 * writers produce. The epoch writer is a fixture member and keeps its history between calls, so
 * its loss-of-lock flags depend on the order in which epochs are written. Each write starts a
 * fresh output, while that history carries on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rinex/RinexEngine.h"
#include "rinex/RinexObsWriter.h"
#include "rinex/RinexOutputFile.h"
#include "tests/common/TempDir.h"

namespace {

class RinexObsWriterTest : public TempDirTest {
 protected:
  void SetUp() override {
    SetRinexDefaults(*state);
    state->date = "12/13/26 10:00:00  ";
    state->markerName = "TVX";
    state->antennaType = "TVXAN7104T";
    state->interval = 30.0;
    state->version = 2.11;
    // The order here does not matter for the output: the header lists types in the set's own
    // order. C2, added last in later tests, is printed second, between C1 and L1.
    for (int i : {OBS_C1, OBS_L1, OBS_L2, OBS_P2, OBS_P1}) state->observables.Insert(i);
    // One GPS satellite and no other system makes the header say G (GPS); adding a GLONASS one
    // turns it into M (MIXED).
    state->gpsObserved.Insert(5);
    state->firstObsDate = RinexDate{2024, 2, 29, 0, 0, 0.0};
    state->lastObsDate = RinexDate{2024, 2, 29, 23, 59, 30.0};
  }

  // Writes through the given function into a file and answers its content.
  template <typename F>
  std::string Write(F&& write) {
    CRinexOutputFile file;
    const std::string path = tempDir.File("obs").string();
    EXPECT_TRUE(file.Open(path));
    write(file);
    EXPECT_TRUE(file.Close());
    return TempDir::ReadFile(path);
  }

  // Writes the epoch through the test's epoch writer, which remembers what it wrote.
  std::string WriteEpoch() {
    return Write([&](CRinexOutputFile& f) { epochs.Write(f, *state, epoch); });
  }

  // Fetches or creates the satellite in the epoch and gives it a valid L1 code, without which the
  // satellite would not be written. The reference points into the epoch, so later changes through
  // it show up in the next write.
  SatObservation& Gps(int prn, double c1) {
    SatObservation& sat = epoch.gps.Get(static_cast<std::uint8_t>(prn), InitGpsSatObservation);
    sat.l1.codeValid = 1;
    sat.l1.codeRange = c1;
    return sat;
  }

  std::unique_ptr<RinexEngineState> state = std::make_unique<RinexEngineState>();
  ObsEpoch epoch;
  // Remembers slip counts, the time and the phases written before, so it must outlive a single
  // WriteEpoch call.
  CRinexEpochWriter epochs;
};

}  // namespace

TEST_F(RinexObsWriterTest, HeaderLines) {
  const std::string text = Write([&](CRinexOutputFile& f) { WriteObsHeader(f, *state); });
  EXPECT_EQ(text,
            "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
            "RINEX Version 3.0   TALVEX Technology   12/13/26 10:00:00   PGM / RUN BY / DATE \n"
            "                                                            COMMENT             \n"
            "TVX                                                         MARKER NAME         \n"
            "                    TALVEX Technology                       OBSERVER / AGENCY   \n"
            "1001                K410                1_80                REC # / TYPE / VERS \n"
            "101                 TVXAN7104T                              ANT # / TYPE        \n"
            "        0.0000        0.0000        0.0000                  APPROX POSITION XYZ \n"
            "        0.0000        0.0000        0.0000                  ANTENNA: DELTA H/E/N\n"
            "     1     1                                                WAVELENGTH FACT L1/2\n"
            "     5    C1    L1    L2    P2    P1                        # / TYPES OF OBSERV \n"
            "    30.000                                                  INTERVAL            \n"
            "  2024     2    29     0     0    0.0000000     GPS         TIME OF FIRST OBS   \n"
            "  2024     2    29    23    59   30.0000000     GPS         TIME OF LAST OBS    \n"
            "                                                            END OF HEADER       ");
}

TEST_F(RinexObsWriterTest, MixedHeaderKnownPositionAndLongTexts) {
  state->glonassObserved.Insert(3);
  state->x = 4197489.24336;
  state->y = 815909.25673;
  state->z = -4717247.90253;
  state->positionKnown = true;
  state->deltaH = 1.5;
  // Longer than its 20-column field; the header keeps "ANTENNA-TYPE-LONGER-" and drops the rest,
  // so the label stays in its column.
  state->antennaType = "ANTENNA-TYPE-LONGER-THAN-TWENTY";
  state->observables.Insert(OBS_C2);
  const std::string text = Write([&](CRinexOutputFile& f) { WriteObsHeader(f, *state); });
  EXPECT_NE(text.find("     2.11           OBSERVATION DATA    M (MIXED)           RINEX VERSION / TYPE\n"), std::string::npos);
  EXPECT_NE(text.find("  4197489.2434   815909.2567 -4717247.9025                  APPROX POSITION XYZ \n"), std::string::npos);
  EXPECT_NE(text.find("        1.5000        0.0000        0.0000                  ANTENNA: DELTA H/E/N\n"), std::string::npos);
  EXPECT_NE(text.find("101                 ANTENNA-TYPE-LONGER-                    ANT # / TYPE        \n"), std::string::npos);
  EXPECT_NE(text.find("     6    C1    C2    L1    L2    P2    P1                  # / TYPES OF OBSERV \n"), std::string::npos);
}

TEST_F(RinexObsWriterTest, EpochWithContinuationLinesAndTwoObservationLines) {
  state->observables.Insert(OBS_C2);  // six observables: two lines per satellite
  epoch.week = 2303;
  // 345630 s is four days (345600 s) plus 30 s. Week 2303 starts on 25 February 2024, which gives
  // 29 February 00:00:30.
  epoch.seconds = 345630.0;
  // Twelve satellites fit on an epoch line, so the thirteenth forces a continuation line.
  for (int prn = 1; prn <= 13; ++prn) Gps(prn, 20000000.0 + prn);
  SatObservation& s1 = *epoch.gps.Find(1);
  s1.l1.phaseValid = 1;
  s1.l1.phase = 105100000.125;
  s1.l1.codeStrength = 7;
  s1.l2.pValid = 1;
  s1.l2.pRange = 20000003.5;
  s1.l2.codeValid = 1;
  s1.l2.codeRange = 20000002.25;
  s1.l1.pValid = 1;
  s1.l1.pRange = 20000001.75;
  const std::string text = WriteEpoch();
  // Each observation takes 16 columns: 14 for the value, one for the lock flag and one for the
  // strength. The phase 105100000.125 with flag 0 and strength 7 thus reads 105100000.12507.
  // Missing values leave 16 blanks, as L2 does here. Five fit on a line, so P1 moves to the
  // second, which is written even when blank, as for satellite 2.
  const std::string expectedStart =
      "\n 24  2 29  0  0 30.0000000  0 13G 1G 2G 3G 4G 5G 6G 7G 8G 9G10G11G12"
      "\n                                G13"
      "\n  20000001.000    20000002.250   105100000.12507                  20000003.500  "
      "\n  20000001.750  "
      "\n  20000002.000                                                                  "
      "\n                ";
  // Compares only the start; the lines of satellites 3 to 13 follow it.
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
}

TEST_F(RinexObsWriterTest, AtMost54SatellitesGpsFirst) {
  epoch.week = 2303;
  epoch.seconds = 0;
  state->observables.Clear();
  state->observables.Insert(OBS_C1);
  for (int prn = 1; prn <= 32; ++prn) Gps(prn, 2.0e7);
  for (int slot = 1; slot <= 24; ++slot) {
    SatObservation& sat = epoch.glonass.Get(static_cast<std::uint8_t>(slot), InitGlonassSatObservation);
    sat.l1.codeValid = 1;
    sat.l1.codeRange = 2.1e7;
  }
  SatObservation& sbas = epoch.sbas.Get(129, InitSbasSatObservation);
  // Valid on purpose, so that its absence below is due to the limit and not to a missing code.
  sbas.l1.codeValid = 1;
  const std::string text = WriteEpoch();
  // 32 GPS + 24 GLONASS + 1 SBAS make 57, three too many. GPS takes 32 places and GLONASS the
  // remaining 22, so R23, R24 and S29 drop out.
  EXPECT_EQ(text.substr(0, 33), "\n 24  2 25  0  0  0.0000000  0 54");
  EXPECT_NE(text.find("R22\n"), std::string::npos);
  EXPECT_EQ(text.find("R23"), std::string::npos);
  EXPECT_EQ(text.find("S29"), std::string::npos);
}

TEST_F(RinexObsWriterTest, SbasFieldsAndEphemerisOnly) {
  epoch.week = 2303;
  epoch.seconds = 30;
  Gps(5, 2.0e7);
  Gps(6, 2.1e7);
  SatObservation& sbas = epoch.sbas.Get(129, InitSbasSatObservation);
  sbas.l1.codeValid = sbas.l1.phaseValid = 1;
  sbas.l1.codeRange = 38000000.5;
  sbas.l1.phase = 1.5;
  sbas.l1.codeStrength = 5;
  sbas.l2.pValid = 1;  // never written for SBAS
  state->ephemerisOnly = true;
  // Only satellite 6 has an ephemeris, so G5 is dropped. The SBAS satellite is written without
  // one, so the filter does not hold it back.
  state->gpsEphemerisIds.Insert(6);
  const std::string text = WriteEpoch();
  // SBAS number 129 is printed as S29, that is, less 100. Its second-frequency field stays blank
  // despite the valid flag.
  EXPECT_EQ(text,
            "\n 24  2 25  0  0 30.0000000  0  2G 6S29"
            "\n  21000000.000                                                                  "
            "\n  38000000.500           1.50005                                                ");
}

TEST_F(RinexObsWriterTest, LossOfLockAndValuesThatDoNotFit) {
  state->observables.Clear();
  state->observables.Insert(OBS_L1);
  SatObservation& sat = Gps(5, 2.0e7);
  sat.l1.phaseValid = 1;
  sat.l1.codeStrength = 9;
  // Writes one epoch with the given time, slip count and phase. The calls below form one sequence,
  // each judged against the one before, so reordering or removing one changes the flags that
  // follow.
  auto at = [&](double t, int slip, double phase) {
    epoch.week = 2303;
    epoch.seconds = t;
    sat.l1.slipCount = static_cast<std::uint16_t>(slip);
    sat.l1.phase = phase;
    return WriteEpoch();
  };
  // Takes the last line, which is the whole observation here: one satellite, one observable and no
  // newline at the end.
  auto field = [](const std::string& text) { return text.substr(text.rfind('\n') + 1); };
  EXPECT_EQ(field(at(0, 1, 100.0)), "       100.00009");  // the first phase: no lock to lose yet
  EXPECT_EQ(field(at(30, 1, 101.0)), "       101.00009");
  EXPECT_EQ(field(at(60, 2, 102.0)), "       102.00019");  // slipped one interval later
  // The slip count is unchanged, but 60 s have passed instead of the 30 s interval, and that alone
  // raises the flag.
  EXPECT_EQ(field(at(120, 2, 103.0)), "       103.00019");  // after a missing epoch
  // 10000000000.000 needs 15 characters and the field has 14. Only the value is left blank; flag
  // and strength keep their columns.
  EXPECT_EQ(field(at(150, 2, 1.0e10)), "              19");  // does not fit: blank, flagged
  EXPECT_EQ(field(at(180, 2, 104.0)), "       104.00019");  // the phase before was not written
  EXPECT_EQ(field(at(210, 2, 105.0)), "       105.00009");
  epoch.gps.Find(5)->l1.codeValid = 0;
  EXPECT_EQ(at(240, 2, 106.0), "");  // no L1 code: nothing at all
  // The seven epochs from 0 to 210 s count, including the one with the blank phase; the one at 240
  // s wrote nothing and does not.
  EXPECT_EQ(epochs.EpochsWritten(), 7);
}

TEST(RinexFileNameTest, FourCharactersDayAndYear) {
  // The part after the last slash is padded with underscores or cut to four characters, followed
  // by a three-digit day, a 0, the two-digit year and the type letter: "ab" on day 34 of 2011
  // gives ab__0340.11O.
  EXPECT_EQ(MakeRinexFileName("/out/ab", RINEX_FILE_OBSERVATION, 34, 2011), "/out/ab__0340.11O");
  EXPECT_EQ(MakeRinexFileName("/out/LOG12345", RINEX_FILE_GPS_NAV, 366, 2024), "/out/LOG13660.24N");
  // A path ending in a slash leaves an empty name, which becomes four underscores. The year 2000
  // keeps both digits as 00.
  EXPECT_EQ(MakeRinexFileName("/a b/c/", RINEX_FILE_GLONASS_NAV, 1, 2000), "/a b/c/____0010.00G");
  EXPECT_EQ(MakeRinexFileName("x", RINEX_FILE_OBSERVATION, 5, 2099), "x___0050.99O");
  // A type value without a letter of its own falls back to X.
  EXPECT_EQ(RinexFileTypeLetter(static_cast<RinexFileType>(9)), 'X');
}
