// When the receiver goes quiet or away the operator is told, and the fix it last sent never stays
// on screen as if it were current: through the real port dialog, the simulated receiver on a
// pseudo-terminal, TCP or UDP, and the whole main frame. The silence is measured by the state
// clock, which the tests move a second per frame tick.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QImage>


#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/InfoPanel.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/TerminalWnd.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimSkyMessages.h"
#include "toolkit/Controls.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/base/MessageTab.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

using PortDlg = CConfigureCOMPortDlg;

// The receiver's solution and channels at a second of its run.
std::string FixMessages(std::uint32_t second) {
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  constexpr std::uint16_t kWeek = 2300;
  const std::uint32_t towMs = 300000 + second * 1000;
  return messages.Binary("PVT1B", kWeek, towMs) + messages.Binary("CHNLSTATUS1B", kWeek, towMs);
}

// What shows the fix: the information panel's status, summary, time and corrections, the
// dashboard's position, the PVT view's summary and the sky plot's satellites.
struct FixShown {
  QString infoStatus, infoSummary, infoTime, infoCorrections, dashboardLatitude, dashboardDatum, pvtSummary;
  int skyPlotSatellites = 0;
};

class ReceiverQuietTest : public ReceiverLinkFixture {
 protected:
  void SetUp() override { BuildShownFrame(); }

  FixShown Shown() {
    const CInfoPanel& panel = frame->GetDockBarTools().GetInfoPanel();
    const auto& info = panel.GetNavSummary();
    auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(frame->FindView(IDS_VIEW_DASHBOARD));
    auto* pvt = dynamic_cast<CNewMessageViewPvt1b*>(frame->FindView(IDS_VIEW_PVT));
    const CPanePVT1B& position = dashboard->GetPanePvt();
    return {info.strNavText,
            info.strStatus,
            info.strGpsTime,
            panel.GetRoverCorrections(),
            position.m_strLatitude,
            position.m_strDatum,
            pvt->GetPaneNavigationStatus().m_strSummary,
            GetSkyPlotSatellites().nTracked};
  }

  // The receiver sends a solution and its channels; they show as a live fix in every pane.
  void ShowFix(CSimReceiver& sim, std::uint32_t sequence) {
    frame->ShowView(IDS_VIEW_PVT);
    frame->ShowView(IDS_VIEW_SKYPLOT);
    sim.Send(FixMessages(sequence));
    ASSERT_TRUE(RunEventsUntil([&] {
      const FixShown fix = Shown();
      return fix.infoSummary.startsWith("Nav valid") && fix.pvtSummary.startsWith("Nav valid") && fix.skyPlotSatellites > 0;
    })) << "the fix never showed: " << Shown().infoSummary.toStdString() << " | " << Shown().pvtSummary.toStdString();
    const FixShown fix = Shown();
    EXPECT_FALSE(fix.infoTime.isEmpty());
    EXPECT_NE(fix.infoCorrections, "none");
    EXPECT_FALSE(fix.dashboardLatitude.isEmpty());
  }

  // Nothing of the fix is left to pass for live: the panes name the reason instead. The channels
  // go too, unless they still come.
  void ExpectNoLiveFix(const QString& reason, bool channelsCome = false) {
    const FixShown fix = Shown();
    EXPECT_EQ(fix.infoStatus, reason);
    EXPECT_EQ(fix.infoSummary, "");
    EXPECT_EQ(fix.infoTime, "");
    EXPECT_EQ(fix.infoCorrections, "none");
    EXPECT_EQ(fix.dashboardLatitude, "");
    EXPECT_EQ(fix.dashboardDatum, reason);
    EXPECT_EQ(fix.pvtSummary, reason);
    if (channelsCome) EXPECT_GT(fix.skyPlotSatellites, 0);
    else EXPECT_EQ(fix.skyPlotSatellites, 0);
  }
};

struct SilenceCase {
  const char* name;
  CSimReceiver::Link link;
};
void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.name; }

class ReceiverSilenceTest : public ReceiverQuietTest, public ::testing::WithParamInterface<SilenceCase> {};

// A receiver that stops sending on a link that stays open: the status bar counts the silence, the
// fix goes stale, the link stays (a receiver may be rebooting), and data brings it all back.
TEST_P(ReceiverSilenceTest, SilenceIsCountedAndTheFixGoesStaleUntilDataComes) {
  auto sim = CSimReceiver::Create(GetParam().link);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  const QString connected = ControlPane();
  ASSERT_THAT(connected.toStdString(), StartsWith("Connected Port: "));

  ASSERT_TRUE(TickUntil([&] { return ControlPane().contains("No data from the receiver for 3 s"); }))
      << ControlPane().toStdString();
  EXPECT_THAT(ControlPane().toStdString(), StartsWith(connected.toStdString()));
  ExpectNoLiveFix(CMainFrame::STALE_TEXT);
  const std::int64_t silentSince = m_nNowMs - 3000;
  ASSERT_TRUE(TickUntil([&] { return m_nNowMs - silentSince >= 30000; }));
  EXPECT_TRUE(ControlPane().contains("No data from the receiver for 30 s")) << ControlPane().toStdString();
  EXPECT_TRUE(Port().IsConnected());
  const std::string port = GetParam().link == CSimReceiver::Link::Pty ? sim->DevicePath() : "ETH 127.0.0.1";
  EXPECT_EQ(frame->GetWindowText(), frame->GetTitle() + ": " + QString::fromStdString(port));

  // Data brings the pane back at once, not at the next tick of the clock.
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 2));
  EXPECT_TRUE(RunEventsUntil([&] { return ControlPane() == connected; })) << ControlPane().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, ReceiverSilenceTest,
                         testing::Values(SilenceCase{"Serial", CSimReceiver::Link::Pty}, SilenceCase{"Tcp", CSimReceiver::Link::Tcp}),
                         [](const testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

// A receiver whose port moved to another rate (a "[PORT]" typed, a profile line, a receiver
// restarted at its default rate) sends on, and the line at the old rate hears noise: bytes that
// form no receiver message. That is silence, and the status bar says the rate may be wrong.
TEST_F(ReceiverQuietTest, NoiseAtAWrongRateIsNoDataAndTheStatusBarPointsToAutoBaud) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  const QString connected = ControlPane();
  // Everything the line brings, noise too, reaches this window once the link watch has noted it.
  TestWindow all;
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->SubscribePort("ALL", all.Handle(), RECEIVER_PORT_INDEX));
  sim->SetBaud(9600);
  std::uint32_t second = 2;
  ASSERT_TRUE(TickUntil([&] {
    // The receiver goes on sending its fix every second, and the frame's next tick hears it: the
    // line reading its bytes is not enough on a busy machine, where the watch may note them ticks
    // later.
    const std::size_t copies = all.Count(WM_TVX_RX_PACKET);
    sim->Send(FixMessages(second++));
    EXPECT_TRUE(RunEventsUntil([&] { return all.Count(WM_TVX_RX_PACKET) > copies; }));
    return ControlPane().contains("No receiver message for 3 s");
  })) << ControlPane().toStdString();
  EXPECT_THAT(ControlPane().toStdString(), StartsWith(connected.toStdString()));
  EXPECT_THAT(ControlPane().toStdString(), HasSubstr("baud rate wrong? Auto Baud finds it"));
  ExpectNoLiveFix(CMainFrame::STALE_TEXT);
  EXPECT_TRUE(Port().IsConnected());
}

// One message stops while the others come: what it fed goes stale, where it is shown (the
// information panel, the dashboard, the PVT view), and names the message; what the others feed
// stays, and the link is not silent. The message's return brings its values back.
TEST_F(ReceiverQuietTest, AMessageThatStopsWhileOthersComeGoesStale) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  // The fix comes every second for a while: the watch knows its period.
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  Tick();
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 2));
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  std::uint32_t second = 3;
  const QString stale = "Stale: no [PVT1B] from the receiver";
  // The channels reach this window once the link watch has noted them: each second's are heard
  // before the clock moves on, or a slow machine would make the link itself look silent.
  TestWindow heard;
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->SubscribePort("[CHNLSTATUS1B]", heard.Handle(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(TickUntil([&] {
    const std::size_t before = heard.Count(WM_TVX_RX_PACKET);
    sim->Send(messages.Binary("CHNLSTATUS1B", 2300, 300000 + 1000 * second++));
    EXPECT_TRUE(RunEventsUntil([&] { return heard.Count(WM_TVX_RX_PACKET) > before; })) << "the channels never came";
    return Shown().infoStatus == stale;
  })) << Shown().infoStatus.toStdString();
  ExpectNoLiveFix(stale, true);
  auto* pvt = dynamic_cast<CNewMessageViewPvt1b*>(frame->FindView(IDS_VIEW_PVT));
  EXPECT_EQ(pvt->GetPanePvt().m_strLatitude, "");
  EXPECT_THAT(ControlPane().toStdString(), testing::Not(HasSubstr("No data")));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, second));
}

// The information panel's facts are the frame's own, whatever views are open: the kind of
// corrections with the PVT view never opened, and no correction age (nor its marker on the scale)
// for a solution that used no corrections.
TEST_F(ReceiverQuietTest, ThePanelsCorrectionsComeFromTheFrameWithAnAgeOnlyWhenUsed) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  static const CSimSky sky;
  const CSimSkyMessages messages(sky);
  struct Case {
    std::uint8_t mode;
    const char* corrections;
    const char* age;
    bool marker;
  };
  const Case cases[] = {{CSimSkyMessages::MODE_CORVANTA_DUAL, "QRX ", "4.0", true},
                        {CSimSkyMessages::MODE_NON_DIFFERENTIAL, "n/a ", "", false}};
  CInfoPanel& panel = frame->GetDockBarTools().GetInfoPanel();
  const auto markerDrawn = [&] {
    const QImage drawn = panel.Render();
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (drawn.pixel(x, y) == qRgb(0, 0, 255)) return true;
    return false;
  };
  std::uint32_t towMs = 300000;
  for (const Case& c : cases) {
    sim->Send(messages.Pvt(2300, towMs += 5000, c.mode));
    ASSERT_TRUE(RunEventsUntil([&] { return panel.GetNavSummary().strGpsTime == QString::number(towMs / 1000); })) << c.corrections;
    EXPECT_EQ(panel.GetRoverCorrections(), c.corrections);
    EXPECT_EQ(panel.GetNavSummary().strCorrectionsAge, c.age) << c.corrections;
    EXPECT_EQ(markerDrawn(), c.marker) << c.corrections;
  }
  EXPECT_FALSE(frame->FindView(IDS_VIEW_PVT)->IsActive());
}

// The input terminal lists what its user sent and the answers to it, not the acknowledgements of
// what the dialogs send: the port dialog's release of a UDP link at Disconnect brings an "[OK]"
// nobody typed for.
TEST_F(ReceiverQuietTest, TheTerminalShowsTheAnswersToItsOwnCommandsOnly) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp);
  // The port dialog asks for the link's parameters once connected; Connect comes back once its
  // question is answered, before the terminal asks under the same keyword, as an operator's typing
  // comes after it.
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  CTerminalWnd& terminal = frame->GetTerminalWnd();
  const auto received = [&] {
    QStringList lines;
    for (int i = 0; i < terminal.GetLineCount(); ++i)
      if (terminal.GetLineKind(i) == CTerminalWnd::LineKind::Received) lines << terminal.GetLine(i);
    return lines;
  };
  terminal.GetCommandEdit().SetWindowText("[ETHVCOM]ON,10.0.0.1,4000");
  terminal.OnSend();
  ASSERT_TRUE(RunEventsUntil([&] { return received() == QStringList{"[OK]"}; })) << received().join('|').toStdString();
  Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
  ASSERT_TRUE(RunEventsUntil([&] { return !CTVXVeviROConfigurator::GetInstance()->IsEthernetOpen(); }));
  ASSERT_TRUE(sim->WaitReceived("[ETHVCOM]ON,0.0.0.0,0\r\n", kEventWaitMs));
  ASSERT_TRUE(PumpPosted());
  EXPECT_EQ(received(), QStringList{"[OK]"});
}

// UDP has no connection to lose: a receiver that went away is heard only as silence, and after
// ten seconds of it the link is reported and closed as a lost TCP link is.
TEST_F(ReceiverQuietTest, AUdpReceiverThatWentAwayIsReportedLostAfterTenSeconds) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  sim->Unplug();

  ASSERT_TRUE(TickUntil([&] { return !Port().IsConnected(); })) << ControlPane().toStdString();
  EXPECT_EQ(Port().GetDlgItemText(PortDlg::IDC_STATIC_REMOTE),
            QString("Connection lost: 127.0.0.1:%1. Nothing came from the receiver for 10 s.").arg(sim->Port()));
  EXPECT_TRUE(Port().IsWindowVisible());
  EXPECT_FALSE(CTVXVeviROConfigurator::GetInstance()->IsEthernetOpen());
  EXPECT_EQ(ControlPane(), "Connected Port: Not Connected");
  EXPECT_EQ(frame->GetWindowText(), frame->GetTitle());
  ExpectNoLiveFix(CMainFrame::NO_RECEIVER_TEXT);
  // The whole window after the lost link, with the dashboard in front, for the eye.
  CMessageTab& tab = frame->GetMainView().GetMessageTab();
  tab.SetCurSel(tab.FindItem(frame->FindView(IDS_VIEW_DASHBOARD)));
  ASSERT_TRUE(PumpPosted());
  SaveScreenshot(frame->GetWidget()->grab(), "receiver_link_lost.png");
}

TEST_F(ReceiverQuietTest, DisconnectLeavesNoFixOnScreen) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  Click(Port(), PortDlg::IDC_BTN_DISCONNECT);
  ASSERT_FALSE(Port().IsConnected());
  ExpectNoLiveFix(CMainFrame::NO_RECEIVER_TEXT);
}

// The connection manager may deliver what a link read before it closed after the link's closing
// notice: it is no longer the receiver's word, and neither the information panel nor a view shows
// it beside the others' "No receiver". What another link brings still shows.
TEST_F(ReceiverQuietTest, WhatALinkSentBeforeItsClosingNoticeShowsNowhereAfterIt) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  ASSERT_NO_FATAL_FAILURE(ShowFix(*sim, 1));
  const int closed = CTVXVeviROConfigurator::GetInstance()->GetPortHandle(RECEIVER_PORT_INDEX);
  Click(Port(), PortDlg::IDC_BTN_DISCONNECT);
  ASSERT_TRUE(PumpPosted());
  const std::string late = FixMessages(2);
  const auto deliver = [&](int source) {
    for (CWnd* window : std::initializer_list<CWnd*>{&frame->GetInfoFeed(), frame->FindView(IDS_VIEW_DASHBOARD),
                                                      frame->FindView(IDS_VIEW_PVT), frame->FindView(IDS_VIEW_SKYPLOT)}) {
      // One solution and its channels, as the link framed them.
      for (const std::string& message : {late.substr(0, late.find("[CHNLSTATUS1B]")), late.substr(late.find("[CHNLSTATUS1B]"))}) {
        window->SendMessage(WM_TVX_RX_PACKET, 0,
                            reinterpret_cast<LPARAM>(new CTVXVeviROPacket(message.data(), message.size(), PACKET_KIND_KIVO, source)));
      }
    }
  };
  deliver(closed);
  frame->GetInfoFeed().ShowHeldSummary();
  ExpectNoLiveFix(CMainFrame::NO_RECEIVER_TEXT);
  deliver(closed + 1000);
  frame->GetInfoFeed().ShowHeldSummary();
  EXPECT_TRUE(Shown().infoSummary.startsWith("Nav valid")) << Shown().infoSummary.toStdString();
}

TEST_F(ReceiverQuietTest, APlaybackThatEndsLeavesNoFixOnScreen) {
  TempDir folder;
  std::string log;
  for (std::uint32_t i = 0; i < 5; ++i) log += FixMessages(i);
  auto* playback = dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION));
  ASSERT_NE(playback, nullptr);
  frame->ShowView(IDS_VIEW_PVT);
  frame->ShowView(IDS_VIEW_SKYPLOT);
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(folder.WriteFile("a.DAT", log).string()));
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "1");
  playback->OnBtnPlay();
  ASSERT_TRUE(RunEventsUntil([&] { return Shown().infoSummary.startsWith("Nav valid"); })) << "the playback never showed its fix";
  ASSERT_TRUE(RunEventsWhileMoving(
      [&] { return CTVXVeviROConfigurator::GetInstance()->GetPlaybackState() == PLAYBACK_STOPPED && Shown().infoStatus == CMainFrame::NO_RECEIVER_TEXT; },
      PlaybackPosition, "the playback's position in its file"));
  ExpectNoLiveFix(CMainFrame::NO_RECEIVER_TEXT);
}

// A log that outlives its link says so while nothing reaches it, and how long the gap in it is once
// the receiver is back; it goes on in the same file.
// Who notices the link's return first: the port dialog, as the receiver answers its probe, or the
// logging dialog's once-a-second tick, from the receiver's first bytes counted before the probe's
// answer is read. Either way the gap is told in the status bar's log pane and in the log box.
class LoggingAcrossALostLink : public ReceiverQuietTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoggingAcrossALostLink, TellsOfTheGapWhoeverNoticesTheReturnFirst) {
  const bool loggingTickFirst = GetParam();
  TempDir folder;
  std::time_t now = 1700000000;
  CConfigureLoggingDlg& logging = *frame->GetDockBarTools().GetLoggingDialog();
  logging.SetClock([&] { return now; });
  const auto logBox = [&] { return logging.GetDlgItemText(CConfigureLoggingDlg::IDC_LOG_BOX).toStdString(); };
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  logging.SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY, QString::fromStdString(folder.Path().string()));
  logging.SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME, "run.DAT");
  logging.CheckDlgButton(CConfigureLoggingDlg::IDC_ROLLOVER, BST_UNCHECKED);
  logging.OnBtnStart();
  ASSERT_TRUE(logging.IsLoggingActive()) << logBox();
  const std::string path = logging.GetLogFilePath();
  ASSERT_EQ(LogPane().toStdString(), "Logging to File " + path);

  sim->Unplug();
  ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected() && logBox().find("receiver link was lost") != std::string::npos; }))
      << logBox();
  EXPECT_EQ(LogPane().toStdString(), "Logging to File " + path + ": the receiver link is lost, nothing is recorded");
  EXPECT_THAT(logBox(), HasSubstr("The receiver link was lost: nothing reaches the log file until it is back."));

  m_nNowMs += 42000;
  now += 42;
  auto back = CSimReceiver::Create(CSimReceiver::Link::Pty);
  // The tick's notice, as it reaches the link watch when it comes between the first bytes and the
  // probe's answer.
  if (loggingTickFirst) CTVXVeviROConfigurator::GetInstance()->GetLinkWatch().NoteLinkBack(m_nNowMs);
  ASSERT_NO_FATAL_FAILURE(Connect(*back));
  const std::string gap = "Logging to File " + path + " (the receiver link was lost: a gap of 42 s in the log)";
  EXPECT_TRUE(RunEventsUntil([&] { return LogPane().toStdString() == gap; })) << LogPane().toStdString();
  ASSERT_TRUE(RunEventsUntil([&] { return logBox().find("link is back") != std::string::npos; })) << logBox();
  EXPECT_THAT(logBox(), HasSubstr("The receiver link is back: the log file " + path + " has a gap of 42 s."));
  EXPECT_EQ(logging.GetLogFilePath(), path);
  back->Send("[NOTE]after the gap\r\n");
  ASSERT_TRUE(RunEventsUntil([&] { return TempDir::ReadFile(path).find("after the gap") != std::string::npos; }));
  logging.FinishLogging();
}

INSTANTIATE_TEST_SUITE_P(Orders, LoggingAcrossALostLink, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "LoggingTickFirst" : "PortDialogFirst"; });

}  // namespace
