// Row texts of the tables other than [PVT1B]: fields in, row text out, per dumper.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "parsing/DumpMessageALM1B.h"
#include "parsing/DumpMessageASCII.h"
#include "parsing/DumpMessageCHNLSTATUS1B.h"
#include "parsing/DumpMessageCHNLSTATUS1BPrn.h"
#include "parsing/DumpMessageCorvanta.h"
#include "parsing/DumpMessageECHODGPSB.h"
#include "parsing/DumpMessageEPHEM1B.h"
#include "parsing/DumpMessageMEAS1B.h"
#include "parsing/DumpMessageNAVCONFIG1B.h"
#include "parsing/DumpMessageNavStatus.h"
#include "parsing/DumpMessageRtk.h"
#include "tests/parsing/DumpTestSupport.h"

using namespace logframes;

namespace {

// The arguments go to the dumper's constructor, which for some dumpers takes a PRN filter. One
// header line is cut off, so a table with a filter line above its titles keeps the title line in
// the result.
template <class Dumper, class... Args>
std::string RowsOf(const Bytes& log, Args&&... args) {
  Dumper dumper(std::forward<Args>(args)...);
  dumper.Reset();
  return Rows(RunDumper(dumper, log).main);
}

struct RowCase {
  const char* what;
  Bytes log;
  std::string rows;
};

}  // namespace

TEST(DumpCorvantaTest, SatelliteListRows) {
  // The third number is padded to seven places and the fourth to four, while the last cell is bare
  // upper-case hex. -123.456 therefore shows as -123.46 and 255 as FF. The three rows come from
  // one message and share its time and delta of 0.0000.
  const RowCase cases[] = {
      {"three satellites, three lines", CvSatListFrame(2200, 1000, {CvSat{}, CvSat{2, 12.25, 100, 0}, CvSat{300, -123.456, 0, 255}}),
       "2200\t1.0000\t0.0000\t1\t1\t -98.50\t   7\t1A\n2200\t1.0000\t0.0000\t1\t2\t  12.25\t 100\t0\n"
       "2200\t1.0000\t0.0000\t1\t300\t-123.46\t   0\tFF\n"},
      {"no satellites, no line", CvSatListFrame(2200, 1000, {}), ""},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsOf<DumpMessageCVSATLIST1B>(c.log), c.rows);
  }
}

TEST(DumpCorvantaTest, StatusRows) {
  // 0x12345678 shifted right by 22 bits is 72. With 0x00012345 the top 10 bits are 0, so the cell
  // falls back to the data, 74565. Version 0 never splits the word and prints 305419896. The last
  // column is 0 except in version 1.
  const RowCase cases[] = {
      {"version 2: the channel is the top 10 bits", CvStatusFrame(2200, 1000, 2, 0x12345678),
       "2200\t1.0000\t0.0000\t72\t3\t1\t42.50\t0.50\t97.25\t1.50\t4\t-12.75\t0\n"},
      {"version 2 with channel 0 shows the channel data", CvStatusFrame(2200, 1000, 2, 0x00012345),
       "2200\t1.0000\t0.0000\t74565\t3\t1\t42.50\t0.50\t97.25\t1.50\t4\t-12.75\t0\n"},
      {"version 1 carries the channel step", CvStatusFrame(2200, 1000, 1, 5, 8.0),
       "2200\t1.0000\t0.0000\t5\t3\t1\t2.00\t0.50\t97.25\t1.50\t4\t-12.75\t9\n"},
      {"version 0 shows the whole word", CvStatusFrame(2200, 1000, 0, 0x12345678),
       "2200\t1.0000\t0.0000\t305419896\t3\t1\t42.50\t0.50\t97.25\t1.50\t4\t-12.75\t0\n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsOf<DumpMessageCVSTATUS1B>(c.log), c.rows);
  }
}

TEST(DumpChnlStatusTest, RowsOfBothLayouts) {
  ChnlStatus full;
  full.sats = {ChnlSat{7, 0, 250, 35, 4, {ChnlChannel{1, 0x85}}}};
  ChnlStatus blocks;
  blocks.sats = {ChnlSat{7, 0, 250, 35, 4, {ChnlChannel{1}, ChnlChannel{2}}}, ChnlSat{8, 0, 10, 5, 0, {}},
                 ChnlSat{9, 0, 20, 6, 0, {ChnlChannel{3}}}};
  const RowCase cases[] = {
      {"full layout", ChnlStatusFullFrame(2200, 1000, full),
       "2200\t1.0000\t0.0000\t1\t1\t0000000001\t50\t6\t1545\t1\t7\t0\t250\t35\t4\t1\t1\t1\t5\t5\t2\t45.25\t-0.10\t3\t33\t2\t1"
       "\t0\t0\t0\t0\n"},
      {"compact layout", ChnlStatusCompactFrame(2200, 1000, {ChnlCompactSat{7, 120, 45, {ChnlChannel{}}}}),
       "2200\t1.0000\t0.0000\t1\t1\t0000000000\t25\t2\t77\t1\t7\t0\t120\t45\t0\t1\t1\t0\t0\t5\t2\t45.25\t-0.10\t3\t0\t1\t2"
       "\t2\t2\t1\t6\n"},
  };
  // An empty filter lets each satellite through; it does not mean that none is wanted.
  PrnFilter noFilter;
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsOf<DumpMessageCHNLSTATUS1B>(c.log, noFilter), c.rows);
  }
  // Satellites of 2, 0 and 1 channels give three rows.
  EXPECT_EQ(Lines(RowsOf<DumpMessageCHNLSTATUS1B>(ChnlStatusFullFrame(2200, 1000, blocks), noFilter)).size(), 3u);
}

TEST(DumpChnlStatusTest, PrnFilterKeepsThePrnOfEverySystem) {
  ChnlStatus m;
  // PRN 5 occurs in systems 0 and 3. The filter compares the number alone, so asking for 5 keeps
  // two rows.
  m.sats = {ChnlSat{5, 0, 1, 1, 0, {ChnlChannel{}}}, ChnlSat{5, 3, 1, 1, 0, {ChnlChannel{}}}, ChnlSat{6, 0, 1, 1, 0, {ChnlChannel{}}}};
  struct Case {
    std::vector<int> prns;
    const char* firstLine;
    std::size_t rows;
  };
  // The PRNs named in the filter line are the ones kept. They are listed in ascending order
  // whatever the order of adding, so 12 and 3 print as "3, 12". With no match the header is still
  // written, followed by no rows.
  const Case cases[] = {{{}, "%CHNLSTATUS1B:Week", 3}, {{5}, "The following PRNs are filtered: 5", 2}, {{12, 3}, "The following PRNs are filtered: 3, 12", 0}};
  for (const Case& c : cases) {
    PrnFilter filter;
    for (int prn : c.prns) filter.AddPrnToFilter(prn);
    DumpMessageCHNLSTATUS1B dumper(filter);
    dumper.Reset();
    const std::vector<std::string> lines = Lines(RunDumper(dumper, ChnlStatusFullFrame(2200, 1000, m)).main);
    EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << lines[0];
    // A filter puts its own line above the title line, which makes two header lines instead of
    // one; GetLineCount leaves both out.
    EXPECT_EQ(lines.size(), c.rows + (c.prns.empty() ? 1u : 2u));
    EXPECT_EQ(dumper.GetLineCount(), static_cast<int>(c.rows));
  }
}

namespace {

// The cell under a title of a wide table, on its row-th row.
std::string CellUnder(const std::string& table, const std::string& title, std::size_t row) {
  const std::vector<std::string> lines = Lines(table);
  const std::vector<std::string> titles = Cells(lines.at(0));
  const auto at = std::find(titles.begin(), titles.end(), title);
  // This text matches no expected cell, so a missing column fails even in the cases that expect an
  // empty cell.
  if (at == titles.end()) return "no such title";
  // Row 0 is the line after the titles. A row or cell that is not there makes at() throw instead
  // of reading past the end.
  return Cells(lines.at(1 + row)).at(static_cast<std::size_t>(at - titles.begin()));
}

// Unlike RowsOf this keeps the header, because CellUnder finds its column by the title line.
template <class Dumper>
std::string WideTable(const Bytes& log) {
  Dumper dumper;
  dumper.Reset();
  return RunDumper(dumper, log).main;
}

}  // namespace

TEST(DumpChnlStatusPrnTest, CellsKeepTheLastValuesSeen) {
  ChnlStatus first, second, none;
  first.cvState = 6;
  // A satellite starts with its PRN, system, azimuth and elevation. In a channel the second value
  // is the signal code, the third the tracking state and the fifth the signal strength in
  // quarters: 170 / 4 prints as 42.50.
  first.sats = {ChnlSat{7, 0, 250, 35, 0, {ChnlChannel{1, 0, 5, 2, 170}}},
                ChnlSat{4, 3, 0, 20, 0, {ChnlChannel{2, 27, 9, 2, 100}}},
                ChnlSat{8, 3, 0, 20, 0, {ChnlChannel{8, 26, 9, 2, 100}}},
                ChnlSat{2, 0, 100, 10, 0, {ChnlChannel{3, 9, 0, 2, 80}, ChnlChannel{4, 24, 3, 2, 80}}},
                ChnlSat{3, 1, 100, 10, 0, {ChnlChannel{5, 0, 3, 2, 80}}},
                ChnlSat{125, 2, 33, 44, 0, {ChnlChannel{6, 1, 4, 2, 60}, ChnlChannel{7, 5, 8, 2, 64}}}};
  second.cvState = 0;
  // Code 11 counts as L1, since 40 / 4 = 10.00 appears under P9L1. The elevation and the state are
  // 0 and so print as empty cells.
  second.sats = {ChnlSat{9, 0, 90, 0, 0, {ChnlChannel{1, 11, 0, 2, 40}}}};
  // The third message carries no satellites but still gives a row. That row is what shows that
  // values are carried over, as in P7LxA on row 2.
  const Bytes log = Log({ChnlStatusFullFrame(2200, 1000, first), ChnlStatusFullFrame(2200, 2000, second),
                         ChnlStatusFullFrame(2200, 3000, none)});
  const std::string azel = WideTable<DumpMessageCHNLSTATUS1B_AZEL>(log);
  const std::string trk = WideTable<DumpMessageCHNLSTATUS1B_TRK>(log);
  const std::string cno = WideTable<DumpMessageCHNLSTATUS1B_CNO>(log);
  struct Case {
    const std::string& table;
    const char* title;
    std::size_t row;
    const char* cell;
  };
  // A satellite not yet seen is empty in the AZEL and TRK tables but 0.00 in the CNO table, as
  // P1L1 shows. The P1CV cell follows each message instead of keeping its value: 6 on row 0, empty
  // on row 1 where the state is 0.
  const Case cases[] = {
      {azel, "P7LxA", 0, "250"},   {azel, "P7LxE", 0, "35"},   {azel, "P7LxA", 2, "250"},  // kept
      {azel, "P8GxA", 0, ""},      {azel, "P8GxE", 0, "20"},   // azimuth 0 prints empty
      {azel, "P4GxE", 0, ""},      // a slot seen on G2 only has no AZEL cells
      {azel, "P9LxE", 1, ""},      {azel, "P1LxA", 0, ""},     {azel, "P125WA", 0, "33"},
      {trk, "P4G2", 0, "9"},       {trk, "P4G1", 0, ""},       {trk, "P1CV", 0, "6"},    {trk, "P1CV", 1, ""},
      {trk, "P2L1", 0, ""},        {trk, "P3L1", 0, ""},       {trk, "P3E1", 0, ""},     // codes 9, 24; type 1 on code 0
      {trk, "P125W", 0, "8"},      {trk, "P9L1", 1, ""},       // the later channel wins; state 0 prints empty
      {cno, "P7L1", 0, "42.50"},   {cno, "P1L1", 0, "0.00"},   {cno, "P4G2", 0, "25.00"}, {cno, "P125W", 2, "16.00"},
      {cno, "P9L1", 1, "10.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellUnder(c.table, c.title, c.row), c.cell) << c.title << " row " << c.row;
  }
  // The row's first cell is empty; week, time and dT follow.
  EXPECT_EQ(Lines(cno)[1].rfind("\t2200\t1.0000\t0.0000\t", 0), 0u);
  // The delta is the time since the previous row: 2.0000 - 1.0000 = 1.0000.
  EXPECT_EQ(Lines(cno)[2].rfind("\t2200\t2.0000\t1.0000\t", 0), 0u);
}

TEST(DumpChnlStatusPrnTest, SatellitesOutsideTheirGroupLeaveTheTablesAlone) {
  ChnlStatus m;
  // State 0 leaves the P1CV cell empty, so the loop over the TRK row can ask for empty cells
  // throughout.
  m.cvState = 0;
  // Many of these numbers lie next to the edge of a group, such as 0 and 33 in system 0, 0 and 25
  // in system 3, and 119 and 139 in system 2. An index off by one would put such a satellite into
  // a neighbouring column. The tracking state is 5 in each channel, because a state of 0 would
  // print empty and hide the mistake.
  m.sats = {ChnlSat{0, 0, 10, 10, 0, {ChnlChannel{1, 0, 5}}},   ChnlSat{33, 0, 10, 10, 0, {ChnlChannel{1, 1, 5}}},
            ChnlSat{37, 0, 10, 10, 0, {ChnlChannel{1, 7, 5}}},  ChnlSat{255, 0, 10, 10, 0, {ChnlChannel{1, 5, 5}}},
            ChnlSat{25, 3, 10, 10, 0, {ChnlChannel{1, 26, 5}}}, ChnlSat{0, 3, 10, 10, 0, {ChnlChannel{1, 27, 5}}},
            ChnlSat{49, 1, 10, 10, 0, {ChnlChannel{1, 22, 5}}}, ChnlSat{98, 1, 10, 10, 0, {ChnlChannel{1, 18, 5}}},
            ChnlSat{119, 2, 10, 10, 0, {ChnlChannel{1, 0, 5}}}, ChnlSat{139, 2, 10, 10, 0, {ChnlChannel{1, 0, 5}}}};
  const Bytes log = ChnlStatusFullFrame(2200, 1000, m);
  DumpMessageCHNLSTATUS1B_TRK trk;
  trk.Reset();
  const std::vector<std::string> cells = Cells(Lines(RunDumper(trk, log).main).at(1));
  // The first four cells are the empty one, week, time and dT; satellite cells start after them.
  for (std::size_t i = 4; i < cells.size(); ++i) EXPECT_EQ(cells[i], "") << i;
  DumpMessageCHNLSTATUS1B_CNO cno;
  cno.Reset();
  const std::vector<std::string> cn0 = Cells(Lines(RunDumper(cno, log).main).at(1));
  // Untouched cells of this table hold 0.00 instead of being empty. The last cell of the row is
  // left out of the comparison.
  for (std::size_t i = 4; i + 1 < cn0.size(); ++i) EXPECT_EQ(cn0[i], "0.00") << i;
}

TEST(DumpMeas1bTest, RowsAndPrnFilter) {
  PrnFilter none;
  EXPECT_EQ(RowsOf<DumpMessageMEAS1B>(MeasFullFrame(2200, 1000, {MeasFullBlock{}}), none),
            "2200\t1.0000\t0.0000\t2\t1\t1\t1\t1\t5\t0\t90.00\t45.00\t0\t21000000.0000\t-12345.0000\t0.0000\n");
  // The PRN is the third value of a block. PRN 9 occurs twice and gives two rows. The 4 occurs
  // only as a second value, so a filter for 4 must give none.
  const Bytes five = MeasFullFrame(2200, 1000, {MeasFullBlock{1, 1, 9}, MeasFullBlock{0, 2, 3}, MeasFullBlock{1, 3, 9},
                                                MeasFullBlock{1, 4, 5}, MeasFullBlock{1, 5, 7}});
  struct Case {
    std::vector<int> prns;
    std::size_t rows;
  };
  for (const Case& c : {Case{{9}, 2}, Case{{}, 5}, Case{{4}, 0}}) {
    PrnFilter filter;
    for (int prn : c.prns) filter.AddPrnToFilter(prn);
    // RowsOf cuts one header line, but a filtered table has two, so its title line is counted here
    // as one more row.
    EXPECT_EQ(Lines(RowsOf<DumpMessageMEAS1B>(five, filter)).size(), c.prns.empty() ? c.rows : c.rows + 1);
  }
}

TEST(DumpEchoTest, RowsByType) {
  // The third cell is the body length and the fourth the type in hex. For type 64, 0x04 0x02 holds
  // six bits of message type, 1, and ten bits of station, 2; the top 13 bits of 0x1234 are the
  // time count, 0x246 = 582. The times are little-endian: type 80 reads 0xC00003E8, drops the top
  // two bits and prints 1000 ms as 1.0000. Type 32 has 4000 quarter milliseconds, also 1.0000, and
  // type 16 prints its 10000 as it is. A frame without a body still gives a row, filled with
  // zeros.
  const RowCase cases[] = {
      {"type 144", EchoFrame(2200, 1000, 144, {1, 2, 3}), "2200\t1.0000\t3\t0x90\t0x5c\t0.0000\t\n"},
      {"type 64 shows the RTCM 2 header", EchoFrame(2200, 2000, 64, {0x66, 0x04, 0x02, 0x12, 0x34}),
       "2200\t2.0000\t5\t0x40\t0x00\t0.0000\t1\t2\t582\t\n"},
      {"type 80 drops the top two bits", EchoFrame(2200, 1000, 80, {0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0x00, 0xC0}),
       "2200\t1.0000\t11\t0x50\t0x5e\t1.0000\t\n"},
      {"type 32", EchoFrame(2200, 1000, 32, {0, 9, 0, 0, 0, 0xA0, 0x0F, 0x00, 0x00}), "2200\t1.0000\t9\t0x20\t0x23\t1.0000\t\n"},
      {"type 16 is unscaled", EchoFrame(2200, 1000, 16, {0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0, 0}),
       "2200\t1.0000\t13\t0x10\t0x5b\t10000.0000\t\n"},
      {"an unlisted type", EchoFrame(2200, 1000, 48, {7}), "2200\t1.0000\t1\t0x30\t0x00\t0.0000\t\n"},
      {"a length field below 10 has no body", FrameBuilder("[ECHODGPSB]").Week(2200).TowMs(1000).Build(),
       "2200\t1.0000\t0\t0x00\t0x00\t0.0000\t\n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsOf<DumpMessageECHODGPSB>(c.log), c.rows);
  }
}

TEST(DumpRtkTest, StatusRowsOfBothLayouts) {
  // The last argument of the compact frame tells by bits which systems it holds: 0x01 is GPS
  // alone, 0x13 has bits 0, 1 and 4 set for all three. Masks of an absent system print as zeros,
  // so a compact row has 26 cells either way; a full row has 20.
  const RowCase cases[] = {
      {"full layout ends after CorrAge", RtkStatusFullFrame(2200, 1000),
       "2200\t1.0000\t3\t1\t4\t2\t1001\t9\t10\t8\t7\t1\t3600\t00FFFFFFFF\t000000000F\t0000000010\t-1.000000\t2.000000\t"
       "0.500000\t2.50\n"},
      {"compact with GPS only", RtkStatusCompactFrame(2200, 1000, 0x01),
       "2200\t1.0000\t3\t1\t5\t2\t1001\t9\t10\t8\t7\t1\t3600\t0000000011\t0000000012\t0000000013\t-1.000000\t2.000000\t"
       "0.500000\t2.50\t0000000000\t0000000000\t0000000000\t0000000000\t0000000000\t0000000000\n"},
      {"compact with all three systems", RtkStatusCompactFrame(2200, 1000, 0x13),
       "2200\t1.0000\t3\t1\t5\t2\t1001\t9\t10\t8\t7\t1\t3600\t0000000011\t0000000012\t0000000013\t-1.000000\t2.000000\t"
       "0.500000\t2.50\t0000000111\t0000000112\t0000000113\t0000000211\t0000000212\t0000000213\n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowsOf<DumpMessageRTKSTATUS1B>(c.log), c.rows);
  }
}

TEST(DumpRtkTest, MovingBaseRows) {
  // The flag byte 0xFF comes apart into 1, 1, 3, 7 and 1, fields of 1, 1, 2, 3 and 1 bits; 0x00
  // turns all five to 0. The NaN in the second frame must print as 0.0000 and not as "nan".
  const Bytes log = Log({MbRtkFrame(2200, 1000, 0xFF), MbRtkFrame(2200, 2000, 0x00, std::nanf(""))});
  EXPECT_EQ(RowsOf<DumpMessageMBRTK1B>(log),
            "2200\t1.0000\t0.0000\t1\t1.0000\t12\t1\t1\t3\t7\t1\t271.5000\t0.2500\t1.5000\t-2.2500\t0.1250\t10\t11\t25\t"
            "0.5000\t-0.5000\t0.0000\t120\t980\n"
            "2200\t2.0000\t1.0000\t1\t2.0000\t12\t0\t0\t0\t0\t0\t0.0000\t0.2500\t1.5000\t-2.2500\t0.1250\t10\t11\t25\t"
            "0.5000\t-0.5000\t0.0000\t120\t980\n");
}

TEST(DumpNavStatusTest, EpochAndSatelliteLines) {
  // An epoch line ends with its number of satellite blocks. Each satellite line starts with as
  // many empty cells as the epoch line has columns, 15 here and 27 in the phase table, so the
  // satellite fields begin to the right of the epoch's own.
  EXPECT_EQ(RowsOf<DumpMessageCODENAVSTATUS1B>(CodeNavFullFrame(2200, 1000, {3})),
            "2200\t1.000\t2\t37.12346\t-122.50000\t12.50\t3\t1\t00FFFFFFFF\t0000000012\t0000000000\t0000000000\t"
            "0000000000\t0000000000\t1\n"
            "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t3\t0\t1F\t245\t33\t1.50\t-0.25\t0.12\t99\t-3.00\t4.50\t0.07\t2.50\n");
  EXPECT_EQ(RowsOf<DumpMessagePHASENAVSTATUS1B>(PhaseNavFullFrame(2200, 1000, {3})),
            "2200\t1.0000\t3\t37.12\t-122.50\t12.50\t0.02\t0.03\t0.05\t120\t5\t8\t7\t6\t0\t4\t1\tFFFFFFFF\t0\t0\t1.00\t"
            "-2.25\t0.01\t1\t2\t30\t1\n"
            "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t3\t0\tA5\t90\t45\t1.23\t-1.23\t0.50\t0.02\t-0.01\t"
            "0.01\t25.00\n");
  // No blocks: the epoch line alone, ending in 0; a compact block with satellite byte 3:7 is PRN 127.
  EXPECT_EQ(Lines(RowsOf<DumpMessageCODENAVSTATUS1B>(CodeNavFullFrame(2200, 1000, {}))).size(), 1u);
  const std::vector<std::string> compact = Lines(RowsOf<DumpMessageCODENAVSTATUS1B>(CodeNavCompactFrame(2200, 1000, {0x67})));
  ASSERT_EQ(compact.size(), 2u);
  // 0x67 is binary 011 00111: the upper three bits are 3 and the lower five are 7. The PRN prints
  // as 120 + 7 = 127, and the 3 appears in the cell after it.
  EXPECT_EQ(Cells(compact[1])[15], "127");
  EXPECT_EQ(Cells(compact[1])[16], "3");
}

TEST(DumpNavConfigTest, RowsWithTheirLists) {
  DumpMessageNAVCONFIG1B dumper;
  dumper.Reset();
  const std::string rows =
      Rows(RunDumper(dumper, Log({NavConfigFrame(2200, 1000, {1, 2, 3}, {4, 5}), NavConfigFrame(2200, 2000, {}, {})})).main);
  // These cells are the same in both rows, because the two frames differ in nothing but their time
  // and their lists.
  const std::string fixed =
      "\t1\t1\t100.500000\t1\t0\t1\t6.000000\t4\t10.000000\t0\t1\t0\t1\t0\t1\t0\t1\t0\t1\t0\t1\t60\t30\t120\t-1\t0\t100\t"
      "200\t1\t12.500000\t13.500000\t14.500000\t30.000000\t65535\t1\t0\t5.000000\t0\t1\t-1\t3\t0\t1\t2\t3\t4\t5\t0.750000\t"
      "1\t0\t1\t0.062500\t1\t2\t3\t1\t1\t1\t1\t1\t4\t1\t513\t";
  // Both list lengths come first, then the entries of both lists, so 3 and 2 are followed by 1 to
  // 5. Empty lists leave two zeros, and the row ends with a tab in either case.
  EXPECT_EQ(rows, "2200\t1.0000" + fixed + "3\t2\t1\t2\t3\t4\t5\t\n2200\t2.0000" + fixed + "0\t0\t\n");
  EXPECT_EQ(dumper.GetLineCount(), 2);
}

TEST(DumpEphem1bTest, GlonassRowsGoToTheGlonassTable) {
  const Bytes log = Log({EphemGpsFrame(2200, 1000, 3), EphemGlonassFrame(2200, 2000, 5, -7), EphemGlonassFrame(2200, 3000, 6, 24)});
  DumpMessageEPHEM1B dumper;
  dumper.Reset();
  const DumpOutput out = RunDumper(dumper, log, true);
  const std::vector<std::string> gps = Lines(Rows(out.main));
  ASSERT_EQ(gps.size(), 1u);
  EXPECT_EQ(Cells(gps[0])[3], "3");
  EXPECT_EQ(Cells(gps[0])[4], "1");
  const std::vector<std::string> glonass = Lines(Rows(out.glonass));
  ASSERT_EQ(glonass.size(), 2u);
  EXPECT_EQ(Cells(glonass[0])[23], "5");
  EXPECT_EQ(Cells(glonass[0]).back(), "-7");
  EXPECT_EQ(Cells(glonass[1]).back(), "24");
  // Column ax is followed by fifteen blanks.
  EXPECT_EQ(Cells(glonass[0])[17].substr(Cells(glonass[0])[17].size() - 15), std::string(15, ' '));
  // The count covers both tables: one GPS row and two GLONASS rows.
  EXPECT_EQ(dumper.GetLineCount(), 3);

  // Without a GLONASS file the GLONASS rows are neither written nor counted.
  dumper.Reset();
  // RunDumper took the GLONASS file away from the dumper at the end of the first run, so this
  // second run with the same dumper starts without one.
  const DumpOutput alone = RunDumper(dumper, log, false);
  EXPECT_EQ(Lines(Rows(alone.main)).size(), 1u);
  EXPECT_EQ(dumper.GetLineCount(), 1);
}

TEST(DumpAlm1bTest, GpsSbasAndGlonassBlocks) {
  const Bytes log = Log({AlmGpsFrame(2200, 1000, {3, 9}), AlmSbasFrame(2200, 2000, {120, 129}),
                         AlmGlonassFrame(2200, 3000, true), AlmGlonassFrame(2200, 4000, false)});
  DumpMessageALM1B dumper;
  dumper.Reset();
  const DumpOutput out = RunDumper(dumper, log, true);
  // The main table has three header lines and the GLONASS table below has two. The six lines left
  // here are the "*" line, the "**" line, two GPS rows and two SBAS rows; the SBAS message adds no
  // heading of its own.
  const std::vector<std::string> main = Lines(Rows(out.main, 3));
  ASSERT_EQ(main.size(), 6u);
  EXPECT_EQ(main[0].rfind("* 2200\t1.0000\t1\t2199\t345600000\t2200\t589824\t7\t", 0), 0u) << main[0];
  EXPECT_EQ(main[1].rfind("** ", 0), 0u);
  EXPECT_EQ(main[2].rfind("AG03\t", 0), 0u);
  EXPECT_EQ(main[3].rfind("AG09\t", 0), 0u);
  EXPECT_EQ(main[4], "AS120\t90\t -2600.000\t  5200.000\t 26000.000\t   -30.000\t    40.000\t    60.000\t640");
  EXPECT_EQ(main[5].rfind("AS129\t", 0), 0u);

  // The time-correction line only for the almanac that carries the time strings.
  const std::vector<std::string> glonass = Lines(Rows(out.glonass, 2));
  // Each GLONASS almanac gives a message line and 24 satellite rows. The first also has the
  // time-correction line, hence 26 against 25.
  ASSERT_EQ(glonass.size(), 26u + 25u);
  EXPECT_EQ(glonass[0].rfind("%GLN utc Msg:     3.000\t1000\t", 0), 0u) << glonass[0];
  EXPECT_EQ(glonass[1], "%GLN msg:      3.000");
  EXPECT_EQ(glonass[2].rfind("AR01\t", 0), 0u);
  EXPECT_EQ(glonass[25].rfind("AR24\t", 0), 0u);
  EXPECT_EQ(glonass[26], "%GLN msg:      4.000");
  EXPECT_EQ(Cells(glonass[2]).size(), 14u);
  // The "*" and "**" lines count as one together, then come two GPS, two SBAS and 2 * 24 GLONASS
  // rows. The "%GLN" lines are not counted.
  EXPECT_EQ(dumper.GetLineCount(), 1 + 2 + 2 + 48);
}

TEST(DumpAsciiTest, RepliesOfTheMnemonic) {
  struct Case {
    const char* what;
    std::string log;
    bool matlab;
    std::string out;
  };
  // A binary frame between the replies checks that its bytes stay out of the dump.
  const std::string binary = FrameBuilder("[PVT1B]").Zeros(4).BuildString();
  // A reply does not stop at its first line end. It runs to the next "[" or "$" or to the end of
  // the log, which is why the B after the line end is still written. It is dropped when no
  // carriage return came before the cut. The "%s" case would go wrong if the reply were used as a
  // printf format.
  const Case cases[] = {
      {"the reply from its [ to its line end", "[OK]\r\n[VERSION]FW 1.2,BOOT 3\r\n" + binary + "[OK]\r\n", false,
       "[VERSION]FW 1.2,BOOT 3\r\n"},
      {"with Matlab the text after the mnemonic", "[VERSION]FW 1.2\r\n[OK]\r\n", true, "FW 1.2\r\n"},
      {"with Matlab a bare mnemonic writes nothing", "[VERSION]\r\n[OK]\r\n", true, ""},
      {"a [ inside cuts the reply", "[VERSION]A\r\nB[x]C\r\n", false, "[VERSION]A\r\nB"},
      {"the cut part needs its carriage return", "[VERSION]AB[x]\r\n", false, ""},
      {"a reply at the very end of the log", "[OK]\r\n[VERSION]LAST\r\n", false, "[VERSION]LAST\r\n"},
      {"a percent sign stays", "[VERSION]100%s done\r\n$GPGGA\r\n", false, "[VERSION]100%s done\r\n"},
      {"letter case must match", "[Version]X\r\n", false, ""},
      {"a start inside a name starts again", "[VER[VERSION]Y\r\n$[VERSION]Z\r\n", false, "[VERSION]Y\r\n[VERSION]Z\r\n"},
      {"a longer name is another mnemonic", "[VERSIONS]X\r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DumpMessageASCII dumper;
    dumper.Reset();
    // The tag includes both brackets, so "[VERSIONS]" fails to match at the closing one.
    dumper.SetTag("[VERSION]");
    dumper.SetMatlab(c.matlab);
    // The whole output is compared without cutting a header, so a log with no matching reply must
    // leave the file empty.
    EXPECT_EQ(RunDumper(dumper, Bytes(c.log.begin(), c.log.end())).main, c.out);
  }
}
