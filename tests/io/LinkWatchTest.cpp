// The link watch on the receive road: the simulated receiver on a pseudo-terminal opened as the
// receiver port through the connection manager (or over UDP as its Ethernet link). Only whole
// receiver messages are heard; noise is not; each message goes stale after a few of its periods,
// at its own pace; an answer to a request written to the link teaches no period; a playback is no
// live link; the next message after a silence wakes whoever asked. The watch's time is the test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/io/IoTestSupport.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

constexpr UINT kHeard = WM_APP + 7;

class LinkWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    m_manager = CTVXVeviROConfigurator::GetInstance();
    m_sim = CSimReceiver::Create(LinkKind());
    // The receiver answers no request itself: what comes is what a test sends.
    m_sim->SetCommandHandler([](const std::string&) { return std::optional<std::string>(""); });
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  void TearDown() override {
    m_sim.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  virtual CSimReceiver::Link LinkKind() const { return CSimReceiver::Link::Pty; }
  bool OnEthernet() const { return LinkKind() != CSimReceiver::Link::Pty; }

  CLinkWatch& Watch() { return m_manager->GetLinkWatch(); }

  // Opens the receiver's link afresh and waits until the receiver has heard from it (a UDP
  // receiver answers whoever wrote to it last).
  void Open() {
    if (OnEthernet()) ASSERT_TRUE(m_manager->OpenEthernet("127.0.0.1," + std::to_string(m_sim->Port()) + ",2"));
    else ASSERT_TRUE(m_manager->OpenPort(m_sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    const std::size_t heard = m_sim->Commands().size();
    ASSERT_TRUE(Request("[PING]\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return m_sim->Commands().size() > heard; }));
    Watch().Update(m_nowMs);
  }
  void Reopen() {
    if (OnEthernet()) ASSERT_TRUE(m_manager->CloseEthernet());
    else ASSERT_TRUE(m_manager->ClosePort(RECEIVER_PORT_INDEX));
    ASSERT_NO_FATAL_FAILURE(Open());
    SubscribeAll();
  }
  // Written to the receiver's link through the connection manager, as every sender writes.
  bool Request(const std::string& text) {
    return OnEthernet() ? m_manager->SendEthernetCommand(text, NULL_HWND) : m_manager->SendCommand(text, NULL_HWND, RECEIVER_PORT_INDEX);
  }

  // The receiver sends the bytes, and the test waits until the link has read them all and the
  // dispatch thread has handed them on (a window subscribed to everything has them).
  void Arrive(const std::string& bytes) {
    const std::uint64_t before = m_manager->GetReceiverReceivedBytes(RECEIVER_PORT_INDEX);
    const std::size_t copies = m_all.Count(WM_TVX_RX_PACKET);
    m_sim->Send(bytes);
    ASSERT_TRUE(PumpUntil([&] {
      return m_manager->GetReceiverReceivedBytes(RECEIVER_PORT_INDEX) == before + bytes.size() &&
             m_all.Count(WM_TVX_RX_PACKET) > copies;
    }));
  }
  // A second later on the watch's clock.
  void Second() { Watch().Update(m_nowMs += 1000); }
  // A second in which only the link lives.
  void LinkLives() {
    Arrive("[OK]\r\n");
    Second();
  }

  CTVXVeviROConfigurator* m_manager = nullptr;
  std::unique_ptr<CSimReceiver> m_sim;
  TestWindow m_all;
  std::int64_t m_nowMs = 500000;

  void SubscribeAll() {
    ASSERT_TRUE(OnEthernet() ? m_manager->SubscribeEthernet("ALL", m_all.Handle())
                             : m_manager->SubscribePort("ALL", m_all.Handle(), RECEIVER_PORT_INDEX));
  }
};

}  // namespace

// What comes over the link: bracketed messages, replies and NMEA sentences are the receiver
// heard; bytes that form none are noise, and a link that brings only noise is quiet.
TEST_F(LinkWatchTest, OnlyWholeMessagesAreHeardAndNoiseIsQuiet) {
  SubscribeAll();
  const std::string pvt = CSimReceiver::BuildMessage("PVT1B", 1);
  struct Case {
    const char* name;
    std::string bytes;
    bool heard;
  };
  const Case cases[] = {
      {"binary message", pvt, true},
      {"reply", "[OK]\r\n", true},
      {"NMEA sentence", NmeaSentence("GPZDA,120000.00,01,02,2024,00,00"), true},
      {"noise", std::string("\xDB\xD0\xD6\xD4\x8D\x8A\xFF\x80", 8), false},
      {"a message with a wrong check", pvt.substr(0, pvt.size() - 4) + "00\r\n", false},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) Second();  // nothing comes for four seconds
    const std::int64_t quiet = Watch().QuietMs();
    ASSERT_GE(quiet, 4000) << c.name;
    Arrive(c.bytes);
    Second();
    EXPECT_EQ(Watch().QuietMs(), c.heard ? 0 : quiet + 1000) << c.name;
    EXPECT_EQ(Watch().HeardNoise(), !c.heard) << c.name;
  }
}

// A message that stops goes stale after three of its periods (and never sooner than three
// seconds). A playback is no live link.
TEST_F(LinkWatchTest, EachMessageGoesStaleAfterAFewOfItsPeriods) {
  SubscribeAll();
  for (std::uint32_t i = 1; i <= 3; ++i) {
    Arrive(CSimReceiver::BuildMessage("PVT1B", i));
    for (int s = 0; s < 2; ++s) Second();  // every two seconds
  }
  EXPECT_TRUE(Watch().IsCurrent("[PVT1B]"));
  EXPECT_FALSE(Watch().IsCurrent("[MEAS1B]"));
  for (int s = 0; s < 4; ++s) {
    Arrive("[OK]\r\n");  // the link lives
    Second();
  }
  EXPECT_TRUE(Watch().IsCurrent("[PVT1B]")) << "five seconds after its last, with a period of two";
  Arrive("[OK]\r\n");
  Second();
  EXPECT_FALSE(Watch().IsCurrent("[PVT1B]")) << "six seconds after its last";
  EXPECT_TRUE(Watch().IsCurrent("[OK]"));
  EXPECT_EQ(Watch().QuietMs(), 0);

  // A playback's messages are not the receiver's link.
  ASSERT_TRUE(m_manager->ClosePort(RECEIVER_PORT_INDEX));
  Second();
  EXPECT_FALSE(Watch().IsWatching());
  EXPECT_FALSE(Watch().IsCurrent("[OK]"));
  TempDir dir;
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(dir.WriteFile("log.DAT", BuildReceiverLog(20)).string(), 0, settings), VEVIRO_OK);
  TestWindow played;
  ASSERT_TRUE(m_manager->OpenFileDevice(settings));
  ASSERT_TRUE(m_manager->SubscribeFileDevice("[PVT1B]", played.Handle()));
  ASSERT_TRUE(PumpUntil([&] { return played.Count(WM_TVX_RX_PACKET) > 0; }));
  Second();
  EXPECT_FALSE(Watch().IsWatching());
  EXPECT_FALSE(Watch().IsCurrent("[PVT1B]"));
  m_manager->CloseFileDevice();
}

// A message's period is never the gap a silence left: the solution that comes once after nine
// silent seconds and stops goes stale three seconds later, as its one-second period says. A
// message heard only once (an answer to "[OUTPUT]...,ONCE") has no period and is current for
// three seconds; so is one whose only interval spanned the silence.
TEST_F(LinkWatchTest, PeriodsSpanNoSilenceAndAMessageHeardOnceIsCurrentForThreeSeconds) {
  SubscribeAll();
  for (std::uint32_t i = 1; i <= 3; ++i) {
    Arrive(CSimReceiver::BuildMessage("PVT1B", i));
    Second();
  }
  Arrive("[VERSION]NAV,1.0\r\n");
  Second();
  for (int s = 0; s < 9; ++s) Second();  // nothing comes
  ASSERT_GE(Watch().QuietMs(), 9000);
  EXPECT_FALSE(Watch().IsCurrent("[PVT1B]"));
  EXPECT_FALSE(Watch().IsCurrent("[VERSION]"));
  Arrive(CSimReceiver::BuildMessage("PVT1B", 13));
  Arrive("[VERSION]NAV,1.0\r\n");
  Second();
  for (int s = 1; s <= 3; ++s) {
    Arrive("[OK]\r\n");  // the link lives
    Second();
    EXPECT_EQ(Watch().IsCurrent("[PVT1B]"), s < 3) << s << " s after the solution that ended the silence";
    EXPECT_EQ(Watch().IsCurrent("[VERSION]"), s < 3) << s << " s after the version";
  }
  EXPECT_EQ(Watch().QuietMs(), 0);
}

// Whether the receiver streams a message, and how often, is the watch's to know: a slow list is
// current for three periods after its last coming, its third coming showing its period (two
// intervals that agree); a list that came unasked once, or twice, is a stream whose period is not
// known yet, current for three of the ten seconds the receiver sends it at; one that came only when
// asked is current for as long as the link lives. One of the receiver's epochs, and a reply, heard
// once is current for three seconds.
TEST_F(LinkWatchTest, EachMessageIsCurrentAtItsOwnPace) {
  SubscribeAll();
  struct Case {
    const char* name;
    std::string bytes;
    bool asked;        // each coming is asked for ("[OUTPUT]<name>,ONCE"), else it comes unasked
    int comings;
    int secondsApart;  // between two comings
    int currentS;      // how long after its last coming it is still current; 0: for as long as
                       // the link lives (40 s are watched)
  };
  const Case cases[] = {
      {"[CVSATLIST1B]", CSimReceiver::BuildMessage("CVSATLIST1B", 1), false, 2, 10, 30},
      {"[CVSATLIST1B]", CSimReceiver::BuildMessage("CVSATLIST1B", 1), false, 3, 4, 12},
      {"[CVSATLIST1B]", CSimReceiver::BuildMessage("CVSATLIST1B", 1), false, 2, 4, 30},
      {"[CVSATLIST1B]", CSimReceiver::BuildMessage("CVSATLIST1B", 2), false, 1, 0, 30},
      {"[CVSATLIST1B]", CSimReceiver::BuildMessage("CVSATLIST1B", 2), true, 1, 0, 0},
      {"[PVT1B]", CSimReceiver::BuildMessage("PVT1B", 1), false, 1, 0, 3},
      {"[RTKMODE]", "[RTKMODE]ROVER,A\r\n", false, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.asked ? " asked, " : " unasked, ") + std::to_string(c.comings) + " times " +
                 std::to_string(c.secondsApart) + " s apart");
    // A link that starts afresh knows no period yet.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    for (int coming = 0; coming < c.comings; ++coming) {
      for (int s = 1; coming > 0 && s < c.secondsApart; ++s) ASSERT_NO_FATAL_FAILURE(LinkLives());
      if (c.asked) {
        ASSERT_TRUE(Request("[OUTPUT]" + std::string(c.name + 1, std::strlen(c.name) - 2) + ",ONCE\r\n"));
      }
      ASSERT_NO_FATAL_FAILURE(Arrive(c.bytes));
      Second();
    }
    for (int s = 1; s <= (c.currentS > 0 ? c.currentS : 40); ++s) {
      ASSERT_NO_FATAL_FAILURE(LinkLives());
      ASSERT_EQ(Watch().IsCurrent(c.name), c.currentS == 0 || s < c.currentS) << s << " s after its last";
    }
  }
}

// Every request written to the receiver's link, whoever wrote it, makes one coming of its message
// an answer, which teaches no period: a list sent only when asked stays current while the link
// lives however often and however many at once it was asked for, one streamed every ten seconds
// keeps its period when asked between, and an answer of the epochs is current for three seconds
// only. Each second of a row: the requests written, whether the message comes, and whether it is
// current after.
struct RequestSecond {
  int asked;
  bool comes;
};
struct RequestRow {
  const char* what;
  const char* name;
  std::vector<std::pair<int, RequestSecond>> seconds;  // by second; the others bring neither
  int lastSecond;
  std::string current;  // from second 0: '1' current, '0' not
};

class LinkWatchRequests : public LinkWatchTest, public ::testing::WithParamInterface<CSimReceiver::Link> {
 protected:
  CSimReceiver::Link LinkKind() const override { return GetParam(); }
};

TEST_P(LinkWatchRequests, AnAnswerTeachesNoPeriodWhoeverAsked) {
  SubscribeAll();
  const RequestRow rows[] = {
      {"a list asked for twice, two seconds apart", "CVSATLIST1B", {{0, {1, true}}, {2, {1, true}}}, 14,
       "111111111111111"},
      {"a list asked for three times at once, answered over three seconds", "CVSATLIST1B",
       {{0, {3, true}}, {1, {0, true}}, {2, {0, true}}}, 14, "111111111111111"},
      {"a list streamed every ten seconds, asked for between", "CVSATLIST1B",
       {{0, {0, true}}, {10, {0, true}}, {11, {1, true}}, {20, {0, true}}}, 24, "1111111111111111111111111"},
      {"a solution asked for twice, five seconds apart", "PVT1B", {{0, {1, true}}, {5, {1, true}}}, 12,
       "1110011100000"},
  };
  for (const RequestRow& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string name = "[" + std::string(row.name) + "]";
    std::string current;
    std::uint32_t sequence = 0;
    for (int second = 0; second <= row.lastSecond; ++second) {
      RequestSecond now{0, false};
      for (const auto& [at, what] : row.seconds)
        if (at == second) now = what;
      for (int i = 0; i < now.asked; ++i) ASSERT_TRUE(Request("[OUTPUT]" + std::string(row.name) + ",ONCE\r\n"));
      ASSERT_NO_FATAL_FAILURE(Arrive(now.comes ? CSimReceiver::BuildMessage(row.name, ++sequence) : "[OK]\r\n"));
      Second();
      current += Watch().IsCurrent(name) ? '1' : '0';
    }
    EXPECT_EQ(current, row.current);
    // The next row's message starts on a link of its own.
    ASSERT_NO_FATAL_FAILURE(Reopen());
  }
}

// A stream keeps its period whatever is asked of it between its comings, and once the link has
// sent a message unasked it is a stream: every message the receiver streams, which a view's Refresh
// or the terminal can also ask for once, goes stale three of its periods after its stream stops,
// however its answers fell among its comings. A message only ever asked for is an answer: current
// for three seconds, or for as long as the link lives when it is a slow list. Each row: the
// seconds at which the stream's comings and the answers fall, and the period the stream has.
struct StreamRow {
  const char* what;
  std::vector<int> streamed;  // seconds at which the stream's own comings fall
  std::vector<int> answered;  // seconds at which the message is asked for and its answer comes
  int periodS;                // the stream's period; 0: it has none
};

TEST_P(LinkWatchRequests, AStreamKeepsItsPeriodWhateverIsAskedOfItBetween) {
  SubscribeAll();
  // Every message the receiver streams (the views ask for all but the second layouts once; the
  // terminal may ask for any).
  const char* const names[] = {"CVSATLIST1B", "PVT1B",        "PVT2B",       "MEAS1B",
                               "MEAS2B",      "CHNLSTATUS1B", "CVSTATUS1B", "RTKRADIOSTATUS1B"};
  const StreamRow rows[] = {
      {"asked for between its first and second coming, then stopped", {0, 5, 10}, {2}, 5},
      {"asked for before its first coming", {2, 7, 12}, {0}, 5},
      {"asked for as its second comes", {0, 5, 10}, {5}, 5},
      {"asked for twice between, then after its last", {0, 5, 10}, {1, 7, 12}, 5},
      {"streamed once between two answers", {4}, {0, 6}, 0},
      {"only asked for", {}, {0, 4}, 0},
  };
  constexpr int kWatchedS = 20;
  for (const char* name : names) {
    const std::string keyword = "[" + std::string(name) + "]";
    const bool slow = CLinkWatch::StreamPace(keyword) == CLinkWatch::Pace::Slow;
    for (const StreamRow& row : rows) {
      SCOPED_TRACE(keyword + " " + row.what);
      ASSERT_NO_FATAL_FAILURE(Reopen());
      const auto at = [](const std::vector<int>& seconds, int second) {
        return std::find(seconds.begin(), seconds.end(), second) != seconds.end();
      };
      int last = 0;
      for (int second : row.streamed) last = std::max(last, second);
      for (int second : row.answered) last = std::max(last, second);
      // How long after its last coming the message is still current.
      // A slow list that came unasked but showed no period goes after three of the receiver's ten
      // seconds, later than this table watches.
      const int currentS = row.periodS > 0        ? std::max(3, 3 * row.periodS)
                           : !slow                ? 3
                           : row.streamed.empty() ? kWatchedS + 1
                                                  : 30;
      std::string expected, current;
      std::uint32_t sequence = 0;
      for (int second = 0; second <= last + kWatchedS; ++second) {
        const bool asked = at(row.answered, second), streamed = at(row.streamed, second);
        if (asked) {
          ASSERT_TRUE(Request("[OUTPUT]" + std::string(name) + ",ONCE\r\n"));
        }
        std::string bytes = asked || streamed ? CSimReceiver::BuildMessage(name, ++sequence) : "[OK]\r\n";
        if (asked && streamed) bytes += CSimReceiver::BuildMessage(name, ++sequence);
        ASSERT_NO_FATAL_FAILURE(Arrive(bytes));
        Second();
        current += Watch().IsCurrent(keyword) ? '1' : '0';
        // After its last coming, for as long as its pace says (before, as its comings fall).
        expected += second < last ? current.back() : second - last < currentS ? '1' : '0';
      }
      EXPECT_EQ(current, expected);
    }
  }
}

// A pause in a stream is never its period: a message that had gone stale before it came again
// (by the period the watch had of it, or the ten seconds a slow list comes at) starts its stream
// anew, and so does one whose stream was switched off or set to a rate by a request written to the
// link ("[OUTPUT]<name>,OFF", "[OUTPUT]<name>,ONTIME,<seconds>", the latter telling the period;
// for an NMEA sentence "[OUTPUT]NMEAGGA,...", whatever its talker), and every stream once a profile
// is put in use ("[USEPROFILE]\"<name>\""). A gap longer than the quiet limit becomes the period
// only once the next one agrees with it. So a message sent once more between two pauses, or twice,
// whoever paused it, goes as soon as a new stream's would; a steady stream, a slow one, a rate
// changed, and a stream switched off and on again keep it current throughout. Each row: the
// seconds its message comes, the requests written after a second's coming, and the seconds from
// and to which it is current.
struct PauseRow {
  const char* what;
  const char* name;  // a binary message ("PVT1B") or an NMEA sentence ("$GNGGA")
  std::vector<int> comings;
  std::vector<std::pair<int, const char*>> written;  // the mode of its output ("OFF", "ONTIME,10", ...) or a whole request
  std::vector<std::pair<int, int>> current;          // [from, to) spans
  int lastSecond;
};

// The message a row names, its name on the watch, and the request line a row's written text is.
std::string PauseRowMessage(const std::string& name, std::uint32_t sequence) {
  if (!name.starts_with('$')) return CSimReceiver::BuildMessage(name, sequence);
  return NmeaSentence(name.substr(1) + ",1200" + std::to_string(sequence % 60) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,");
}
std::string PauseRowWatchName(const std::string& name) { return name.starts_with('$') ? name : "[" + name + "]"; }
std::string PauseRowRequest(const std::string& name, const std::string& written) {
  if (written.starts_with('[')) return written + "\r\n";
  // An NMEA sentence's output is named by its type alone ("$GNGGA": "NMEAGGA").
  const std::string output = name.starts_with('$') ? "NMEA" + name.substr(3) : name;
  return "[OUTPUT]" + output + "," + written + "\r\n";
}

// Every second from the first to the last, each of a count of seconds.
std::vector<int> Seconds(int first, int last, int every = 1) {
  std::vector<int> seconds;
  for (int second = first; second <= last; second += every) seconds.push_back(second);
  return seconds;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(LinkWatchRequests, APauseIsNoPeriodInAnyOrder) {
  SubscribeAll();
  const PauseRow rows[] = {
      {"a solution switched off, on again 20 s later and off after its first coming", "PVT1B", Seconds(0, 9) + std::vector{30},
       {{9, "OFF"}, {29, "ONTIME,1"}, {30, "OFF"}}, {{0, 12}, {30, 33}}, 45},
      {"a solution the receiver pauses, sends once more and pauses again", "PVT1B", Seconds(0, 9) + std::vector{30}, {},
       {{0, 12}, {30, 33}}, 45},
      {"a solution paused twice with three between", "PVT1B", Seconds(0, 9) + Seconds(30, 32) + std::vector{60}, {},
       {{0, 12}, {30, 35}, {60, 63}}, 70},
      {"a list switched off 3 s after its first coming, on again 40 s later, off 3 s after", "CVSATLIST1B", {0, 50},
       {{3, "OFF"}, {43, "ONTIME,10"}, {53, "OFF"}}, {{0, 30}, {50, 80}}, 90},
      {"a list switched off 3 s after its first coming, on again 100 s later, off 3 s after", "CVSATLIST1B", {0, 110},
       {{3, "OFF"}, {103, "ONTIME,10"}, {113, "OFF"}}, {{0, 30}, {110, 140}}, 150},
      {"a list the receiver pauses after three and sends once more", "CVSATLIST1B", {0, 10, 20, 70}, {}, {{0, 50}, {70, 100}}, 110},
      {"a list switched off and on again before it went stale", "CVSATLIST1B", {0, 10, 20, 30},
       {{12, "OFF"}, {15, "ONTIME,10"}}, {{0, 60}}, 70},
      // Converse: what shows as current today still does.
      {"a solution streamed every second", "PVT1B", Seconds(0, 20), {}, {{0, 23}}, 30},
      {"a solution slowed to every five seconds", "PVT1B", Seconds(0, 9) + Seconds(10, 25, 5), {{9, "ONTIME,5"}}, {{0, 40}}, 45},
      {"a solution switched off and on at its rate again", "PVT1B", Seconds(0, 9) + Seconds(20, 25), {{9, "OFF"}, {19, "ONTIME,1"}},
       {{0, 12}, {20, 28}}, 35},
      {"a solution sped up", "PVT1B", Seconds(0, 10, 2) + Seconds(11, 20), {{10, "ONTIME,1"}}, {{0, 23}}, 30},
      {"a solution that slows by itself learns its new period once two slow intervals agree", "PVT1B",
       Seconds(0, 9) + Seconds(10, 30, 5), {}, {{0, 13}, {15, 18}, {20, 23}, {25, 45}}, 50},
      // A lone coming after a pause, and another after a second pause, each goes as a new stream's.
      {"a solution the receiver pauses, then sends once 30 s later and once more 30 s after that", "PVT1B",
       Seconds(0, 9) + std::vector{39, 69}, {}, {{0, 12}, {39, 42}, {69, 72}}, 110},
      {"a solution the receiver pauses, then sends once 20 s later and once more 20 s after that", "PVT1B",
       Seconds(0, 9) + std::vector{29, 49}, {}, {{0, 12}, {29, 32}, {49, 52}}, 80},
      {"a solution set to every second and off at its first coming, three times", "PVT1B",
       Seconds(0, 9) + std::vector{30, 50, 70},
       {{9, "OFF"}, {29, "ONTIME,1"}, {30, "OFF"}, {49, "ONTIME,1"}, {50, "OFF"}, {69, "ONTIME,1"}, {70, "OFF"}},
       {{0, 12}, {30, 33}, {50, 53}, {70, 73}}, 100},
      // One that really comes slowly is learnt on its third coming and kept while it comes.
      {"a solution sent every 20 s", "PVT1B", {0, 20, 40, 60, 80}, {}, {{0, 3}, {20, 23}, {40, 140}}, 150},
      // A profile put in use may set any stream's rate: what was learnt of it is gone.
      {"a solution sent every 20 s, off and on again by profiles before it went stale, its first coming alone", "PVT1B",
       {0, 20, 40, 60, 90}, {{60, "[USEPROFILE]\"OFF\""}, {89, "[USEPROFILE]\"ON\""}, {90, "[USEPROFILE]\"OFF\""}},
       {{0, 3}, {20, 23}, {40, 93}}, 110},
      {"GGA off and on by profiles at its first sentence, three times", "$GPGGA", Seconds(0, 9) + std::vector{30, 50, 70},
       {{9, "[USEPROFILE]\"GOFF\""},
        {29, "[USEPROFILE]\"GON\""},
        {30, "[USEPROFILE]\"GOFF\""},
        {49, "[USEPROFILE]\"GON\""},
        {50, "[USEPROFILE]\"GOFF\""},
        {69, "[USEPROFILE]\"GON\""},
        {70, "[USEPROFILE]\"GOFF\""}},
       {{0, 12}, {30, 33}, {50, 53}, {70, 73}}, 100},
      // NMEA outputs are named by the sentence's type; the receiver sends it with a talker.
      {"GGA off, then asked for once three times 20 s apart", "$GNGGA", Seconds(0, 9) + std::vector{30, 50, 70},
       {{9, "OFF"}, {29, "ONCE"}, {49, "ONCE"}, {69, "ONCE"}}, {{0, 12}, {30, 33}, {50, 53}, {70, 73}}, 100},
      {"GGA's rate cell 1 Hz and Off at its first sentence, three times", "$GPGGA", Seconds(0, 9) + std::vector{30, 50, 70},
       {{9, "OFF"}, {29, "ONTIME,1"}, {30, "OFF"}, {49, "ONTIME,1"}, {50, "OFF"}, {69, "ONTIME,1"}, {70, "OFF"}},
       {{0, 12}, {30, 33}, {50, 53}, {70, 73}}, 100},
      {"GGA set to every 5 s before its talker was heard", "$GNGGA", Seconds(10, 30, 5), {{0, "ONTIME,5"}}, {{10, 45}}, 50},
      // A profile's lines keep the receiver's check.
      {"GGA set to every 5 s by a profile's line", "$GPGGA", Seconds(0, 9) + Seconds(14, 34, 5),
       {{9, "[OUTPUT]NMEAGGA,ONTIME,5*3B"}}, {{0, 12}, {14, 49}}, 55},
      {"GGA streamed every second", "$GNGGA", Seconds(0, 20), {}, {{0, 23}}, 30},
  };
  for (const PauseRow& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const std::string name = PauseRowWatchName(row.name);
    std::string current, expected;
    std::uint32_t sequence = 0;
    for (int second = 0; second <= row.lastSecond; ++second) {
      const bool comes = std::find(row.comings.begin(), row.comings.end(), second) != row.comings.end();
      ASSERT_NO_FATAL_FAILURE(Arrive(comes ? PauseRowMessage(row.name, ++sequence) : "[OK]\r\n"));
      for (const auto& [at, written] : row.written)
        if (at == second) {
          ASSERT_TRUE(Request(PauseRowRequest(row.name, written)));
        }
      Second();
      current += Watch().IsCurrent(name) ? '1' : '0';
      bool shown = false;
      for (const auto& [from, to] : row.current) shown = shown || (second >= from && second < to);
      expected += shown ? '1' : '0';
    }
    EXPECT_EQ(current, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkWatchRequests, ::testing::Values(CSimReceiver::Link::Pty, CSimReceiver::Link::Udp),
                         [](const ::testing::TestParamInfo<CSimReceiver::Link>& info) {
                           return std::string(info.param == CSimReceiver::Link::Pty ? "SerialPort" : "Ethernet");
                         });

// Whoever asked is woken by the next receiver message, once; noise wakes nobody.
TEST_F(LinkWatchTest, TheNextMessageWakesWhoeverAskedOnce) {
  TestWindow woken;
  Watch().WakeOnNextMessage(woken.Handle(), kHeard);
  SubscribeAll();
  Arrive(std::string("\xDB\xD0\xD6\xD4", 4));
  Arrive("[OK]\r\n");
  ASSERT_TRUE(PumpUntil([&] { return woken.Count(kHeard) == 1; }));
  Arrive("[OK]\r\n");
  EXPECT_EQ(woken.Count(kHeard), 1u);
}

// The link's going and coming back, as the frame and the logging dialog both tell it: the first
// notice of each counts, whoever gives it, and the gap stays known until the link goes again.
TEST(LinkWatchGone, TheFirstNoticeOfGoingAndOfComingBackCounts) {
  struct Step {
    const char* what;
    bool gone;  // NoteLinkGone, else NoteLinkBack
    std::int64_t nowMs;
    bool isGone;
    int gapSeconds;
  };
  const Step steps[] = {
      {"back without having gone", false, 500, false, -1},
      {"goes", true, 1000, true, -1},
      {"told again later", true, 5000, true, -1},
      {"back", false, 43999, false, 42},
      {"told back again later", false, 60000, false, 42},
      {"goes again", true, 70000, true, -1},
      {"back again", false, 73000, false, 3},
  };
  CLinkWatch watch;
  EXPECT_FALSE(watch.IsLinkGone());
  EXPECT_EQ(watch.LastGapSeconds(), -1);
  for (const Step& s : steps) {
    if (s.gone) watch.NoteLinkGone(s.nowMs);
    else watch.NoteLinkBack(s.nowMs);
    EXPECT_EQ(watch.IsLinkGone(), s.isGone) << s.what;
    EXPECT_EQ(watch.LastGapSeconds(), s.gapSeconds) << s.what;
  }
  // A loss the port dialog found is counted (a firmware load ends on it) and is the link's going.
  EXPECT_EQ(watch.LinksLost(), 0u);
  watch.NoteLinkLost(80000);
  EXPECT_EQ(watch.LinksLost(), 1u);
  EXPECT_TRUE(watch.IsLinkGone());
  watch.NoteLinkBack(85000);
  EXPECT_EQ(watch.LastGapSeconds(), 5);
}
