// The link watch on the receive road: the simulated receiver on a pseudo-terminal opened as the
// receiver port through the connection manager. Only whole receiver messages are heard; noise is
// not; each message goes stale after a few of its periods; a playback is no live link; the next
// message after a silence wakes whoever asked. The watch's time is the test's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    ASSERT_TRUE(m_manager->OpenPort(m_sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    ASSERT_TRUE(m_sim->WaitPeer(kEventWaitMs));
    Watch().Update(m_nowMs);
  }
  void TearDown() override {
    m_sim.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  CLinkWatch& Watch() { return m_manager->GetLinkWatch(); }

  // The receiver sends the bytes, and the test waits until the port has read them all and the
  // dispatch thread has handed them on (a window subscribed to everything has them).
  void Arrive(const std::string& bytes) {
    const std::uint64_t before = m_manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX);
    const std::size_t copies = m_all.Count(WM_TVX_RX_PACKET);
    m_sim->Send(bytes);
    ASSERT_TRUE(PumpUntil([&] {
      return m_manager->GetPortReceivedBytes(RECEIVER_PORT_INDEX) == before + bytes.size() && m_all.Count(WM_TVX_RX_PACKET) > copies;
    }));
  }
  // A second later on the watch's clock.
  void Second() { Watch().Update(m_nowMs += 1000); }

  CTVXVeviROConfigurator* m_manager = nullptr;
  std::unique_ptr<CSimReceiver> m_sim;
  TestWindow m_all;
  std::int64_t m_nowMs = 500000;

  void SubscribeAll() { ASSERT_TRUE(m_manager->SubscribePort("ALL", m_all.Handle(), RECEIVER_PORT_INDEX)); }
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

// A slow message (the caller says which) is current from its first coming until its second shows
// its period, then for three periods; one of the receiver's epochs heard once is current for three
// seconds. An answer to a request for a message ("[OUTPUT]<name>,ONCE") teaches no period: one
// that comes only when asked stays current while the link lives, however often it was asked.
TEST_F(LinkWatchTest, ASlowMessageStaysCurrentAndAnAnswerTeachesNoPeriod) {
  using Pace = CLinkWatch::Pace;
  SubscribeAll();
  // Seconds in which only the link lives, the message current through them at a slow pace (or
  // not), and at the epochs' pace for as long as given.
  const auto seconds = [&](int count, const std::string& name, bool slow, int epochHoldS) {
    for (int s = 1; s <= count; ++s) {
      Arrive("[OK]\r\n");
      Second();
      EXPECT_EQ(Watch().IsCurrent(name, Pace::Slow), slow) << name << " " << s << " s after its last, slow";
      EXPECT_EQ(Watch().IsCurrent(name, Pace::Epoch), s < epochHoldS) << name << " " << s << " s after its last, of the epochs";
    }
  };
  // Sent every ten seconds.
  Arrive("[RTKMODE]ROVER,A\r\n");
  Second();
  seconds(9, "[RTKMODE]", true, 3);
  Arrive("[RTKMODE]ROVER,A\r\n");
  Second();
  seconds(29, "[RTKMODE]", true, 30);
  seconds(1, "[RTKMODE]", false, 0);
  // Sent only when asked: twice, two seconds apart.
  for (int i = 0; i < 2; ++i) {
    Watch().NoteRequests("[RTKMODE]\r\n[OUTPUT]VERSION,ONCE\r\n");
    Arrive("[VERSION]NAV,1.0\r\n");
    Second();
    if (i == 0) seconds(2, "[VERSION]", true, 3);
  }
  seconds(12, "[VERSION]", true, 3);
}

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
