/*
 * Exercises ConvertToRinex end to end by converting synthetic receiver logs whose contents are
 * known and reading the resulting RINEX text back. Scenario builds the log from satellite orbits,
 * a fixed receiver position and a linear GLONASS range; the fixture writes it to a temporary
 * directory and fills in the options. After a conversion, ObsFile and NavRecords parse the output
 * independently of the writer, so the tests can compare numbers with what went into the log. Other
 * tests vary the options, damage the log, or make writing fail, and check the report and the files
 * left behind. Where RTKLIB tools are installed, they serve as a second reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/Window.h"
#include "rinex/RinexEngine.h"
#include "rinex/RinexInputChecks.h"
#include "rinex/RinexNavWriter.h"
#include "rinex/RinexThread.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/rinex/RinexLogBuilder.h"
#include "tests/rinex/Rtklib.h"

using namespace rinextest;

namespace {

constexpr double kLat = 48.1, kLon = 11.6, kHeight = 520.0;
constexpr int kEpochs = 20;
constexpr double kStep = 30.0;
// The two offsets differ in size and sign, so a phase written under the wrong band, or with its
// sign turned, cannot match the expected value.
constexpr double kL1PhaseOffset = 0.25;
constexpr double kL2PhaseOffset = -1.5;

// The single source of truth for the tests: the same members feed the log and later serve as
// expected values. Changing a number here changes both sides, except for the literal dates, file
// names and header lines spelled out in the tests.
struct Scenario {
  Vec3 receiver = GeodeticToEcef(kLat, kLon, kHeight);
  // Must stay declared after receiver, because members are initialised in declaration order and
  // this initialiser reads it.
  std::vector<Kepler> gps = MakeGpsConstellation(8, kWeek, kT0, receiver, kLat, kLon);
  std::vector<GlonassEph> glonass;

  Scenario() {
    for (int slot : {3, 17}) {
      GlonassEph g;
      g.slot = slot;
      // One positive and one negative channel, so that a lost sign shows up in the navigation
      // file.
      g.channel = slot == 3 ? 5 : -4;
      g.tbIndex = 4;  // 01:00 Moscow time
      g.tk = 3 * 3600 + 30;
      g.x = 12345.678 * (slot == 3 ? 1 : -1);
      g.y = -20123.4567;
      g.z = 8765.4321;
      g.vx = 1.2345;
      g.vy = -0.6789;
      g.vz = 2.9876;
      g.ax = 9.3e-10;
      g.ay = -1.86e-9;
      g.az = 0;
      g.gamma = 1.818989403546e-12;
      g.tau = -2.1e-5 * slot;
      g.en = 2;
      // Done before the copy is stored, so the values encoded into the log and the ones the tests
      // expect are the same adjusted ones.
      QuantizeGlonass(g);
      glonass.push_back(g);
    }
  }

  // The range before any rounding by the log format; the tests pass it through CompactRange before
  // comparing.
  double Range(const Kepler& k, double t) const { return Pseudorange(k, receiver, t); }
  // Not derived from the ephemeris, only easy to predict: slot 3 at kT0 + 30 s gives 21000000 +
  // 3000 + 15 = 21003015 m. It therefore does not fit the GLONASS orbits and must not be used for
  // positioning.
  static double GlonassRange(int slot, double t) { return 2.1e7 + slot * 1000.0 + (t - kT0) * 0.5; }

  // The log: PVT (first without a solution), ephemerides, a GLONASS almanac, then the epochs.
  std::string Log(int epochs = kEpochs) const {
    std::string log;
    // This position, 1, 2, 3, carries no valid solution. The expected APPROX POSITION comes from
    // the next frame, so a converter that took the first PVT it met would fail.
    log += Pvt1bFrame(kWeek, static_cast<std::uint32_t>((kT0 - 2) * 1000), false, 1.0, 2.0, 3.0);
    log += Pvt1bFrame(kWeek, static_cast<std::uint32_t>((kT0 - 1) * 1000), true, kLat, kLon, kHeight);
    for (const Kepler& k : gps) log += GpsEphemFrame(kWeek, static_cast<std::uint32_t>((kT0 - 60) * 1000), k);
    // Times are whole milliseconds of the week. The ephemerides are sent one minute before the
    // first epoch, which the main test finds again as the transmission time.
    for (const GlonassEph& g : glonass) log += GlonassEphemFrame(kWeek, static_cast<std::uint32_t>((kT0 - 60) * 1000), g);
    // Indexed by slot number. The two channels set here differ from those in the ephemerides (5
    // and -4), so the output shows which source was used.
    std::array<int, 25> channels{};
    channels[3] = 1;  // the ephemeris's own channel wins
    channels[17] = 2;
    log += GlonassAlmanacFrame(kWeek, static_cast<std::uint32_t>((kT0 - 30) * 1000), channels);
    // Contains the start of a measurement frame without being one, so each log built here makes
    // the reader resynchronise. FramesAfterADamagedFrameAreKept counts it as one skipped frame.
    log += "garbage [MEAS1B] between frames\r\n";
    for (int i = 0; i < epochs; ++i) log += EpochFrame(kT0 + i * kStep);
    return log;
  }

  std::string EpochFrame(double t) const {
    std::vector<SatSignals> sats;
    for (const Kepler& k : gps) {
      const double r = Range(k, t);
      // In each signal the first two numbers select the observable: 0,0 is written as C1 and L1,
      // 0,1 as P1, and 1,1 as P2 and L2. Then come range, phase offset, signal strength and slip
      // counter. The added 0.3 m and 1.2 m keep the three ranges apart, so swapped columns are
      // noticed.
      sats.push_back({k.prn,
                      {{0, 0, r, kL1PhaseOffset, 45, 0, true},
                       {0, 1, r + 0.3, 0, 42, 0, true},
                       {1, 1, r + 1.2, kL2PhaseOffset, 38, 0, true}}});
    }
    // GLONASS satellites are numbered from 38 in the log: slot 3 becomes 40 and is read back as
    // R03, slot 17 becomes 54 and is read back as R17.
    for (const GlonassEph& g : glonass) sats.push_back({g.slot + 37, {{0, 0, GlonassRange(g.slot, t), 0, 40, 0, true}}});
    return Meas1bFrame(kWeek, static_cast<std::uint32_t>(std::llround(t * 1000)), sats);
  }
};

struct ObsRecord {
  // Holds only observables that have a number. Calling at() on a blank one throws and so fails the
  // test.
  std::map<std::string, double> values;  // "G05 C1" -> value
  // Holds blank fields too, and keeps the loss-of-lock digit (index 14) and the strength digit
  // (index 15).
  std::map<std::string, std::string> fields;  // raw 16-character fields
};

// A small reader for the observation files we write (RINEX 2.1x), for checking values.
struct ObsFile {
  std::vector<std::string> types;
  // A label that occurs on several lines keeps only the last one.
  std::map<std::string, std::string> header;  // label -> first 60 columns
  std::vector<ObsRecord> epochs;
  // Runs parallel to epochs: the same index is the same epoch.
  std::vector<std::string> epochLines;

  explicit ObsFile(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // RINEX puts the header label in columns 61 to 80; a shorter line gets an empty label.
      const std::string label = line.size() > 60 ? line.substr(60) : "";
      if (label.rfind("END OF HEADER", 0) == 0) break;
      header[label.substr(0, label.find_last_not_of(' ') + 1)] = line.substr(0, 60);
      if (label.rfind("# / TYPES OF OBSERV", 0) == 0) {
        // Skips the six-column count and takes the codes in file order. That order matters, since
        // the data fields below are matched to codes by position alone.
        std::istringstream t(line.substr(6, 54));
        std::string code;
        while (t >> code) types.push_back(code);
      }
    }
    while (std::getline(in, line)) {
      epochLines.push_back(line);
      // The satellite count stands in columns 30 to 32 and the satellite list begins at column 33.
      // Twelve satellites fit on one line; more continue at column 33 of the next, which the loop
      // below appends.
      const int n = std::stoi(line.substr(29, 3));
      std::string list = line.substr(32);
      while (static_cast<int>(list.size()) < 3 * n && std::getline(in, line)) list += line.substr(32);
      ObsRecord record;
      for (int s = 0; s < n; ++s) {
        std::string sat = list.substr(static_cast<std::size_t>(3 * s), 3);
        // RINEX 2 permits a blank in place of a leading zero, so "G 5" and "G05" must end up as
        // the same key.
        if (sat[1] == ' ') sat[1] = '0';
        std::string obs;
        // Five 16-column fields fill an 80-column line. With five types each satellite takes one
        // line; a sixth would add a second.
        for (std::size_t k = 0; k < types.size(); k += 5) {
          std::getline(in, line);
          // A writer may drop trailing blanks, so the line is padded to keep the 16-column slices
          // below aligned and in range.
          line.resize(80, ' ');
          obs += line;
        }
        for (std::size_t k = 0; k < types.size(); ++k) {
          const std::string field = obs.substr(k * 16, 16);
          record.fields[sat + " " + types[k]] = field;
          // Only the first 14 columns are the number. Parsing the whole field would take the flags
          // for further decimals: "123.456" followed by "07" would read as 123.45607.
          if (field.find_first_not_of(' ') < 14 && field.substr(0, 14).find_first_not_of(' ') != std::string::npos)
            record.values[sat + " " + types[k]] = std::stod(field.substr(0, 14));
        }
      }
      epochs.push_back(record);
    }
  }
};

// Flattens each navigation record into one list: satellite number first, then the 19-column
// numbers in file order, with the date columns left out. So index 1 is the first clock term and
// index 4 the first number of the second line, for GPS and GLONASS alike.
std::vector<std::vector<double>> NavRecords(const std::string& text) {
  std::vector<std::vector<double>> records;
  // Without a header end, find gives npos and substr throws, so an empty or cut-off file fails the
  // test instead of passing as one with no records.
  std::istringstream in(text.substr(text.find("END OF HEADER")));
  std::string line;
  std::getline(in, line);
  std::vector<double> current;
  while (std::getline(in, line)) {
    // A record's first line has its satellite number in columns 1 and 2 (" 3" or "12");
    // continuation lines begin with three blanks.
    const bool first = line.size() > 2 && line[0] != ' ' ? true : line.substr(0, 3) != "   ";
    if (first) {
      if (!current.empty()) records.push_back(current);
      current = {std::stod(line.substr(0, 2))};
    }
    // On a first line the numbers start after 22 columns of satellite and date, on the others
    // after 3. Incomplete fields at the line's end are not read.
    for (std::size_t pos = first ? 22 : 3; pos + 19 <= line.size(); pos += 19) {
      std::string f = line.substr(pos, 19);
      // A blank field adds nothing, which would shift the indices after it. The tests therefore
      // check the list's size before they index it.
      if (f.find_first_not_of(' ') == std::string::npos) continue;
      // RINEX writes Fortran exponents such as 1.5D-05, where std::stod would stop at the D.
      for (char& c : f) if (c == 'D') c = 'E';
      current.push_back(std::stod(f));
    }
  }
  // A record is stored when the next one begins, so the last one has to be stored here.
  if (!current.empty()) records.push_back(current);
  return records;
}

class RinexConvertTest : public TempDirTest {
 protected:
  // Writes the log, opens it and prepares the output directory. Tests adjust the returned options
  // before converting and may call this more than once.
  RinexOptions Options(const std::string& log) {
    const auto path = tempDir.WriteFile("TEST.LOG", log);
    RinexOptions o;
    o.inputFile = std::fopen(path.c_str(), "rb");
    o.inputPath = path.string();
    // The converter joins this directly with the file name, so the trailing slash is required.
    o.outputStemDirectory = (tempDir.Path() / "out").string() + "/";
    std::filesystem::create_directories(tempDir.Path() / "out");
    o.inputTitle = "TEST";
    o.markerName = "Zürich-1";
    o.antennaHeight = 1.25;
    return o;
  }
  std::string Out(const std::string& name) { return TempDir::ReadFile(tempDir.Path() / "out" / name); }
  bool Exists(const std::string& name) { return std::filesystem::exists(tempDir.Path() / "out" / name); }

  Scenario scenario;
};

}  // namespace

TEST_F(RinexConvertTest, KnownConstellationConvertsToTheValuesThatWentIn) {
  RinexOptions o = Options(scenario.Log());
  RinexRunReport report;
  ASSERT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_COMPLETED) << report.failure;

  // The name is the title, the day of the year, a 0 and the two-digit year: 8 February is day 31 +
  // 8 = 39, hence TEST, 039, 0 and .24O.
  const std::string obsText = Out("TEST0390.24O");
  ASSERT_FALSE(obsText.empty());
  EXPECT_EQ(obsText.back(), '\n');
  ObsFile obs(obsText);
  EXPECT_EQ(obs.header["RINEX VERSION / TYPE"], "     2.11           OBSERVATION DATA    M (MIXED)           ");
  // The ü takes two bytes in UTF-8 but must become a single question mark.
  EXPECT_EQ(obs.header["MARKER NAME"].substr(0, 9), "Z?rich-1 ");
  double x = kLat * M_PI / 180, y = kLon * M_PI / 180, z = kHeight;
  // Works in place: latitude and longitude in radians and the height go in, Earth-centred
  // coordinates come out in the same three variables.
  RinexGeodeticToEcef(x, y, z);
  char position[64];
  std::snprintf(position, sizeof position, "%14.4f%14.4f%14.4f", x, y, z);
  EXPECT_EQ(obs.header["APPROX POSITION XYZ"].substr(0, 42), position);
  EXPECT_EQ(obs.header["ANTENNA: DELTA H/E/N"].substr(0, 14), "        1.2500");
  EXPECT_EQ(obs.types, (std::vector<std::string>{"C1", "L1", "L2", "P2", "P1"}));
  EXPECT_EQ(obs.header["INTERVAL"].substr(0, 10), "    30.000");
  EXPECT_EQ(obs.header["TIME OF FIRST OBS"], "  2024     2     8     0     0    0.0000000     GPS         ");
  // The last of 20 epochs lies 19 * 30 = 570 s after the first, at 00:09:30.
  EXPECT_EQ(obs.header["TIME OF LAST OBS"], "  2024     2     8     0     9   30.0000000     GPS         ");

  ASSERT_EQ(obs.epochs.size(), static_cast<std::size_t>(kEpochs));
  for (int i = 0; i < kEpochs; ++i) {
    const double t = kT0 + i * kStep;
    const ObsRecord& r = obs.epochs[static_cast<std::size_t>(i)];
    for (const Kepler& k : scenario.gps) {
      char sat[4];
      std::snprintf(sat, sizeof sat, "G%02d", k.prn);
      const std::string s = sat;
      const double range = CompactRange(scenario.Range(k, t));
      // Observables are written with three decimals, so the tolerance is about one unit of the
      // last one.
      EXPECT_NEAR(r.values.at(s + " C1"), range, 0.0011) << s;
      EXPECT_NEAR(r.values.at(s + " P1"), CompactRange(scenario.Range(k, t) + 0.3), 0.0011) << s;
      EXPECT_NEAR(r.values.at(s + " P2"), CompactRange(scenario.Range(k, t) + 1.2), 0.0011) << s;
      // Phase is expected in cycles. It is built on the compacted range, not the exact one,
      // because that is the range the log carries.
      EXPECT_NEAR(r.values.at(s + " L1"), range / kL1 + kL1PhaseOffset, 0.0011) << s;
      EXPECT_NEAR(r.values.at(s + " L2"), CompactRange(scenario.Range(k, t) + 1.2) / kL2 + kL2PhaseOffset, 0.0011) << s;
      EXPECT_EQ(r.fields.at(s + " L1").substr(14), "07");  // no slip, 45 dB-Hz
      EXPECT_EQ(r.fields.at(s + " L2").substr(14), "04");  // L2 P strength, 38 dB-Hz
    }
    EXPECT_NEAR(r.values.at("R03 C1"), Scenario::GlonassRange(3, t), 0.0011);
    EXPECT_NEAR(r.values.at("R17 C1"), Scenario::GlonassRange(17, t), 0.0011);
  }

  // GPS navigation: dated by toc, weeked by toe, the full week of 2024 (not 2004).
  const std::string gpsNav = Out("TEST0390.24N");
  EXPECT_EQ(gpsNav.find("ION ALPHA"), std::string::npos);  // nothing learned, nothing written
  EXPECT_EQ(gpsNav.find("LEAP SECONDS"), std::string::npos);
  EXPECT_EQ(gpsNav.back(), '\n');
  const auto records = NavRecords(gpsNav);
  ASSERT_EQ(records.size(), scenario.gps.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Kepler& k = scenario.gps[i];
    const std::vector<double>& v = records[i];
    // GPS: the satellite number, 3 clock terms, six lines of 4 numbers and a last line of 2 make 1
    // + 3 + 24 + 2 = 30.
    ASSERT_EQ(v.size(), 30u);
    EXPECT_EQ(v[0], k.prn);
    EXPECT_NEAR(v[1], k.af0, 1e-15);
    EXPECT_NEAR(v[4], k.iode, 0);
    EXPECT_NEAR(v[11], k.sqrtA, 1e-7);
    EXPECT_NEAR(v[12], k.toe, 0);
    EXPECT_NEAR(v[14], k.omega0, 1e-10);
    EXPECT_NEAR(v[18], k.omega, 1e-10);
    EXPECT_EQ(v[22], kWeek);
    // The transmission time, which is the time of the ephemeris frame in the log.
    EXPECT_EQ(v[28], kT0 - 60);
  }

  // GLONASS navigation: the ephemeris's values and frequency channel.
  const std::string glonassNav = Out("TEST0390.24G");
  EXPECT_EQ(glonassNav.find("CORR TO SYSTEM TIME"), std::string::npos);  // no 610-byte almanac
  const auto glonass = NavRecords(glonassNav);
  ASSERT_EQ(glonass.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const GlonassEph& g = scenario.glonass[i];
    const std::vector<double>& v = glonass[i];
    // GLONASS: the slot, 3 numbers on the first line and three lines of 4 make 1 + 3 + 12 = 16.
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0], g.slot);
    // RINEX stores the clock bias with the opposite sign to the broadcast tau.
    EXPECT_NEAR(v[1], -g.tau, 1e-15);
    // Twelve significant digits.
    EXPECT_NEAR(v[4], g.x, 1e-6);
    EXPECT_NEAR(v[5], g.vx, 1e-11);
    EXPECT_NEAR(v[8], g.y, 1e-6);
    EXPECT_EQ(v[11], g.channel);
    EXPECT_NEAR(v[12], g.z, 1e-6);
    EXPECT_EQ(v[15], g.en);
  }
  EXPECT_NE(glonassNav.find("\n 3 24  2  7 22  0  0.0"), std::string::npos);  // tb 01:00 Moscow, the day before
}

// The files are named by the log's first four characters, never a part of one: a log named in
// Japanese, or with an accent or a symbol past U+FFFF, gives names that are still UTF-8, and the
// marker name keeps one '?' per character it cannot carry.
TEST_F(RinexConvertTest, NamesAndTextsAreCutAtCharacters) {
  // The expected title is counted in characters, not bytes, and a name shorter than four
  // characters is filled with underscores.
  const struct {
    const char* log;
    const char* title;
  } cases[] = {
      {"LOG12345.DAT", "LOG1"},
      {"東京観測ログ.dat", "東京観測"},
      {"Zürich-Süd.dat", "Züri"},
      {"日本.dat", "日本__"},
      {"\xF0\x9F\x9B\xB0\xEF\xB8\x8Fsat.log", "\xF0\x9F\x9B\xB0\xEF\xB8\x8Fsa"},  // a satellite and its variation selector
  };
  const std::string log = scenario.Log(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Must come before Options, which creates the directory again. Otherwise the files of the
    // previous case would show up in the set compared below.
    std::filesystem::remove_all(tempDir.Path() / "out");
    RinexOptions o = Options(log);
    o.inputTitle = RinexInputTitle(tempDir.WriteFile(c.log, log).string());
    o.markerName = "観測点-7";
    ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir.Path() / "out")) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(IsValidUtf8(name)) << name;
      names.insert(name);
    }
    const std::string title = c.title;
    // Comparing the whole set also proves that no temporary or wrongly named file is left.
    EXPECT_EQ(names, (std::set<std::string>{title + "0390.24G", title + "0390.24N", title + "0390.24O"}));
    EXPECT_EQ(ObsFile(Out(title + "0390.24O")).header["MARKER NAME"].substr(0, 6), std::string(3, '?') + "-7 ");
  }
}

namespace {

// Seconds of the week of a date and time.
double SecondsOfWeek(int year, int month, int day, int hour, int minute, double seconds) {
  // Days since Sunday 6 January 1980, by the civil calendar.
  const int y = year - (month <= 2 ? 1 : 0);
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the year's end.
  const int yoe = y % 400;
  // The fraction gives the days before the month: February is month 11 counted from March, (153 *
  // 11 + 2) / 5 = 337, so 8 February is day 344.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  // For 8 February 2024: 5 * 146097 + 23 * 365 + 5 - 0 + 344 - 723125 = 16104 days. The remainder
  // by 7 is 4, a Thursday, so midnight is second 345600 of the week.
  const long days = y / 400 * 146097L + yoe * 365 + yoe / 4 - yoe / 100 + doy - 723125;
  return static_cast<double>(days % 7) * 86400 + hour * 3600 + minute * 60 + seconds;
}

// The GLONASS records of a navigation file: slot -> (epoch as seconds of the UTC week, frame time).
// RINEX 2 ("yy mm dd hh mm ss.s" after a two-digit slot) or 3 ("Rnn yyyy mm dd hh mm ss").
std::map<int, std::pair<double, double>> GlonassEpochsAndFrameTimes(const std::string& nav) {
  std::map<int, std::pair<double, double>> records;
  std::istringstream lines(nav.substr(nav.find("END OF HEADER")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // Continuation lines begin with blanks; a record's first line with its slot.
    const bool three = line.rfind('R', 0) == 0;
    // The first line of a record has a date and three 19-column numbers, at least 22 + 57 = 79
    // columns, in either version.
    if (line.size() < 79 || line.rfind("   ", 0) == 0) continue;
    std::istringstream fields(three ? line.substr(1, 22) : line.substr(0, 22));
    int slot = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double seconds = 0;
    fields >> slot >> year >> month >> day >> hour >> minute >> seconds;
    // The frame time is the last number of the line. Counting from the end works for both
    // versions, whose date parts differ in width.
    std::string frame = line.substr(line.size() - 19);
    std::replace(frame.begin(), frame.end(), 'D', 'E');
    // A later record of the same slot replaces an earlier one, so the tests give each case its own
    // slot.
    records[slot] = {SecondsOfWeek(year < 100 ? 2000 + year : year, month, day, hour, minute, seconds), std::stod(frame)};
  }
  return records;
}

}  // namespace

// A GLONASS record's message frame time is UTC, as its epoch is (RINEX 2: seconds of the UTC day):
// the frame that began 15 minutes before the ephemeris's reference time lies 15 minutes before the
// record's epoch, whether the GLONASS (Moscow) day and the UTC day differ, the week turns between
// them, or the epoch belongs to the week before the message's. RTKLIB's converter, reading the
// file, places each frame there too.
TEST_F(RinexConvertTest, AGlonassRecordsFrameTimeAndEpochAgreeInUtc) {
  // For the midday case, index 49 is 44100 s, 12:15 in Moscow and 09:15 UTC. The frame began at
  // 09:00 UTC, and the message comes 30 s later.
  const struct {
    const char* name;
    int slot;
    std::uint32_t tbIndex;  // tb = index * 900 s of the Moscow day; the frame begins at tb - 900
    int week;
    double messageTow;  // GPS seconds of the week, 30 s after the frame began
  } cases[] = {
      {"midday", 4, 49, kWeek, kT0 + 9 * 3600 + 30},
      {"after Moscow midnight, before UTC midnight", 5, 1, kWeek, kT0 - 3 * 3600 + 30},
      {"the Moscow week has turned, the UTC week not", 6, 1, kWeek, 6 * 86400 + 21 * 3600 + 30},
      {"the week turned with both days", 7, 13, kWeek + 1, 30},
      {"the message the week after the epoch's", 8, 1, kWeek + 1, 3 * 3600 + 30},
  };
  // The two epochs are needed because a log without measurements does not convert. The added slots
  // 4 to 8 do not collide with the scenario's 3 and 17.
  std::string log = scenario.Log(2);
  for (const auto& c : cases) {
    GlonassEph g = scenario.glonass[0];
    g.slot = c.slot;
    g.tbIndex = c.tbIndex;
    // The frame start as seconds of the Moscow day: index 49 gives 43200, index 1 gives 0.
    g.tk = c.tbIndex * 900 - 900;
    log += GlonassEphemFrame(c.week, static_cast<std::uint32_t>(c.messageTow * 1000), g);
  }
  RinexOptions o = Options(log);
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  const auto ours = GlonassEpochsAndFrameTimes(Out("TEST0390.24G"));
  // Stays empty when convbin is not installed, and the loop below then checks our file alone.
  std::map<int, std::pair<double, double>> rtklib;
  if (HaveRtklibTool("convbin")) {
    // Read back as RINEX 3, whose frame time is seconds of the UTC week.
    const auto copy = tempDir.File("copy.rnx");
    const std::string command = "convbin -r rinex '" + (tempDir.Path() / "out" / "TEST0390.24G").string() + "' -n '" +
                                copy.string() + "' -v 3.04 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    rtklib = GlonassEpochsAndFrameTimes(TempDir::ReadFile(copy));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ours.count(c.slot), 1u) << Out("TEST0390.24G");
    const auto [epoch, frame] = ours.at(c.slot);
    EXPECT_GE(frame, 0);
    EXPECT_LT(frame, 86400);
    // The epoch counts from the start of the week and the frame time from the start of the day, so
    // only their difference modulo a day has meaning. The added week keeps the argument positive.
    // Midday: 378900 - 32400 = 346500, which leaves 900.
    EXPECT_EQ(std::fmod(epoch - frame + 7 * 86400, 86400), 900) << "epoch " << epoch << ", frame time " << frame;
    if (rtklib.empty()) continue;
    ASSERT_EQ(rtklib.count(c.slot), 1u);
    const auto [readEpoch, readFrame] = rtklib.at(c.slot);
    EXPECT_EQ(readEpoch, epoch);
    // Here both times count from the start of the week, so the check is stricter: the day has to
    // agree as well.
    EXPECT_EQ(std::fmod(readEpoch - readFrame + 7 * 86400, 7 * 86400), 900)
        << "RTKLIB places the frame at " << readFrame << " s of the week, the epoch at " << readEpoch;
  }
}

TEST_F(RinexConvertTest, NumbersDoNotFollowTheUserLocale) {
  RinexOptions c = Options(scenario.Log(3));
  ASSERT_EQ(ConvertToRinex(c), RINEX_RESULT_COMPLETED);
  const std::string inC = Out("TEST0390.24O");
  const std::string navC = Out("TEST0390.24N");
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  char check[16];
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  RinexOptions d = Options(scenario.Log(3));
  const RinexResult result = ConvertToRinex(d);
  // Restored before the checks: an ASSERT that returns early would otherwise leave decimal commas
  // to the tests that follow.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_STREQ(check, "1,5");  // the locale really writes decimal commas
  ASSERT_EQ(result, RINEX_RESULT_COMPLETED);
  const std::string inDe = Out("TEST0390.24O");
  // Everything but the run date is the same.
  EXPECT_EQ(inDe.substr(0, 81), inC.substr(0, 81));
  // The first header line ends at offset 81 with its newline. The second, which carries the run
  // date, ends before offset 200 and is left out of the comparison.
  EXPECT_EQ(inDe.substr(200), inC.substr(200));
  EXPECT_EQ(Out("TEST0390.24N").substr(200), navC.substr(200));
}

TEST_F(RinexConvertTest, EndTimeStopsTheRunWithCompleteFiles) {
  RinexOptions o = Options(scenario.Log());
  o.endSet = true;
  // Times are given as the week plus the seconds of the week in millionths: 345750 s becomes a
  // fraction of .345750. The end is inclusive, so the epochs at 0, 30, 60, 90, 120 and 150 s
  // remain, six in all.
  o.end = kWeek + (kT0 + 5 * kStep) * 1e-6;
  o.rinex211 = false;
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  const std::string text = Out("TEST0390.24O");
  ObsFile obs(text);
  EXPECT_EQ(obs.epochs.size(), 6u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(obs.header["TIME OF LAST OBS"], "  2024     2     8     0     2   30.0000000     GPS         ");
  EXPECT_EQ(obs.header["RINEX VERSION / TYPE"].substr(0, 9), "     2.10");
  EXPECT_EQ(Out("TEST0390.24N").back(), '\n');
}

TEST_F(RinexConvertTest, UserIntervalStartAndPosition) {
  RinexOptions o = Options(scenario.Log());
  o.intervalSet = true;
  o.interval = 60;
  o.startSet = true;
  o.start = kWeek + (kT0 + 30) * 1e-6;
  o.positionSet = true;
  // Angles are packed as degrees, minutes and seconds in one number: -3015.5 is 0 degrees 30
  // minutes 15.5 seconds south. With zero degrees, the sign exists only on the number as a whole.
  o.latitude = -3015.5;  // -0 degrees 30 minutes
  o.longitude = 1182325.96368;
  o.height = -14.971;
  o.leapSecondsSet = true;
  o.leapSeconds = 18;
  o.defaultAntenna = false;
  o.antennaType = "MY ANTENNA TYPE WITH A LONG NAME";
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  ObsFile obs(Out("TEST0390.24O"));
  // From 00:00:30 every minute (no alignment beyond 30 s).
  EXPECT_EQ(obs.epochs.size(), 10u);
  EXPECT_EQ(obs.epochLines.empty() ? "" : obs.epochLines[0].substr(0, 26), " 24  2  8  0  0 30.0000000");
  EXPECT_EQ(obs.header["INTERVAL"].substr(0, 10), "    60.000");
  // The antenna type field is 20 columns wide, so the longer name is cut there and does not run
  // into the next columns.
  EXPECT_EQ(obs.header["ANT # / TYPE"].substr(20, 20), "MY ANTENNA TYPE WITH");
  double x = DdmmssToRadians(-3015.5), y = DdmmssToRadians(1182325.96368), z = -14.971;
  RinexGeodeticToEcef(x, y, z);
  // Checks the expected value itself: a southern latitude must give a negative z, even though its
  // degrees are zero.
  EXPECT_LT(z, 0);
  char position[64];
  std::snprintf(position, sizeof position, "%14.4f%14.4f%14.4f", x, y, z);
  EXPECT_EQ(obs.header["APPROX POSITION XYZ"].substr(0, 42), position);
  EXPECT_NE(Out("TEST0390.24N").find("    18                                                      LEAP SECONDS        \n"),
            std::string::npos);
}

TEST_F(RinexConvertTest, LogsWithoutMeasurementsFailWithAReason) {
  // The reason names the log: the user may have picked another than the one meant.
  for (const std::string& log : {std::string(), std::string(5000, '\x55'), GpsEphemFrame(kWeek, 1000, scenario.gps[0])}) {
    RinexOptions o = Options(log);
    RinexRunReport report;
    EXPECT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_FAILED);
    EXPECT_EQ(report.failure, "No GPS measurements were found in " + (tempDir.Path() / "TEST.LOG").string() + ".");
  }
  RinexOptions late = Options(scenario.Log(3));
  late.startSet = true;
  // One whole week later than the log's week, so no epoch can qualify although the log has good
  // measurements.
  late.start = kWeek + 1;
  RinexRunReport report;
  EXPECT_EQ(ConvertToRinex(late, &report), RINEX_RESULT_FAILED);
  EXPECT_EQ(report.failure, "No measurements were found between the chosen start and end times.");
  // Covers the runs above too, since they share this directory: a failed conversion leaves no
  // files.
  EXPECT_TRUE(std::filesystem::is_empty(tempDir.Path() / "out"));
}

TEST_F(RinexConvertTest, BracketedLogWhoseFirstMeasurementComesLate) {
  // 20 KB of other frames before the first measurement: still a bracketed log.
  std::string log;
  while (log.size() < 20000) log += Pvt1bFrame(kWeek, 1000, false, 0, 0, 0);
  RinexOptions o = Options(log + scenario.Log(2));
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  EXPECT_EQ(ObsFile(Out("TEST0390.24O")).epochs.size(), 2u);
}

TEST_F(RinexConvertTest, OutputThatCannotBeWrittenIsReported) {
  RinexOptions o = Options(scenario.Log(2));
  // This directory is never created, so opening the first output file fails.
  o.outputStemDirectory = (tempDir.Path() / "missing" / "dir").string() + "/";
  RinexRunReport report;
  EXPECT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_FAILED);
  // Only the beginning is compared, because the text in the parentheses depends on the system.
  EXPECT_EQ(report.failure.rfind("Unable to open Observation file: " + o.outputStemDirectory + "TEST0390.24O (", 0), 0u)
      << report.failure;
}

TEST_F(RinexConvertTest, StaleRangesAreNotRepeated) {
  std::string log;
  const Kepler& k = scenario.gps[0];
  for (int i = 0; i < 3; ++i) {
    const double t = kT0 + i * kStep;
    const double r = scenario.Range(k, t);
    std::vector<Signal> signals = {{0, 0, r, 0, 45, 0, true}};
    // The satellite itself stays in the later epochs, so its P1 there must be blank and not the
    // value remembered from the first one.
    if (i == 0) signals.push_back({0, 1, r + 0.3, 0, 45, 0, true});  // P1 only in the first epoch
    log += Meas1bFrame(kWeek, static_cast<std::uint32_t>(t * 1000), {{k.prn, signals}});
  }
  RinexOptions o = Options(log);
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  ObsFile obs(Out("TEST0390.24O"));
  ASSERT_EQ(obs.epochs.size(), 3u);
  char sat[4];
  std::snprintf(sat, sizeof sat, "G%02d", k.prn);
  EXPECT_EQ(obs.epochs[0].values.count(std::string(sat) + " P1"), 1u);
  EXPECT_EQ(obs.epochs[1].values.count(std::string(sat) + " P1"), 0u);
  EXPECT_EQ(obs.epochs[2].values.count(std::string(sat) + " P1"), 0u);
}

TEST_F(RinexConvertTest, RtklibPositionsFromOurFiles) {
  if (!HaveRtklibTool("rnx2rtkp")) GTEST_SKIP() << "rnx2rtkp (Debian package rtklib) is not installed";
  RinexOptions o = Options(scenario.Log());
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  // Restricted to GPS, because the scenario's GLONASS ranges are not computed from the orbits and
  // would spoil the solution.
  const auto conf = tempDir.WriteFile("single.conf",
                                      "pos1-posmode =single\npos1-elmask =5\npos1-ionoopt =off\npos1-tropopt =off\n"
                                      "pos1-navsys =1\nout-solformat =xyz\n");
  const auto out = tempDir.File("solution.pos");
  const std::string command =
      Rnx2rtkpCommand(conf, out, tempDir.Path() / "out" / "TEST0390.24O", tempDir.Path() / "out" / "TEST0390.24N");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int solutions = 0;
  double maxError = 0;
  for (const std::string& line : SolutionLines(out)) {
    std::istringstream fields(line);
    std::string date, time;
    double x = 0, y = 0, z = 0;
    fields >> date >> time >> x >> y >> z;
    const double error = std::sqrt(std::pow(x - scenario.receiver.x, 2) + std::pow(y - scenario.receiver.y, 2) +
                                   std::pow(z - scenario.receiver.z, 2));
    // The distance in metres between RTKLIB's position and the receiver the ranges were made for.
    EXPECT_LT(error, 3.0) << line;
    maxError = std::max(maxError, error);
    ++solutions;
  }
  // Each epoch must yield a position; without this count, missing solutions would pass the loop
  // above unnoticed.
  EXPECT_EQ(solutions, kEpochs);
  RecordProperty("max_position_error_m", std::to_string(maxError));
}

TEST_F(RinexConvertTest, RtklibConverterReadsOurFiles) {
  if (!HaveRtklibTool("convbin")) GTEST_SKIP() << "convbin (Debian package rtklib) is not installed";
  RinexOptions o = Options(scenario.Log());
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  const auto obsOut = tempDir.File("copy.obs");
  const std::string command = "convbin -r rinex '" + (tempDir.Path() / "out" / "TEST0390.24O").string() + "' -o '" +
                              obsOut.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string copy = TempDir::ReadFile(obsOut);
  int epochs = 0;
  std::istringstream in(copy);
  std::string line;
  while (std::getline(in, line)) {
    // RINEX 3 epoch lines begin with ">". The hour can be part of the prefix because the 20 epochs
    // end at 00:09:30.
    if (line.rfind("> 2024 02 08 00 ", 0) == 0) ++epochs;
  }
  EXPECT_EQ(epochs, kEpochs) << copy.substr(0, 2000);
  // Every observable was understood: C/A code and phase, P on both frequencies, L2 phase.
  EXPECT_NE(copy.find("G    5 C1C L1C C1W C2W L2W"), std::string::npos) << copy.substr(0, 2000);
}

namespace {

// The loss-of-lock digit of a phase field ('-' when the field is blank or the satellite absent).
char Lli(const ObsRecord& record, const std::string& key) {
  const auto field = record.fields.find(key);
  // A blank phase and an absent satellite give the same answer, so the table below needs a single
  // mark for "no phase written".
  if (field == record.fields.end() || field->second.substr(0, 14).find_first_not_of(' ') == std::string::npos) return '-';
  return field->second[14];
}

std::string Sat(int prn) {
  char text[4];
  std::snprintf(text, sizeof text, "G%02d", prn);
  return text;
}

}  // namespace

TEST_F(RinexConvertTest, EverySlipAndEveryPhaseAfterAGapIsFlagged) {
  const Kepler& a = scenario.gps[0];
  const Kepler& b = scenario.gps[1];
  struct Epoch {
    double offset;  // s after kT0
    // Running counters as the receiver reports them, not events: a slip is a change from the value
    // before, and a repeated value means none.
    int slipL1 = 0, slipL2 = 0;
    bool phaseL1 = true;
    bool withB = true;
    const char* lli;  // expected loss-of-lock digits of A L1, A L2, B L1 ('-': no phase written)
  };
  // The epochs are 30 s apart except where a gap is intended. Each row depends on those before it,
  // so inserting or moving one can change the digits expected later.
  const Epoch epochs[] = {
      {0, 0, 0, true, true, "000"},
      {30, 0, 0, true, true, "000"},
      {60, 1, 0, true, true, "100"},  // slipped since the epoch before
      {90, 1, 0, false, false, "-0-"},  // A's L1 phase is missing, B is not measured at all
      {120, 2, 0, true, true, "101"},  // A slipped across its L1 gap; B's first phase after its gap
      {150, 2, 0, false, true, "-00"},
      {180, 2, 0, true, true, "100"},  // the counter is unchanged, but the phase comes after a gap
      {210 - 0.008, 2, 1, true, true, "010"},  // 8 ms early: a slip is a slip
      {240, 2, 1, true, true, "000"},  // 30.008 s after the early one: no gap
      {270, 2, 1, true, true, "000"},
      {330, 2, 1, true, true, "111"},  // an epoch is missing from the log: every phase after it
  };
  std::string log;
  for (const Kepler& k : scenario.gps) log += GpsEphemFrame(kWeek, static_cast<std::uint32_t>((kT0 - 60) * 1000), k);
  for (const Epoch& e : epochs) {
    const double t = kT0 + e.offset;
    const double ra = scenario.Range(a, t), rb = scenario.Range(b, t);
    // Without a phase the L1 range is still sent, so A remains in the epoch and only its L1 field
    // is blank.
    std::vector<SatSignals> sats = {
        {a.prn, {{0, 0, ra, e.phaseL1 ? 0.25 : kNoPhase, 45, e.slipL1, true}, {1, 1, ra + 1.2, -1.5, 38, e.slipL2, true}}}};
    if (e.withB) sats.push_back({b.prn, {{0, 0, rb, 0.25, 45, 0, true}, {1, 1, rb + 1.2, -1.5, 38, 0, true}}});
    // Rounded, not truncated: the epoch 8 ms early has no exact binary value and could otherwise
    // lose a millisecond.
    log += Meas1bFrame(kWeek, static_cast<std::uint32_t>(std::llround(t * 1000)), sats);
  }
  RinexOptions o = Options(log);
  RinexRunReport report;
  ASSERT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_COMPLETED) << report.failure;
  ObsFile obs(Out("TEST0390.24O"));
  // Has to stop the test on a mismatch, since the loop below indexes both lists together.
  ASSERT_EQ(obs.epochs.size(), std::size(epochs));
  for (std::size_t i = 0; i < std::size(epochs); ++i) {
    const ObsRecord& r = obs.epochs[i];
    const std::string got = {Lli(r, Sat(a.prn) + " L1"), Lli(r, Sat(a.prn) + " L2"), Lli(r, Sat(b.prn) + " L1")};
    EXPECT_EQ(got, epochs[i].lli) << "epoch " << i << " at +" << epochs[i].offset << " s";
  }
}

TEST_F(RinexConvertTest, FramesAfterADamagedFrameAreKept) {
  // A measurement frame whose length field claims 2000 bytes: the frames inside that span are good.
  std::string damaged = scenario.EpochFrame(kT0 + 3 * kStep);
  // The length follows the eight characters of "[MEAS1B]", low byte first: 2000 is 0x07D0, so 0xD0
  // goes here and 0x07 into the next byte.
  damaged[8] = static_cast<char>(2000 & 0xFF);
  damaged[9] = static_cast<char>(2000 >> 8);
  std::string log = scenario.Log(3) + damaged;
  for (int i = 4; i < 11; ++i) log += scenario.EpochFrame(kT0 + i * kStep);
  RinexOptions o = Options(log);
  RinexRunReport report;
  ASSERT_EQ(ConvertToRinex(o, &report), RINEX_RESULT_COMPLETED) << report.failure;
  ObsFile obs(Out("TEST0390.24O"));
  // Epochs 0 to 2 come from the scenario and 4 to 10 from the loop: 3 + 7 = 10, with only the
  // damaged one missing.
  EXPECT_EQ(obs.epochs.size(), 10u);
  // It, and the scenario's garbage that starts like a measurement frame.
  EXPECT_EQ(report.skippedFrames, 2);
  // The garbage counts from its "[MEAS1B]" on, without the word before it. The damaged frame
  // counts with its real size, not the 2000 bytes it claims.
  EXPECT_EQ(report.skippedBytes, static_cast<std::int64_t>(damaged.size() + std::strlen("[MEAS1B] between frames\r\n")));
}

TEST_F(RinexConvertTest, HeaderAndFileNameAgreeWithTheEpochsWritten) {
  // The first epoch, late on 7 February, holds only a satellite without an ephemeris; with the
  // ephemeris-only option the first epoch written is the next, on 8 February.
  std::string log;
  for (const Kepler& k : scenario.gps) {
    if (k.prn != scenario.gps[0].prn) log += GpsEphemFrame(kWeek, static_cast<std::uint32_t>((kT0 - 60) * 1000), k);
  }
  const Kepler& lonely = scenario.gps[0];
  log += Meas1bFrame(kWeek, static_cast<std::uint32_t>((kT0 - 30) * 1000),
                     {{lonely.prn, {{0, 0, scenario.Range(lonely, kT0 - 30), 0, 45, 0, true}}}});
  for (int i = 0; i < 3; ++i) log += scenario.EpochFrame(kT0 + i * kStep);
  RinexOptions o = Options(log);
  o.ephemerisOnly = true;
  ASSERT_EQ(ConvertToRinex(o), RINEX_RESULT_COMPLETED);
  // 7 February is day 38, the name that would result if the dropped epoch still decided it.
  EXPECT_FALSE(Exists("TEST0380.24O"));
  ObsFile obs(Out("TEST0390.24O"));
  ASSERT_EQ(obs.epochs.size(), 3u);
  EXPECT_EQ(obs.header["TIME OF FIRST OBS"], "  2024     2     8     0     0    0.0000000     GPS         ");
  EXPECT_EQ(obs.header["TIME OF LAST OBS"], "  2024     2     8     0     1    0.0000000     GPS         ");
  EXPECT_TRUE(Exists("TEST0390.24N"));

  // A stray "[" right before the first measurement frame.
  std::string stray = scenario.Log(3);
  // Searching from "between frames" passes over the "[MEAS1B]" inside the garbage line and finds
  // the first real frame.
  const std::size_t first = stray.find("[MEAS1B]", stray.find("between frames"));
  stray.insert(first, "[X");
  RinexOptions s = Options(stray);
  ASSERT_EQ(ConvertToRinex(s), RINEX_RESULT_COMPLETED);
  ObsFile strayObs(Out("TEST0390.24O"));
  ASSERT_EQ(strayObs.epochs.size(), 3u);
  EXPECT_EQ(strayObs.header["TIME OF FIRST OBS"], "  2024     2     8     0     0    0.0000000     GPS         ");
}

TEST_F(RinexConvertTest, AFullDiskLeavesNoFileBehind) {
  RinexOptions o = Options(scenario.Log());
  RinexRunReport report;
  RinexResult result;
  {
    // Options has already written the log, so the limit hits only the conversion. The block ends
    // the object's life before the checks run.
    CFileSizeLimit disk(4096);
    ASSERT_TRUE(disk.IsSet());
    result = ConvertToRinex(o, &report);
  }
  EXPECT_EQ(result, RINEX_RESULT_FAILED);
  // The file named is the one the user asked for, not the temporary one that is gone.
  EXPECT_EQ(report.failure.rfind("Unable to write the file " + o.outputStemDirectory + "TEST0390.24O (File too large).", 0),
            0u)
      << report.failure;
  // Neither a cut-off observation file nor a temporary one may remain after the failure.
  EXPECT_TRUE(std::filesystem::is_empty(tempDir.Path() / "out"));
}
