// The [PVT1B] table: header, row text of either layout, truth differences, accuracy grade.

#include <gtest/gtest.h>

#include "parsing/DumpMessagePVT1B.h"
#include "tests/parsing/DumpTestSupport.h"

using namespace logframes;

namespace {

// The 46 titles of the compact row; the full layout stops at uSetCorr, the 35th. The tests below
// address cells by position from 0: 3 to 5 are dN, dE and dU, and 16 is GAI.
const char* const kPvtHeader =
    "%PVT1B: gps_week\tgps_secs\tgps_secs_dt\tdN\tdE\tdU\ttime_quality\tnav_status\tdatumIDNum\tlat\tlon\tht\t"
    "geoid_separation\tlatDev\tlonDev\thtDev\tGAI\tnDop\teDop\tuDop\tnVel\teVel\tuVel\tGPSnumUsedPos\tGPSsatsUsedPos\t"
    "GPSnumUsedVel\tGPSsatsUsedVel\tnumSatsTracked\tnav_mode\tdgpsCorrSource\tcorrAge\tbaseSiteId\tnSetCorr\teSetCorr\t"
    "uSetCorr\tGLNnumUsedPos\tGLNsatsUsedPos\tGLNnumUsedVel\tGLNsatsUsedVel\tWASnumUsedPos\tWASsatsUsedPos\t"
    "WASnumUsedVel\tWASsatsUsedVel\tfom\tNavSts\tNavSts2\n";

// Each call builds a new dumper, so no earlier log's time reaches gps_secs_dt and the first row
// shows 0.0000 there.
DumpOutput Dump(const Bytes& log, bool matlab = false) {
  DumpMessagePVT1B dumper;
  dumper.Reset();
  dumper.SetMatlab(matlab);
  return RunDumper(dumper, log);
}

}  // namespace

TEST(DumpPvt1bTest, HeaderWithAndWithoutMatlab) {
  EXPECT_EQ(Dump({}).main, kPvtHeader);
  // Matlab mode puts one more percent sign in front, so the line starts with two.
  EXPECT_EQ(Dump({}, true).main, std::string("%").append(kPvtHeader));
}

TEST(DumpPvt1bTest, RowsOfBothLayouts) {
  PvtCompact compact;
  compact.fraction = 0;
  // Angles count in 1/2048 of an arc second: 36 * 3600 + 1800 = 131400 seconds, divided by 3600,
  // is 36.5 degrees.
  compact.latitude = 36 * 3600 * 2048 + 1800 * 2048;  // 36.5 degrees
  compact.longitude = -(122 * 3600 * 2048 + 900 * 2048);  // -122.25 degrees
  PvtFull full;
  struct Case {
    const char* what;
    Bytes frame;
    const char* row;
  };
  const Case cases[] = {
      {"compact, version 2", PvtCompactFrame(2200, 345600500, compact),
       "2200\t345600.5000\t0.0000\t0.000000\t0.000000\t0.000000\t3\t1\t0\t36.50000000\t-122.25000000\t12.345000\t"
       "-32.000000\t0.500000\t0.250000\t1.000000\t5\t1.200000\t0.900000\t2.000000\t0.097656\t-0.195312\t0.002930\t"
       "10\t000000abcd\t4\t000000000f\t14\t2\t1\t3.5\t77\t1.000000e-02\t-2.000000e-02\t3.000000e-02\t3\t0000000007\t2\t"
       "0000000003\t1\t0000000001\t0\t0000000000\t4\t0x5\t0x1\n"},
      {"full layout ends after uSetCorr", PvtFullFrame(2200, 1000, full),
       "2200\t1.0000\t0.0000\t0.000000\t0.000000\t0.000000\t2\t1\t2\t37.50000000\t-122.25000000\t10.500000\t"
       "-32.000000\t0.500000\t0.250000\t1.000000\t1\t1.200000\t0.900000\t2.000000\t0.125000\t-0.250000\t0.000000\t"
       "3\t000000000b\t2\t0000000003\t9\t1\t0\t1.2\t5\t5.000000e-01\t-5.000000e-01\t1.500000e+00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rows(Dump(c.frame).main), c.row);
  }
}

TEST(DumpPvt1bTest, TruthDifferencesNeedOnlyAGivenTruth) {
  PvtFull p;
  // With the truth at latitude 0, dN is 6378137 m * 0.001 * pi / 180 = 111.319491 m, so the
  // expected text fixes the equatorial radius as the scale.
  p.latitude = 0.001;
  p.longitude = 0.0;
  p.height = 12.0;
  struct Case {
    const char* what;
    bool truth;
    double lat, lon, height;
    std::uint8_t navStatus;
    const char* differences;
  };
  // The second case keeps a given truth of 0, 0, 0 apart from no truth at all: taking zeros for
  // "not set" would print three zeros. The third shows that a given truth alone is not enough,
  // since nav status 0 also gives zeros.
  const Case cases[] = {
      {"no truth position", false, 0, 0, 0, 1, "0.000000\t0.000000\t0.000000"},
      {"truth at height 0 on the equator and the prime meridian", true, 0, 0, 0, 1, "111.319491\t0.000000\t12.000000"},
      {"truth given, solution not valid", true, 0, 0, 0, 0, "0.000000\t0.000000\t0.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.navStatus = c.navStatus;
    DumpMessagePVT1B dumper;
    dumper.Reset();
    if (c.truth) dumper.SetTruthPosition(c.lat, c.lon, c.height);
    const std::vector<std::string> cells = Cells(Lines(Rows(RunDumper(dumper, PvtFullFrame(2200, 1000, p)).main))[0]);
    EXPECT_EQ(cells[3] + "\t" + cells[4] + "\t" + cells[5], c.differences);
  }
}

TEST(DumpPvt1bTest, AccuracyGrade) {
  struct Case {
    const char* what;
    std::uint8_t navSts;
    std::uint16_t latDev, lonDev;  // 1/1024 m
    std::uint8_t navMode;
    int grade;
  };
  // The two deviations combine as the sides of a right angle: 2048 and 0 give 2048 / 1024 = 2.0,
  // while 307 and 409 give just under 0.5. The mode then limits the grade, so 10 and 10 reach 10
  // in mode 2 but 8 in mode 1. In navSts, 0x01 marks the solution valid and 0x04 marks it 3D; 0x05
  // has both.
  const Case cases[] = {
      {"e 0.5 in mode 2", 0x05, 307, 409, 2, 6},  // e = 0.4995
      {"the same in mode 0 is at most 3", 0x05, 307, 409, 0, 3},
      {"mode 1 is at most 8", 0x05, 10, 10, 1, 8},
      {"e exactly 2.0 gives 2", 0x05, 2048, 0, 2, 2},
      {"e above 2.0 gives 1", 0x05, 2049, 0, 2, 1},
      {"small e gives 10", 0x05, 10, 10, 2, 10},
      {"valid but 2D gives 1", 0x01, 10, 10, 2, 1},
      {"not valid gives 0", 0x04, 10, 10, 2, 0},
      {"e of 0 gives 1", 0x05, 0, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PvtCompact p;
    p.navSts = c.navSts;
    p.latDev = c.latDev;
    p.lonDev = c.lonDev;
    // The mode sits in the upper four bits, so mode 2 is stored as 0x20.
    p.modeByte = static_cast<std::uint8_t>(c.navMode << 4);
    const std::vector<std::string> cells = Cells(Lines(Rows(Dump(PvtCompactFrame(2200, 1000, p)).main))[0]);
    ASSERT_EQ(cells.size(), 46u);
    EXPECT_EQ(cells[16], std::to_string(c.grade));
  }
}

TEST(DumpPvt1bTest, TimeWindowAndDeltaTime) {
  Bytes log;
  // Frame times are in milliseconds but the window is set in seconds. Both ends belong to it:
  // 100000 and 200000 give rows, 99000 and 201000 do not.
  for (std::uint32_t t : {99000u, 100000u, 150000u, 200000u, 201000u}) Append(log, PvtCompactFrame(2200, t));
  // A frame of another message must add neither a row nor a count.
  Append(log, FrameBuilder("[PVT2B]").Version(0).Zeros(87).Build());
  DumpMessagePVT1B dumper;
  dumper.Reset();
  dumper.SetStartTime(100);
  dumper.SetEndTime(200);
  const std::vector<std::string> rows = Lines(Rows(RunDumper(dumper, log).main));
  ASSERT_EQ(rows.size(), 3u);
  // The first delta is 0.0000 and not 1.0000, because the skipped frame at 99 s does not count as
  // a previous row.
  const std::pair<const char*, const char*> expected[] = {{"100.0000", "0.0000"}, {"150.0000", "50.0000"}, {"200.0000", "50.0000"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> cells = Cells(rows[i]);
    EXPECT_EQ(cells[1], expected[i].first);
    EXPECT_EQ(cells[2], expected[i].second);
  }
  EXPECT_EQ(dumper.GetLineCount(), 3);
}
