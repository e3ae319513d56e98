// The frame's own hearing of the receiver for the information panel, with frames from the test
// frame builder: the summary of each solution (one a second of receiver time), the kind of
// corrections and their age limit, the RTK role, radio and correction format, and a solution that
// stopped coming, judged by a link watch fed as the receive road feeds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/LinkWatch.h"
#include "messages/KivoECHODGPSB.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/views/ViewTestSupport.h"
#include "views/InfoPanelFeed.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A solution with Corvanta GPS corrections 3.5 s old.
PvtValues Corrected() { return MovingSolution(3, 4); }

class InfoPanelFeedTest : public testing::Test {
 protected:
  void Feed(const std::vector<std::uint8_t>& frame) { m_feed.ProcRxMessage(*MakePacket(frame)); }
  void Feed(const std::string& text) { m_feed.ProcRxMessage(*MakePacket(text)); }
  std::vector<std::string> FeedAndTake(const std::vector<std::uint8_t>& frame) {
    m_shell.ClearCalls();
    Feed(frame);
    return m_shell.Calls();
  }
  std::vector<std::string> FeedAndTake(const std::string& text) {
    m_shell.ClearCalls();
    Feed(text);
    return m_shell.Calls();
  }

  CFakeShell m_shell;
  CInfoPanelFeed m_feed;
};

const std::string kLat = "N  45\xC2\xB0 30' 0.0000\"", kLon = "W 122\xC2\xB0 15' 0.0000\"";
const std::string kZeroLat = "S   0\xC2\xB0 00' 0.0000\"", kZeroLon = "W   0\xC2\xB0 00' 0.0000\"";

}  // namespace

TEST_F(InfoPanelFeedTest, SolutionsGiveTheFifteenSummaryTextsAndTheKindOfCorrections) {
  EXPECT_THAT(FeedAndTake(PvtFrame(2300, 345678, Corrected()).Build()),
              ElementsAre("SetInfoNavSummary(123.4560|" + kLat + "|" + kLon +
                              "|143.9560|8|11|6|2.8|2.0|2.0|DGPS:Corvanta GPS|Nav valid: 3D: Dual freq|3.5|345|2300)",
                          "SetInfoRoverCorrections(QRX )"));

  // Not navigating: zeros, south and west, the texts of no solution and no kind of corrections.
  PvtValues invalid = Corrected();
  invalid.navSts = 0x0C;
  EXPECT_THAT(FeedAndTake(PvtFrame(2300, 400999, invalid).Build()),
              ElementsAre("SetInfoNavSummary(0.0000|" + kZeroLat + "|" + kZeroLon +
                              "|0.0000|0|0|0|0.0|0.0|0.0|Nav Not Valid|No Status Available||400|2300)",
                          "SetInfoRoverCorrections( )"));

  // 2D single frequency.
  PvtValues flat = Corrected();
  flat.navSts = 0x01;
  const std::vector<std::string> calls = FeedAndTake(PvtFrame(2300, 402000, flat).Build());
  ASSERT_FALSE(calls.empty());
  EXPECT_THAT(calls[0], testing::HasSubstr("|DGPS:Corvanta GPS|Nav valid: 2D: Single freq|"));

  // The full layout, on its own: its own mode texts and no kind of corrections.
  EXPECT_THAT(FeedAndTake(FullPvtFrame(2300, 410000, 1, 10.5, 20.25, "[PVT2B]").Build()),
              ElementsAre(testing::HasSubstr("|No Advanced Summary Status Available (refer to the ICD)|"),
                          "SetInfoRoverCorrections(n/a )"));

  // A field that is no finite number shows no value; a solution that does not decode, nothing.
  const std::vector<std::string> nan =
      FeedAndTake(FullPvtFrame(2300, 420000, 1, std::nan(""), 0.25, "[PVT1B]", std::nanf(""), std::nanf("")).Build());
  ASSERT_FALSE(nan.empty());
  EXPECT_THAT(nan[0], testing::StartsWith("SetInfoNavSummary(||E   0\xC2\xB0 15' 0.0000\"||"));
  EXPECT_THAT(FeedAndTake(std::string("[PVT1B]\x05\x00xx", 11)), IsEmpty());
}

// No age of corrections is given for a solution that used none ("Non differential", or a full
// layout whose correction source is "non-differential"), nor for one without a fix, whatever its
// age field holds.
TEST_F(InfoPanelFeedTest, ASolutionWithoutCorrectionsGivesNoCorrectionAge) {
  PvtValues plain = Corrected();
  plain.modeByte = 0x00;
  PvtValues lost = Corrected();
  lost.navSts = 0x0C;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    const char* age;
  };
  const Case cases[] = {
      {"compact, corrected", PvtFrame(2300, 1000, Corrected()).Build(), "3.5"},
      {"compact, non differential", PvtFrame(2300, 10000, plain).Build(), ""},
      {"full, corrected", FullPvtFrame(2300, 20000, 1, 10, 20).Build(), "3.5"},
      {"full, non-differential", FullPvtFrame(2300, 30000, 1, 10, 20, "[PVT1B]", 123.25f, 4, 0).Build(), ""},
      {"compact, corrected, no fix", PvtFrame(2300, 40000, lost).Build(), ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> calls = FeedAndTake(c.frame);
    ASSERT_FALSE(calls.empty()) << c.name;
    const std::string summary = calls[0];
    // The age is the thirteenth text.
    std::size_t at = 0;
    for (int i = 0; i < 12; ++i) at = summary.find('|', at) + 1;
    EXPECT_EQ(summary.substr(at, summary.find('|', at) - at), c.age) << c.name;
  }
}

// One summary a second of receiver time: a newer solution within the second is held and shown at
// the frame's tick; a full layout right after a compact one says less, and is passed over.
TEST_F(InfoPanelFeedTest, OneSummaryASecondAndTheNewestHeldUntilTheTick) {
  EXPECT_FALSE(FeedAndTake(PvtFrame(2300, 1000, Corrected()).Build()).empty());
  EXPECT_THAT(FeedAndTake(PvtFrame(2300, 1100, Corrected()).Build()), IsEmpty());
  EXPECT_THAT(FeedAndTake(FullPvtFrame(2300, 1200, 1, 10, 20, "[PVT2B]").Build()), IsEmpty());
  EXPECT_THAT(FeedAndTake(PvtFrame(2300, 1500, Corrected()).Build()), IsEmpty());
  m_shell.ClearCalls();
  m_feed.ShowHeldSummary();
  ASSERT_EQ(m_shell.Calls().size(), 2u);
  EXPECT_THAT(m_shell.Calls()[0], testing::EndsWith("|1|2300)"));
  m_shell.ClearCalls();
  m_feed.ShowHeldSummary();
  EXPECT_THAT(m_shell.Calls(), IsEmpty());
  // A second later, or a time before the last (a new log), passes at once.
  EXPECT_FALSE(FeedAndTake(PvtFrame(2300, 2500, Corrected()).Build()).empty());
  EXPECT_FALSE(FeedAndTake(PvtFrame(2300, 500, Corrected()).Build()).empty());
}

// The solution stops while other messages come: the panel shows no fix and names the message that
// stopped; the next solution brings the fix back.
TEST_F(InfoPanelFeedTest, ASolutionThatStoppedComingGoesStale) {
  CLinkWatch watch;
  watch.SetLinks(7, -1);
  std::int64_t now = 1000;
  watch.Update(now);
  const auto arrive = [&](const std::vector<std::uint8_t>& frame) {
    auto packet = MakePacket(frame);
    packet->SetSourceHandle(7);
    watch.Note(*packet);
    m_feed.ProcRxMessage(*packet);
  };
  for (std::uint32_t second = 1; second <= 3; ++second) {
    arrive(PvtFrame(2300, second * 1000, Corrected()).Build());
    arrive(ChnlStatusFrame(2300, second * 1000).Build());
    watch.Update(now += 1000);
    m_feed.CheckStreams(watch);
  }
  m_shell.ClearCalls();
  for (std::uint32_t second = 4; second <= 6; ++second) {
    arrive(ChnlStatusFrame(2300, second * 1000).Build());
    watch.Update(now += 1000);
    m_feed.CheckStreams(watch);
  }
  EXPECT_THAT(m_shell.Calls(), ElementsAre("SetInfoNavSummary(||||||||||Stale: no [PVT1B] from the receiver||||)",
                                           "SetInfoRoverCorrections(none)"));
  EXPECT_FALSE(FeedAndTake(PvtFrame(2300, 7000, Corrected()).Build()).empty());
}

// The panel's limit is the one the receiver gave for the corrections in use, whenever it gave it
// (a Refresh before the first solution too): a change of kind brings that kind's limit, or the
// panel's own while the receiver gave none, and an ending takes them all.
TEST_F(InfoPanelFeedTest, TheAgeLimitOfTheCorrectionsInUse) {
  PvtValues qrx = Corrected(), rtk = Corrected(), sbas = Corrected();
  rtk.modeByte = 0x34;
  sbas.modeByte = 0x10;
  struct Step {
    const char* reply;
    const PvtValues* fix;
    bool ending;
    std::vector<std::string> limits;
  };
  const Step steps[] = {
      {"[RTKTIMEOUT]30\r\n", nullptr, false, {}},
      {"[PRDGPSTIMEOUT]CVQRX,60\r\n", nullptr, false, {}},
      {nullptr, &qrx, false, {"SetInfoCorrectionTimeout(60)"}},
      {"[PRDGPSTIMEOUT]RTCM1,90\r\n", nullptr, false, {}},
      {"[RTKTIMEOUT]30\r\n", nullptr, false, {}},
      {"[PRDGPSTIMEOUT]CVQRX,60\r\n", nullptr, false, {"SetInfoCorrectionTimeout(60)"}},
      {nullptr, &qrx, false, {}},
      {nullptr, &sbas, false, {"SetInfoCorrectionTimeout(null)"}},
      {"[PRDGPSTIMEOUT]WAASEGNOS,300\r\n", nullptr, false, {"SetInfoCorrectionTimeout(300)"}},
      {nullptr, &qrx, false, {"SetInfoCorrectionTimeout(60)"}},
      {nullptr, &rtk, false, {"SetInfoCorrectionTimeout(30)"}},
      {"[RTKTIMEOUT]45,1\r\n", nullptr, false, {"SetInfoCorrectionTimeout(45)"}},
      {nullptr, nullptr, true, {"SetInfoCorrectionTimeout(null)"}},
      {nullptr, &rtk, false, {}},
  };
  std::uint32_t towMs = 5000;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    m_shell.ClearCalls();
    if (step.reply) Feed(std::string(step.reply));
    if (step.fix) Feed(PvtFrame(2300, towMs += 2000, *step.fix).Build());
    if (step.ending) m_feed.ShowNoLiveData("No receiver");
    std::vector<std::string> limits;
    for (const std::string& call : m_shell.Calls())
      if (call.rfind("SetInfoCorrectionTimeout", 0) == 0) limits.push_back(call);
    EXPECT_EQ(limits, step.limits) << "step " << i;
  }
}

TEST_F(InfoPanelFeedTest, TheRtkRoleReachesThePanelOnlyOnceARoleWasSeen) {
  struct Step {
    const char* reply;
    std::vector<std::string> calls;
  };
  const Step steps[] = {
      {"[RTKMODE]OFF\r\n", {}},
      {"[RTKMODE]Unknown keyword\r\n", {}},
      {"[RTKMODE]ROVER,XYZ\r\n", {"SetInfoRtkRole(false, XYZ)"}},
      {"[RTKMODE]OFF\r\n", {"SetInfoRtkRole(false, OFF)"}},
      {"[RTKMODE]BASE\r\n", {"SetInfoRtkRole(true, )"}},
      {"[RTKMODE]BASE1234,ON\r\n", {"SetInfoRtkRole(true, 1234)"}},
      {"[RTKMODE] ROVER , A B\r\n", {"SetInfoRtkRole(false, AB)"}},
      {"[RTKMODE]no keyword here\r\n", {}},
  };
  EXPECT_FALSE(m_feed.IsRoleSeen());
  for (const Step& s : steps) EXPECT_EQ(FeedAndTake(s.reply), s.calls) << s.reply;
  EXPECT_TRUE(m_feed.IsRoleSeen());
}

TEST_F(InfoPanelFeedTest, RadioStatusAndCorrectionEchoReachThePanel) {
  struct Radio {
    int mode;
    const char* text;
  };
  for (const Radio& r : {Radio{1, "Linear/Corner"}, Radio{2, "Linear/Corner"}, Radio{3, "Repeater"}, Radio{4, "GPS Reference"},
                         Radio{5, "GPS Reference"}, Radio{0, "Unknown"}, Radio{9, "Unknown"}}) {
    FrameBuilder f("[RTKRADIOSTATUS1B]");
    f.U8(1).U8(static_cast<std::uint8_t>(r.mode)).U16(4321).U8(7).U16(98).U32(0).U8(0).U8(9).U16(0).U8(1).U8(2).U16(3)
        .Float(10).Float(20).U8(1);
    EXPECT_THAT(FeedAndTake(f.Build()),
                ElementsAre(std::string("SetInfoRadioMode(") + r.text + ")", "SetInfoRadioChannel(7)", "SetInfoRadioNetId(4321)"));
  }
  // A cut-short radio status passes nothing.
  EXPECT_THAT(FeedAndTake(FrameBuilder("[RTKRADIOSTATUS1B]").U8(1).BuildString()), IsEmpty());

  struct Echo {
    int type;
    const char* text;
  };
  for (const Echo& e : {Echo{16, "TVX5B"}, Echo{64, "RTCM"}, Echo{80, "TVX5E"}, Echo{96, "CMR"}, Echo{112, "RTCM3.0"},
                        Echo{144, "TVX5C"}, Echo{176, "TVX5D"}, Echo{32, " "}, Echo{0, " "}}) {
    const auto frame = FrameBuilder("[ECHODGPSB]").U8(static_cast<std::uint8_t>(e.type)).Zeros(8).Build();
    CKivoECHODGPSB echo;
    if (!echo.Decode(frame.data(), static_cast<int>(frame.size()))) continue;  // types whose body needs more
    EXPECT_THAT(FeedAndTake(frame), ElementsAre(std::string("SetInfoRoverCorrections(") + e.text + ")")) << e.type;
  }
}
