// The dashboard with frames from the test frame builder and replies of the simulated receiver:
// its alert list, the battery panes it feeds, its gauges and PVT pane, the coverage map and its
// Refresh requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PumpUntil.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/simreceiver/SimDashboardReplies.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "toolkit/Controls.h"
#include "views/InfoPanelFeed.h"
#include "views/MessageViewDashBoard.h"

using testing::ElementsAre;

namespace {

class DashBoardTest : public testing::Test {
 protected:
  void SetUp() override {
    GetSkyPlotSatellites() = {};
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1000, 800), false));
    m_view = std::make_unique<CMessageViewDashBoard>(&m_host);
    m_shell.ClearCalls();
  }

  void Feed(const std::vector<std::uint8_t>& frame) { m_view->ProcRxMessage(MakePacket(frame).get()); }
  void Feed(const std::string& text) { m_view->ProcRxMessage(MakePacket(text).get()); }
  std::vector<std::string> FeedAndTake(const std::string& text) {
    m_shell.ClearCalls();
    Feed(text);
    return m_shell.Calls();
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CMessageViewDashBoard> m_view;
};


}  // namespace

TEST_F(DashBoardTest, KeywordsFlagsAndPanes) {
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[PVT1B]", "[CHNLSTATUS1B]", "[CVSTATUS1B]", "[CVSATLIST1B]",
                                                             "[DBA]", "[PANICA]", "[BATSTAT]"}));
  EXPECT_EQ(m_view->GetFlags(), VIEW_FLAG_KEEP_SUBSCRIBED);
  struct Pane {
    UINT id;
    const char* caption;
    DWORD options;
  };
  const Pane panes[] = {{7735, "Corvanta", 0x1010}, {7630, "PVT", 0x1010}, {7733, "Velocity & Headings", 0x1013},
                        {7736, "Skyplot", 0x1010},  {7732, "Alerts", 0}};
  for (const Pane& p : panes) {
    CDockingPane* pane = m_view->GetPaneManager().FindPane(p.id);
    ASSERT_NE(pane, nullptr) << p.id;
    EXPECT_EQ(pane->GetTitle(), p.caption);
    EXPECT_EQ(pane->GetOptions(), p.options) << p.caption;
    EXPECT_EQ(pane->GetEffectiveOptions(), p.options | 7) << p.caption;
  }
  CListCtrl* alerts = m_view->GetAlertList();
  ASSERT_NE(alerts, nullptr);
  ASSERT_EQ(alerts->GetColumnCount(), 2);
  EXPECT_EQ(alerts->GetColumnWidth(0), 100);
  // The view never scrolls, whatever its size.
  EXPECT_TRUE(m_view->GetTemplateRect().isEmpty());
}

TEST_F(DashBoardTest, InTheWizardModeTheSkyPlotTakesTheCoverageMapsPlace) {
  m_shell.m_nMode = 3;
  CMessageViewDashBoard wizard(&m_host);
  EXPECT_EQ(wizard.GetPaneManager().FindPane(7735), nullptr);
  EXPECT_EQ(wizard.GetPaneManager().FindPane(7736)->GetOptions(), 0x1000u);
  EXPECT_EQ(wizard.GetPaneManager().FindPane(7630)->GetOptions(), 0x1000u);
  EXPECT_EQ(wizard.GetPaneManager().FindPane(7733)->GetOptions(), 0x1003u);
  EXPECT_NE(wizard.GetPaneManager().FindPane(7732), nullptr);
}

TEST_F(DashBoardTest, AlertsGoOnTopAndTheListKeepsAtMost101) {
  CListCtrl* alerts = m_view->GetAlertList();
  ASSERT_NE(alerts, nullptr);
  for (int i = 0; i < 105; ++i) Feed((i % 2 ? "[DBA]" : "[PANICA]") + std::string("alert ") + std::to_string(i) + "\r\n");
  EXPECT_EQ(alerts->GetItemCount(), 101);
  EXPECT_EQ(alerts->GetItemText(0, 1), "[PANICA]alert 104");
  EXPECT_EQ(alerts->GetItemText(1, 1), "[DBA]alert 103");
  EXPECT_EQ(alerts->GetItemText(100, 1), "[PANICA]alert 4");
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d\\d$").match(alerts->GetItemText(0, 0)).hasMatch())
      << alerts->GetItemText(0, 0).toStdString();
  // Nothing else is an alert.
  Feed("[OK]RTKMODE\r\n");
  EXPECT_EQ(alerts->GetItemCount(), 101);
  m_view->SendCommand(ID_DASHBOARD_CLEAR_ALERTS);
  EXPECT_EQ(alerts->GetItemCount(), 0);
}

TEST_F(DashBoardTest, BatteryRepliesReachTheStatusPanes) {
  struct Case {
    const char* reply;
    int battery1;
    int battery2;
  };
  const Case cases[] = {
      {"[BATSTAT]EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,\r\n", 0, 1},          // battery 2 not installed
      {"[BATSTAT]EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,LOW\r\n", 0, 2},
      {"[BATSTAT]EXT,1,12.6,8.1,21.5,LOWGOOD,7.2,35.0,SWITCHED\r\n", 2, -1},  // LOW beats GOOD
      {"[BATSTAT] EXT , 1, 12.6, 8.1, 21.5, SWITCHED , 7.2, 35.0, GOOD\r\n", -1, 0},
      {"[BATSTAT]\r\n", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(FeedAndTake(c.reply), ElementsAre("SetBattery1Status(" + std::to_string(c.battery1) + ")",
                                                  "SetBattery2Status(" + std::to_string(c.battery2) + ")"))
        << c.reply;
  }
}

TEST_F(DashBoardTest, GaugesFollowValidSolutionsOnly) {
  struct Case {
    double north, east, up;
    double speedValue;
    const char* speedText;
    double heading;
    const char* headingText;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "0.00", 0, "0.00"},
      {3, 4, 0, 13.5, "5.00", 53.130102, "53.13"},
      {-0.009, 0.005, 0, 270 * 0.0100536 / 100, "0.01", 0, "0.00"},  // both below 0.01: heading 0
      {0, -1, 0, 2.7, "1.00", 270, "270.00"},
      {-1, 0, 0, 2.7, "1.00", 180, "180.00"},
      {0, 0, -20, 0, "0.00", 0, "0.00"},         // the speed is the horizontal one
      {150, 0, 0, 270, "100.00", 0, "0.00"},     // speed capped at 100
  };
  CDashBoardGaugeWnd& speed = m_view->GetPaneVelocity().GetSpeedGauge();
  CDashBoardGaugeWnd& heading = m_view->GetPaneVelocity().GetHeadingGauge();
  std::uint32_t tow = 1000;
  for (const Case& c : cases) {
    Feed(PvtFrame(2300, tow += 1000, MovingSolution(c.north, c.east, c.up)).Build());
    EXPECT_NEAR(speed.GetValue(), c.speedValue, 0.01) << c.north << "," << c.east;
    EXPECT_EQ(speed.GetText(), c.speedText);
    EXPECT_NEAR(heading.GetValue(), c.heading, 1e-3) << c.north << "," << c.east;
    EXPECT_EQ(heading.GetText(), c.headingText);
    EXPECT_TRUE(speed.HasValue() && heading.HasValue());
  }
  // A solution without a fix has no speed and no heading: the gauges rest without a value (the
  // last ones beside "Not Navigating" would read as the receiver's present motion).
  PvtValues invalid = MovingSolution(0, 10);
  invalid.navSts = 0;
  Feed(PvtFrame(2300, tow += 1000, invalid).Build());
  for (CDashBoardGaugeWnd* gauge : {&speed, &heading}) {
    EXPECT_EQ(gauge->GetText(), "");
    EXPECT_FALSE(gauge->HasValue());
  }
}

TEST_F(DashBoardTest, SolutionsFillThePvtPane) {
  EXPECT_EQ(PaneTexts(m_view->GetPanePvt()),
            QStringList({"LAT:", QString::fromUtf8("XX°XX'XX.XXXX\""), "LON:", QString::fromUtf8("XX°XX'XX.XXXX\""), "HT:", "XX.XX m",
                         "ALT:", "XX.XX m", "DATUM:", "n/a", "GEOID:", "n/a"}));

  Feed(PvtFrame(2300, 345678, MovingSolution(3, 4)).Build());
  const QString lat = QString::fromUtf8("N  45° 30' 0.0000\""), lon = QString::fromUtf8("W 122° 15' 0.0000\"");
  CPanePVT1B& pvt = m_view->GetPanePvt();
  EXPECT_EQ(pvt.m_strLatitude, lat);
  EXPECT_EQ(pvt.m_strLongitude, lon);
  EXPECT_EQ(pvt.m_strHeight, "123.4560");
  EXPECT_EQ(pvt.m_strAltitude, "143.9560");

  // Not navigating: zeros, south and west, and the texts of no solution.
  PvtValues invalid = MovingSolution(0, 0);
  invalid.navSts = 0x0C;
  Feed(PvtFrame(2300, 400999, invalid).Build());
  const std::string zeroLat = "S   0\xC2\xB0 00' 0.0000\"", zeroLon = "W   0\xC2\xB0 00' 0.0000\"";
  EXPECT_EQ(pvt.m_strLatitude, QString::fromStdString(zeroLat));
  EXPECT_EQ(pvt.m_strLongitude, QString::fromStdString(zeroLon));
  // Rendered, the runs of blanks fold into one.
  EXPECT_EQ(PaneTexts(pvt), QStringList({"LAT:", QString::fromUtf8("S 0° 00' 0.0000\""), "LON:", QString::fromUtf8("W 0° 00' 0.0000\""),
                                         "HT:", "0.0000 m", "ALT:", "0.0000 m", "DATUM:", "Not Navigating", "GEOID:", "Not Navigating"}));

  // The full layout.
  Feed(FullPvtFrame(2300, 402000, 1, 10.5, 20.25).Build());
  EXPECT_EQ(pvt.m_strLatitude, QString::fromUtf8("N  10° 30' 0.0000\""));

  // A solution that does not decode changes nothing.
  Feed(std::string("[PVT1B]\x05\x00xx", 11));
  EXPECT_EQ(pvt.m_strLatitude, QString::fromUtf8("N  10° 30' 0.0000\""));
}

// Shown as printed: seconds that round to 60 carry; a field that is no finite number shows no
// value (no "nan m", no plausible "S 0° 00' 0.0000\""), and a velocity that is no number leaves the
// gauges' arms at rest with no value above them.
TEST_F(DashBoardTest, SecondsNeverReadSixtyAndFieldsThatAreNoNumberShowNothing) {
  CPanePVT1B& pvt = m_view->GetPanePvt();
  Feed(FullPvtFrame(2300, 5000, 1, 10 + 59 / 60.0 + 59.99997 / 3600, 0.25).Build());
  EXPECT_EQ(pvt.m_strLatitude, QString::fromUtf8("N  11° 00' 0.0000\""));

  Feed(FullPvtFrame(2300, 6000, 1, std::nan(""), 0.25, "[PVT1B]", std::nanf(""), std::nanf("")).Build());
  EXPECT_EQ(PaneTexts(pvt), QStringList({"LAT:", "", "LON:", QString::fromUtf8("E 0° 15' 0.0000\""), "HT:", "", "ALT:", "",
                                         "DATUM:", pvt.m_strDatum, "GEOID:", pvt.m_strGeoid.trimmed()}));
  CDashBoardGaugeWnd& speed = m_view->GetPaneVelocity().GetSpeedGauge();
  CDashBoardGaugeWnd& heading = m_view->GetPaneVelocity().GetHeadingGauge();
  EXPECT_EQ(speed.GetText(), "");
  EXPECT_EQ(heading.GetText(), "");
  EXPECT_FALSE(speed.HasValue());
  EXPECT_FALSE(heading.HasValue());

  // An infinite velocity gives no heading either (atan2 would make one of it).
  Feed(FullPvtFrame(2300, 7000, 1, 10.0, 0.25, "[PVT1B]", 5.0f, -INFINITY).Build());
  EXPECT_EQ(heading.GetText(), "");
  EXPECT_FALSE(heading.HasValue());
}

TEST_F(DashBoardTest, TheCorvantaStatusSwitchesTheCoverageMap) {
  FrameBuilder f("[CVSTATUS1B]");
  f.Version(0).U32(609).U8(2).U8(5).Float(160.0).Float(-3.5).Float(1000).Float(20).U32(7).Float(0).U8(0);
  Feed(f.Build());
  EXPECT_EQ(m_view->GetPaneCorvanta().GetChannel(), 609);
  EXPECT_TRUE(m_view->GetPaneCorvanta().FormatMarkup().contains("res://IDR_CORVANTAMAP609"));
}

TEST_F(DashBoardTest, MenuCommandsShowTheirViews) {
  m_view->SendCommand(ID_DASHBOARD_TO_PVT);
  m_view->SendCommand(ID_DASHBOARD_TO_CORVANTA);
  m_view->SendCommand(ID_DASHBOARD_TO_CHANNEL_STATUS);
  EXPECT_THAT(m_shell.Calls(), ElementsAre("ShowView(50112)", "ShowView(50133)", "ShowView(50109)"));
}

// The whole road: the view is active on a live port, a Refresh button asks the simulated receiver
// for everything and its answers reach the frame and the panes.
TEST_F(DashBoardTest, RefreshAsksTheReceiverAndItsAnswersComeBack) {
  RegisterVeviROPortDevices();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  // The frame's own hearing of the receiver, which tells the information panel.
  CInfoPanelFeed feed;
  ASSERT_TRUE(feed.Create(&m_host));
  CSimDashboardReplies replies;
  port->SetCommandHandler([&](const std::string& line) { return replies.Answer(line); });
  EXPECT_STREQ(CMessageViewDashBoard::REFRESH_REQUESTS,
               "[OUTPUT]PVT1B,ONCE\r\n[RTKMODE]\r\n[OUTPUT]ECHODGPSB,ONCE\r\n[OUTPUT]CHNLSTATUS1B,ONCE\r\n"
               "[OUTPUT]CVSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n[BATSTAT]\r\n");

  // Nothing open: nothing sent, nothing reported.
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(CMessageViewDashBoard::IDP_CORVANTA)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));

  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntil([&] { return !SubscribedDevices("[BATSTAT]", m_view->GetSafeHwnd()).empty(); }));
  m_shell.ClearCalls();
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(CMessageViewDashBoard::IDP_VELOCITY)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_EQ(ReceivedSoFar(*port), CMessageViewDashBoard::REFRESH_REQUESTS);
  const auto has = [&](const std::string& call) {
    const auto& calls = m_shell.Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  ASSERT_TRUE(PumpUntil([&] { return has("SetBattery2Status(2)") && m_view->GetPaneCorvanta().GetChannel() == 609; }));
  EXPECT_TRUE(has("SetBattery1Status(0)"));
  EXPECT_TRUE(has("SetInfoRtkRole(true, 1234)"));
  EXPECT_TRUE(has("SetInfoRoverCorrections(CMR)"));
  manager->ClosePort(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}

// Whichever view is in front, the dashboard hears the receiver: it subscribes on every link that
// opens and keeps its subscriptions when the frame deactivates the views.
TEST_F(DashBoardTest, StaysSubscribedForTheWholeRun) {
  RegisterVeviROPortDevices();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntil([&] { return SubscribedDevices("[BATSTAT]", m_view->GetSafeHwnd()).size() == 1; }));
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  for (const std::string& keyword : m_view->GetMessages())
    EXPECT_EQ(SubscribedDevices(keyword, m_view->GetSafeHwnd()).size(), 1u) << keyword;
  // A battery report from the receiver reaches the status bar while another view is in front.
  m_shell.ClearCalls();
  port->Send("[BATSTAT]EXT,1,12.6,8.1,21.5,SWITCHED,7.2,35.0,GOOD\r\n");
  ASSERT_TRUE(PumpUntil([&] { return m_shell.Calls().size() >= 2; }));
  EXPECT_THAT(m_shell.Calls(), ElementsAre("SetBattery1Status(-1)", "SetBattery2Status(0)"));
  manager->ClosePort(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}

// The pop-up menus, answered as the user answers them: the first item chosen.
TEST_F(DashBoardTest, PaneMenusLeadToTheirViewsAndTheAlertMenuClears) {
  m_host.ShowWindow(SW_SHOW);
  m_view->MoveWindow(0, 0, 1000, 800);
  m_view->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return m_view->GetPaneManager().FindPane(CMessageViewDashBoard::IDP_ALERTS)->GetChild() != nullptr; }));
  QStringList shown;
  // Waits for the menu to open (however busy the machine), then chooses its first item.
  QTimer chooser;
  chooser.setInterval(20);
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    chooser.stop();
    shown << menu->actions().value(0)->text();
    menu->setActiveAction(menu->actions().value(0));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const auto chooseFirst = [&] { chooser.start(); };
  struct Case {
    UINT pane;
    const char* item;
    const char* call;
  };
  const Case cases[] = {{CMessageViewDashBoard::IDP_PVT, "TO PVT", "ShowView(50112)"},
                        {CMessageViewDashBoard::IDP_VELOCITY, "TO PVT", "ShowView(50112)"},
                        {CMessageViewDashBoard::IDP_CORVANTA, "TO CORVANTA", "ShowView(50133)"},
                        {CMessageViewDashBoard::IDP_SKYPLOT, "TO CHNL STATUS", "ShowView(50109)"}};
  for (const Case& c : cases) {
    m_shell.ClearCalls();
    shown.clear();
    chooseFirst();
    ASSERT_TRUE(m_view->GetPaneManager().FindPane(c.pane)->PressCaptionButton(DOCKPANE_BUTTON_MENU)) << c.pane;
    EXPECT_EQ(shown, QStringList{c.item});
    EXPECT_THAT(m_shell.Calls(), ElementsAre(c.call));
  }
  // The alerts pane has no menu button; its list offers "Clear" on a right click.
  EXPECT_FALSE(m_view->GetPaneManager().FindPane(CMessageViewDashBoard::IDP_ALERTS)->IsCaptionButtonVisible(DOCKPANE_BUTTON_MENU));
  Feed("[DBA]one\r\n");
  shown.clear();
  chooseFirst();
  QTableWidget* table = m_view->GetAlertList()->Table();
  emit table->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(shown, QStringList{"Clear"});
  EXPECT_EQ(m_view->GetAlertList()->GetItemCount(), 0);
}
