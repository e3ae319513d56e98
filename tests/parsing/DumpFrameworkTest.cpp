// The parts every table shares: the time filter, the PRN filter, the option texts, the output
// names and the registry's look-up.

#include <gtest/gtest.h>

#include "parsing/DumpMessagePVT1B.h"
#include "parsing/DumpTexts.h"
#include "parsing/DumperRegistry.h"
#include "platform/Text.h"

namespace {

// Pins down filtering and naming rules, mostly through lists of cases that pair an input with its
// exact expected result. The loops open a SCOPED_TRACE, so a failure names its case. Every test
// builds its own filters or registry, and no state passes from one test to the next. In a
// FilterCase the times go in order through one filter, and passed and deltas run in parallel.
struct FilterCase {
  const char* what;
  double start, end, interval;
  std::vector<double> times;
  std::vector<double> passed;  // the times that pass
  std::vector<double> deltas;  // m_dDeltaTime after each passed time
};

// Exposes the spacing the filter keeps.
class FilterProbe : public DumpMessagePVT1B {
 public:
  double Delta() const { return m_dDeltaTime; }
};

}  // namespace

// A refused time does not count for the spacing: 99.999 is refused, so 100 is the first epoch and
// has a spacing of 0. Later spacings run from the last passed time, so 9 and 19 give 10. When the
// time falls from 604799 to 1, the epoch passes with a spacing of 1, not a negative one.
TEST(DumpTimeFilterTest, WindowIntervalAndWeekRollover) {
  const FilterCase cases[] = {
      {"both bounds belong to the window", 100, 200, 0, {99.999, 100, 150, 200, 200.001}, {100, 150, 200}, {0, 50, 50}},
      {"interval of 10 s", 0, 999999, 10, {3, 8, 9, 19, 20}, {9, 19}, {0, 10}},
      {"a new week passes whatever the interval", 0, 999999, 10, {604799, 1}, {604799, 1}, {0, 1}},
      {"no interval writes every epoch", 0, 999999, 0, {1, 2, 2.5}, {1, 2, 2.5}, {0, 1, 0.5}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    FilterProbe filter;
    filter.Reset();
    filter.SetStartTime(c.start);
    filter.SetEndTime(c.end);
    filter.SetInterval(c.interval);
    std::vector<double> passed, deltas;
    for (double t : c.times) {
      if (filter.PassesTimeFilter(t)) {
        passed.push_back(t);
        deltas.push_back(filter.Delta());
      }
    }
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(deltas, c.deltas);
  }
}

TEST(PrnFilterTest, SortedWithDuplicatesAndFormatted) {
  PrnFilter filter;
  EXPECT_FALSE(filter.IsPrnFilterActive());
  EXPECT_TRUE(filter.PassesPrnFilter(17));
  for (int prn : {5, 3, 5}) filter.AddPrnToFilter(prn);
  EXPECT_TRUE(filter.IsPrnFilterActive());
  EXPECT_EQ(filter.FormatPrnFilter(), "3, 5, 5");
  EXPECT_TRUE(filter.PassesPrnFilter(3));
  EXPECT_FALSE(filter.PassesPrnFilter(4));
}

TEST(DumpTextsTest, PrnListsAreParsedOrRefused) {
  struct Case {
    const char* text;
    bool accepted;
    const char* formatted;
  };
  // Blanks, commas and colons separate numbers, while a semicolon ends the reading, so "3;5" is
  // accepted with 3 alone. A zero or a letter refuses the whole list: "7,x" does not keep its 7.
  const Case cases[] = {
      {"3, 5,12", true, "3, 5, 12"},  {"3;5", true, "3"},       {"0", false, ""},        {"7,x", false, ""},
      {" ::12 :4", true, "4, 12"},    {"+9", true, "9"},       {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrnFilter filter;
    // This leftover entry shows that parsing replaces the filter's content: 99 must be gone after
    // a refused list as well as an accepted one.
    filter.AddPrnToFilter(99);
    EXPECT_EQ(ParsePrnList(c.text, filter), c.accepted);
    EXPECT_EQ(filter.FormatPrnFilter(), c.formatted);
  }
}

TEST(DumpTextsTest, DmsAndLeadingNumbers) {
  // The digits are packed as degrees, two of minutes, then seconds: 37 + 15/60 + 20.5/3600 =
  // 37.255694. A minus sign covers the whole angle.
  EXPECT_NEAR(ParseDms("371520.5"), 37.255694, 5e-7);
  EXPECT_NEAR(ParseDms("-1223015.5"), -122.504306, 5e-7);
  EXPECT_EQ(ParseDms(""), 0.0);
  EXPECT_EQ(ReadLeadingDouble("  12.5abc"), 12.5);
  EXPECT_EQ(ReadLeadingDouble("-5"), -5.0);
  EXPECT_EQ(ReadLeadingDouble("x1"), 0.0);
  EXPECT_EQ(ReadLeadingLong(" -7q"), -7);
}

TEST(DumpTextsTest, OutputNames) {
  struct Case {
    const char* what;
    std::string input, tag, subtype, start, end;
    int part;
    bool glonass;
    std::string name;
  };
  // The underscore before the sub-format stays when that is empty, hence the double one in
  // EPHEM1B__GLN. Times come in as text and go out with four decimals; part 0 gets no suffix.
  // Dropping dots and slashes from the mnemonic keeps it from adding folders to the path.
  const Case cases[] = {
      {"sub-format and start time", "/logs/day1.dat", "[CHNLSTATUS1B]", "AZEL", "3600", "", 0, false,
       "/logs/day1_CHNLSTATUS1B_AZEL_TS3600.0000.txt"},
      {"third part", "/logs/day1.dat", "[CHNLSTATUS1B]", "AZEL", "3600", "", 2, false,
       "/logs/day1_CHNLSTATUS1B_AZEL_TS3600.0000(2).txt"},
      {"no sub-format", "/logs/day1.dat", "[PVT1B]", "", "", "", 0, false, "/logs/day1_PVT1B_.txt"},
      {"GLONASS table", "/logs/day1.dat", "[EPHEM1B]", "", "", "", 0, true, "/logs/day1_EPHEM1B__GLN.txt"},
      {"end time; start of 0 and -5 add nothing", "/l/a.dat", "[PVT1B]", "", "-5", "7200.5", 0, false,
       "/l/a_PVT1B__TE7200.5000.txt"},
      {"a dot in a folder name stays", "/home/u/.local/logs/day1", "[PVT1B]", "", "", "", 0, false,
       "/home/u/.local/logs/day1_PVT1B_.txt"},
      {"only the last extension goes", "/l/day.1.dat", "[PVT1B]", "", "0", "", 0, false, "/l/day.1_PVT1B_.txt"},
      {"a mnemonic keeps letters, digits and _", "/l/a.dat", "[../x/Y_1]", "", "", "", 0, false, "/l/a_xY_1_.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MakeOutputName(c.input, c.tag, c.subtype, c.start, c.end, c.part, c.glonass), c.name);
  }
}

// A log named in three-byte characters up to a file name's 255 bytes: each table name still fits,
// still is UTF-8 and keeps its whole tail, and two logs whose names differ only at their end keep
// their tables apart. A name that fits is left whole.
TEST(DumpTextsTest, LongLogTitlesAreCutBetweenCharactersSoEveryTableNameFits) {
  std::string title;
  for (int i = 0; i < 83; ++i) title += "\xE6\x97\xA5";  // with ".dat", a name of 253 bytes
  // The length is the same and just the last character differs, so the difference lies in what
  // gets cut off.
  const std::string otherTitle = title.substr(0, title.size() - 3) + "\xE6\x9C\x88";
  const auto table = [](const std::string& log) {
    const std::string name = MakeOutputName("/logs/" + log + ".dat", "[CHNLSTATUS1B]", "AZEL", "3600", "", 2, true);
    return name.substr(std::string("/logs/").size());
  };
  // This tail takes 41 bytes, which leaves 214 for the title and its cut mark, so the 249-byte
  // title must be shortened.
  const std::string tail = "_CHNLSTATUS1B_AZEL_TS3600.0000_GLN(2).txt";
  const std::string name = table(title);
  EXPECT_LE(name.size(), 255u);
  // Stopping at a three-byte boundary wastes two bytes at most, so the name has 253 to 255 bytes.
  EXPECT_GT(name.size(), 252u) << "the title keeps what fits";
  EXPECT_TRUE(IsValidUtf8(name));
  EXPECT_TRUE(name.ends_with(tail)) << name;
  // The title has no '~' byte of its own, so the first one marks where the kept text ends.
  const std::string kept = name.substr(0, name.find('~'));
  EXPECT_TRUE(title.starts_with(kept));
  EXPECT_EQ(kept.size() % 3, 0u) << "cut inside a character";
  EXPECT_NE(table(otherTitle), name);

  // 244 letters and the 11-byte tail make exactly 255 bytes, so a name right at the limit is not
  // cut.
  const std::string fits(255 - std::string("_PVT1B_.txt").size(), 'a');
  EXPECT_EQ(MakeOutputName("/l/" + fits + ".dat", "[PVT1B]", "", "", "", 0, false), "/l/" + fits + "_PVT1B_.txt");
}

TEST(DumpTextsTest, MnemonicsAreBracketed) {
  EXPECT_EQ(BracketMnemonic("VERSION"), "[VERSION]");
  EXPECT_EQ(BracketMnemonic("[PVT1B"), "[PVT1B]");
  EXPECT_EQ(BracketMnemonic("PVT1B]"), "[PVT1B]");
  EXPECT_EQ(BracketMnemonic("[X]"), "[X]");
}

TEST(DumperRegistryTest, RowsAndLookUp) {
  DumperRegistry registry;
  EXPECT_EQ(registry.Row(0).tag, "[PVT1B]");
  EXPECT_EQ(registry.Row(2).subtype, "AZEL");
  EXPECT_EQ(registry.Row(15).tag, "[NAVCONFIG1B]");
  EXPECT_EQ(registry.Row(DumperRegistry::ASCII_ROW).tag, "ASCII message (type mnemonic in the box below)");
  EXPECT_EQ(registry.Row(DumperRegistry::ASCII_ROW).handler, nullptr);
  EXPECT_EQ(registry.FindDumper("[CHNLSTATUS1B]", "TRK"), registry.Row(3).handler.get());
  // An empty sub-format takes the first row of the tag.
  EXPECT_EQ(registry.FindDumper("[CHNLSTATUS1B]", ""), registry.Row(1).handler.get());
  // These two tags find nothing, in either letter case, while [VERSION] below gets an ASCII dumper
  // although ASCII_ROW itself holds no handler.
  EXPECT_EQ(registry.FindDumper("[RTKSTATUS2B]", ""), nullptr);
  EXPECT_EQ(registry.FindDumper("[RTKSTATUS2b]", ""), nullptr);
  DumpMessageHandler* ascii = registry.FindDumper("[VERSION]", "");
  ASSERT_NE(ascii, nullptr);
  EXPECT_NE(dynamic_cast<DumpMessageASCII*>(ascii), nullptr);
  // Every row before ASCII_ROW must hold a handler, as the loop dereferences it. The two row
  // numbers are fixed, so a row inserted before them means changing them here.
  for (int row = 0; row < DumperRegistry::ASCII_ROW; ++row) {
    const bool glonass = row == 6 || row == 9;
    EXPECT_EQ(registry.Row(row).handler->HasGlonass(), glonass) << row;
  }
}
