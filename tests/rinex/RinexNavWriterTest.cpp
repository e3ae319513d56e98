/*
 * Checks that GPS navigation words decode into the right ephemeris, and that the GPS and GLONASS
 * headers and records come out as exact text. On the GPS side, sample orbit values are rounded,
 * encoded into words, decoded again and, for the record test, handed to the writer. GLONASS
 * records are filled in by hand instead. The fixture's engine state decides which optional header
 * lines appear and supplies the fallback frequency channel. Output is compared only after the
 * output object has been closed and the text read back from the temporary directory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "messages/KivoEPHEM1B.h"
#include "rinex/RinexEngine.h"
#include "rinex/RinexNavWriter.h"
#include "rinex/RinexOutputFile.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

Kepler SampleKepler() {
  Kepler k;
  k.prn = 7;
  k.week = 2300;
  // 597600 s is six days (518400 s) plus 79200 s, so Saturday 22:00, two hours before the week
  // ends. The record test relies on being this close to the rollover.
  k.toe = k.toc = 597600;
  k.sqrtA = 5153.6;
  k.e = 0.0123;
  k.i0 = 0.9616;
  k.omega0 = -2.9;
  k.omega = 0.71;
  k.m0 = 1.234;
  k.deltaN = 4.6e-9;
  k.idot = -3.1e-10;
  k.omegaDot = -8.1e-9;
  k.cuc = -1.5e-6;
  k.cus = 6.7e-6;
  k.cic = 1.3e-7;
  k.cis = -9.3e-8;
  k.crc = 267.4;
  k.crs = -33.9;
  k.af0 = -1.2345e-4;
  k.af1 = -3.6e-12;
  k.af2 = 0;
  k.tgd = -1.0244e-8;
  k.iode = 77;
  // 589 is 512 + 77, so the low eight bits of the IODC equal the IODE set above. Change the two
  // together to keep the sample consistent.
  k.iodc = 589;
  k.ura = 2;
  // 0x21 is 100001 in six bits. The top bit alone makes the decoded health 1; the low bit shows
  // that the rest is not carried over.
  k.health = 0x21;
  k.codesOnL2 = 1;
  k.l2p = 1;
  // Rounds the values to steps the words can carry, which is why the tests can demand equal
  // doubles after decoding. For example, crs goes in as -33.9 and is later printed as -33.90625.
  // Set further fields before this call.
  QuantizeKepler(k);
  return k;
}

// Skips `first` newlines and returns the next `count` lines with their newlines. The text must
// hold at least first + count newlines: a failed find gives npos, and npos + 1 wraps to 0, back to
// the start of the text. The last line of the GPS header has no newline and so cannot be fetched
// this way.
std::string Lines(const std::string& text, int first, int count) {
  std::size_t pos = 0;
  for (int i = 0; i < first; ++i) pos = text.find('\n', pos) + 1;
  std::size_t end = pos;
  for (int i = 0; i < count; ++i) end = text.find('\n', end) + 1;
  return text.substr(pos, end - pos);
}

class RinexNavWriterTest : public TempDirTest {
 protected:
  void SetUp() override { SetRinexDefaults(*state); }
  // Takes a plain function pointer, so callers can pass only lambdas without captures; the state
  // arrives as an argument instead. Repeated calls in one test reuse the same path, and the
  // expected texts rely on each Open starting with an empty file.
  std::string Write(void (*write)(CRinexOutputFile&, RinexEngineState&)) {
    CRinexOutputFile file;
    const std::string path = tempDir.File("nav").string();
    EXPECT_TRUE(file.Open(path));
    write(file, *state);
    // Closing comes before reading, so that buffered output has reached the disk.
    EXPECT_TRUE(file.Close());
    return TempDir::ReadFile(path);
  }
  // googletest builds a new fixture object for each test, so flags set in one test do not reach
  // the next.
  std::unique_ptr<RinexEngineState> state = std::make_unique<RinexEngineState>();
};

}  // namespace

TEST(RinexSubframeTest, DecodesKnownEphemerisAndResolvesTheWeekAgainstTheLog) {
  const Kepler k = SampleKepler();
  const auto words = EncodeGpsWords(k);
  GpsEphemeris e;
  // The words carry the week modulo 1024: 2300 - 2048 = 252. Of the candidates 1276, 2300 and
  // 3324, the one nearest the reference week 2301 is 2300.
  DecodeGpsSubframes(words, k.prn, 2301, e);
  EXPECT_EQ(e.week, 2300);  // 10-bit 252 near week 2301, not 2300 - 1024 + ... (the 2019 roll-over)
  EXPECT_EQ(e.iode, 77);
  EXPECT_EQ(e.iodc, 589);
  EXPECT_EQ(e.uraIndex, 2);
  EXPECT_DOUBLE_EQ(e.svAccuracy, 4.0);
  EXPECT_EQ(e.svHealth, 1);  // the health field's top bit
  EXPECT_EQ(e.codesOnL2, 1);
  EXPECT_EQ(e.l2PDataFlag, 1);
  EXPECT_DOUBLE_EQ(e.toe, k.toe);
  EXPECT_DOUBLE_EQ(e.toc, k.toc);
  EXPECT_DOUBLE_EQ(e.sqrtA, k.sqrtA);
  EXPECT_DOUBLE_EQ(e.e, k.e);
  EXPECT_DOUBLE_EQ(e.i0, k.i0);
  EXPECT_DOUBLE_EQ(e.omega0, k.omega0);
  EXPECT_DOUBLE_EQ(e.omega, k.omega);
  EXPECT_DOUBLE_EQ(e.m0, k.m0);
  EXPECT_DOUBLE_EQ(e.deltaN, k.deltaN);
  EXPECT_DOUBLE_EQ(e.idot, k.idot);
  EXPECT_DOUBLE_EQ(e.omegaDot, k.omegaDot);
  EXPECT_DOUBLE_EQ(e.cuc, k.cuc);
  EXPECT_DOUBLE_EQ(e.cus, k.cus);
  EXPECT_DOUBLE_EQ(e.cic, k.cic);
  EXPECT_DOUBLE_EQ(e.cis, k.cis);
  EXPECT_DOUBLE_EQ(e.crc, k.crc);
  EXPECT_DOUBLE_EQ(e.crs, k.crs);
  EXPECT_DOUBLE_EQ(e.af0, k.af0);
  EXPECT_DOUBLE_EQ(e.af1, k.af1);
  EXPECT_DOUBLE_EQ(e.af2, k.af2);
  EXPECT_DOUBLE_EQ(e.tgd, k.tgd);

  // The message model reads the same words to the same values.
  CKivoEPHEM1B message;
  const std::string frame = GpsEphemFrame(2300, 597000000, k);
  // Asserted rather than expected, because the getters below mean nothing after a failed decode.
  // This comparison has to stay ahead of the next decode, which overwrites e.
  ASSERT_TRUE(message.Decode(reinterpret_cast<const std::uint8_t*>(frame.data()), static_cast<int>(frame.size())));
  EXPECT_EQ(message.GetTxWeek(), e.week);
  EXPECT_DOUBLE_EQ(message.GetM0(), e.m0);
  EXPECT_DOUBLE_EQ(message.GetOmegaDot(), e.omegaDot);
  EXPECT_DOUBLE_EQ(message.GetAf0(), e.af0);

  // 1276 is 1024 + 252, so the same words give another week when only the reference changes.
  DecodeGpsSubframes(words, k.prn, 1276, e);
  EXPECT_EQ(e.week, 1276);  // the same 10 bits in 2004
  Kepler old = k;
  old.week = 979;
  // 979 + 1024 = 2003, so a transmitted 979 lands exactly on the reference week.
  DecodeGpsSubframes(EncodeGpsWords(old), k.prn, 2003, e);
  EXPECT_EQ(e.week, 2003);
}

TEST(RinexSubframeTest, UraIndexTable) {
  Kepler k = SampleKepler();
  // The long decimals are single-precision values widened to double. Writing 2.828 instead would
  // fail, as the difference is far larger than the few units in the last place that
  // EXPECT_DOUBLE_EQ allows.
  const std::pair<int, double> cases[] = {{0, 1.0}, {1, 2.828000068664551}, {5, 11.313699722290039}, {15, 10000.0}};
  for (const auto& [ura, metres] : cases) {
    k.ura = ura;
    GpsEphemeris e;
    DecodeGpsSubframes(EncodeGpsWords(k), k.prn, 2300, e);
    EXPECT_DOUBLE_EQ(e.svAccuracy, metres) << ura;
  }
}

TEST_F(RinexNavWriterTest, GpsHeaderWithAndWithoutUtc) {
  state->date = "12/13/26 10:00:00  ";
  const std::string bare = Write([](CRinexOutputFile& f, RinexEngineState& s) { WriteGpsNavHeader(f, s); });
  // With neither flag set, the end line follows directly after the three fixed lines. It carries
  // no trailing blanks or newline; records supply their own leading newline.
  EXPECT_EQ(bare,
            "     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
            "RINEX Version 3.0   TALVEX Technology   12/13/26 10:00:00   PGM / RUN BY / DATE \n"
            "                                                            COMMENT             \n"
            "                                                            END OF HEADER");
  state->ionosphere.alpha = {1.3039e-08, 2.2352e-08, -5.9605e-08, -1.1921e-07};
  state->ionosphere.beta = {104450.0, 98304.0, -131070.0, -327680.0};
  state->ionosphere.a0 = 9.313225746155e-10;
  state->ionosphere.a1 = 1.7763568394e-15;
  state->ionosphere.t = 589824;
  state->ionosphere.w = 2300;
  state->ionosphere.leapSeconds = 18;
  // These flags, not the values, bring in the optional lines, so both must be set for the four
  // lines checked below.
  state->ionosphereKnown = state->leapSecondsKnown = true;
  const std::string full = Write([](CRinexOutputFile& f, RinexEngineState& s) { WriteGpsNavHeader(f, s); });
  // Index 3 is where the bare header had its end line, so the optional lines sit between the
  // comment and the end.
  EXPECT_EQ(Lines(full, 3, 4),
            "    1.3039D-08  2.2352D-08 -5.9605D-08 -1.1921D-07          ION ALPHA           \n"
            "    1.0445D+05  9.8304D+04 -1.3107D+05 -3.2768D+05          ION BETA            \n"
            "    9.313225746155D-10 1.776356839400D-15   589824     2300 DELTA-UTC: A0,A1,T,W\n"
            "    18                                                      LEAP SECONDS        \n");
}

TEST_F(RinexNavWriterTest, GlonassHeaderCarriesTauCOnlyWhenKnown) {
  state->date = "12/13/26 10:00:00  ";
  state->version = 2.10;
  state->firstObsDate = RinexDate{2024, 2, 29, 0, 0, 0.0};
  const std::string bare = Write([](CRinexOutputFile& f, RinexEngineState& s) { WriteGlonassNavHeader(f, s); });
  EXPECT_EQ(Lines(bare, 0, 1), "     2.10           G: GLONASS NAV DATA                     RINEX VERSION / TYPE\n");
  EXPECT_EQ(bare.find("CORR TO SYSTEM TIME"), std::string::npos);
  state->tauC = -2.7939677238e-08;
  state->tauCKnown = true;
  const std::string full = Write([](CRinexOutputFile& f, RinexEngineState& s) { WriteGlonassNavHeader(f, s); });
  // The correction is printed with its sign reversed: a tauC of -2.79D-08 appears as +.279D-07.
  // The date in front comes from firstObsDate.
  EXPECT_EQ(Lines(full, 3, 1),
            "  2024     2    29     .279396772380D-07                    CORR TO SYSTEM TIME \n");
}

TEST_F(RinexNavWriterTest, GpsRecordIsDatedAndWeekedByToe) {
  Kepler k = SampleKepler();  // toe and toc Saturday 22:00
  GpsEphemeris e;
  DecodeGpsSubframes(EncodeGpsWords(k), k.prn, 2300, e);
  e.transmissionTime = 590400;
  CRinexOutputFile file;
  ASSERT_TRUE(file.Open(tempDir.File("n").string()));
  WriteGpsNavRecord(file, k.prn, e);
  // Sent late on Saturday for a toe of Sunday 02:00: the record belongs to the next week.
  k.toe = k.toc = 7200;
  DecodeGpsSubframes(EncodeGpsWords(k), k.prn, 2300, e);
  // 597600 lies in the week before the toe's, so the record expresses it relative to the new week:
  // 597600 - 604800 = -7200.
  e.transmissionTime = 597600;
  WriteGpsNavRecord(file, k.prn, e);
  ASSERT_TRUE(file.Close());
  const std::string text = TempDir::ReadFile(tempDir.File("n"));
  // Numbers have a mantissa below one without its leading zero, and zero itself is printed with
  // exponent +01. In the second record the date moves to 11 February and the week to 2301,
  // although the decoder was given 2300 both times.
  EXPECT_EQ(text,
            "\n 7 24  2 10 22  0  0.0 -.123450066894D-03 -.363797880709D-11  .000000000000D+01"
            "\n     .770000000000D+02 -.339062500000D+02  .459983445871D-08  .123399999991D+01"
            "\n    -.149942934513D-05  .122999999439D-01  .669993460178D-05  .515360000038D+04"
            "\n     .597600000000D+06  .130385160446D-06 -.289999999974D+01 -.931322574615D-07"
            "\n     .961600000008D+00  .267406250000D+03  .710000000498D+00 -.809998025383D-08"
            "\n    -.310012913282D-09  .100000000000D+01  .230000000000D+04  .100000000000D+01"
            "\n     .400000000000D+01  .100000000000D+01 -.102445483207D-07  .589000000000D+03"
            "\n     .590400000000D+06  .400000000000D+01                                      "
            "\n 7 24  2 11  2  0  0.0 -.123450066894D-03 -.363797880709D-11  .000000000000D+01"
            "\n     .770000000000D+02 -.339062500000D+02  .459983445871D-08  .123399999991D+01"
            "\n    -.149942934513D-05  .122999999439D-01  .669993460178D-05  .515360000038D+04"
            "\n     .720000000000D+04  .130385160446D-06 -.289999999974D+01 -.931322574615D-07"
            "\n     .961600000008D+00  .267406250000D+03  .710000000498D+00 -.809998025383D-08"
            "\n    -.310012913282D-09  .100000000000D+01  .230100000000D+04  .100000000000D+01"
            "\n     .400000000000D+01  .100000000000D+01 -.102445483207D-07  .589000000000D+03"
            "\n    -.720000000000D+04  .400000000000D+01                                      ");
}

TEST_F(RinexNavWriterTest, GlonassRecordTakesTheEphemerisFrequency) {
  GlonassEphemerisRecord g;
  g.usable = 1;
  g.En = 3;
  g.tk = 3 * 3600 + 1800;
  // 3600 s into the Moscow day is 01:00, which is 22:00 UTC on the day before. This gives the 7
  // February 22:00 epoch expected below.
  g.tb = 3600;
  g.gama = 9.094947017729e-13;
  g.tau = -1.2e-5;
  g.px = 12345678.0;
  g.py = -2345678.5;
  g.pz = 20000000.0;
  g.vx = 1234.5;
  g.vy = -2000.0;
  g.vz = 100.25;
  g.ax = 1e-6;
  g.GLNweek = 2300;
  g.tow = 3 * 86400 + 75600;  // Wednesday 21:00
  g.H = -4;
  // Differs from g.H on purpose, so the output shows which of the two sources was used.
  state->glonassFrequency[5] = 6;
  CRinexOutputFile file;
  ASSERT_TRUE(file.Open(tempDir.File("g").string()));
  WriteGlonassNavRecord(file, 5, g, *state);
  g.H = 40;  // not a channel: the almanac's stands in
  WriteGlonassNavRecord(file, 5, g, *state);
  ASSERT_TRUE(file.Close());
  const std::string text = TempDir::ReadFile(tempDir.File("g"));
  EXPECT_EQ(Lines(text, 1, 4),
            // The frame time: 03:30 Moscow time is 00:30 UTC.
            " 5 24  2  7 22  0  0.0  .120000000000D-04  .909494701772D-12  .180000000000D+04\n"
            "     .123456780000D+05  .123450000000D+01  .100000000000D-08  .000000000000D+01\n"
            "    -.234567850000D+04 -.200000000000D+01  .000000000000D+01 -.400000000000D+01\n"
            "     .200000000000D+05  .100250000000D+00  .000000000000D+01  .300000000000D+01\n");
  // The first record has -4 in this field, so a 6 can only come from the second one.
  EXPECT_NE(text.find("  .000000000000D+01  .600000000000D+01\n"), std::string::npos);
}
