#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QDate>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/KitThemes.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/PortProbe.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/FreshApplication.h"
#include "tests/common/Screenshot.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "io/TVXVeviROPacket.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimReceiver.h"
#include "views/base/MessageViewBase.h"
#include "toolkit/Controls.h"
#include "toolkit/Menu.h"
#include "toolkit/Toolkit.h"
#include "views/MessageViewDashBoard.h"

namespace {

constexpr int kViewOrder[] = {IDS_VIEW_DASHBOARD, IDS_VIEW_PVT,       IDS_VIEW_CORVANTA,
                              IDS_VIEW_CHANNEL_STATUS, IDS_VIEW_MEAS1B, IDS_VIEW_RECEIVER_OPTIONS,
                              IDS_VIEW_SKYPLOT,   IDS_VIEW_NMEA,      IDS_VIEW_RAW_DATA};
constexpr int kToolOrder[] = {IDS_TOOL_DATA_PARSING, IDS_TOOL_SIMULATION, IDS_TOOL_RINEX, IDS_TOOL_QUICKSTART,
                              IDS_TOOL_NAV_MODES,    IDS_TOOL_RADIO,      IDS_TOOL_BATTERIES, IDS_TOOL_ALMANAC};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp.SetRegistryKey(SETTINGS_APP_KEY);
    CMainFrame::SetFirmwareLoadActive(false);
    frame = new CMainFrame;
    theApp.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
    frame->ShowWindow(SW_SHOW);
  }

  void TearDown() override {
    CMainFrame::SetFirmwareLoadActive(false);
    delete frame;
    theApp.m_pMainWnd = nullptr;
    EndAsTheProgramEnds();
  }

  CMessageTab& Tab() { return frame->GetMainView().GetMessageTab(); }
  CMessageViewBase* View(int id) { return frame->FindView(id); }
  static std::uint64_t Handle(const CWnd* window) { return window->GetSafeHwnd().value; }

  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  CMainFrame* frame = nullptr;
};

// Window handles come from one counter, so their order is the order in which the frame made them.
TEST_F(MainFrameTest, BuildsItsPartsInOrder) {
  CDockBarTools& strip = frame->GetDockBarTools();
  ASSERT_NE(strip.GetProfileDialog(), nullptr);
  ASSERT_NE(strip.GetLoggingDialog(), nullptr);
  ASSERT_NE(strip.GetPortDialog(), nullptr);
  std::vector<std::uint64_t> order = {Handle(&frame->GetMainView()),
                                      Handle(&strip),                     Handle(strip.GetProfileDialog()),
                                      Handle(strip.GetLoggingDialog()),   Handle(strip.GetPortDialog()),
                                      Handle(&frame->GetShortcutBar()),   Handle(&frame->GetSplash())};
  for (int id : kViewOrder) order.push_back(Handle(View(id)));
  for (int id : kToolOrder) order.push_back(Handle(frame->FindToolDialog(id)));
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_NE(order[i], 0u) << i;
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  EXPECT_EQ(frame->GetWindowText(), "Zelvior");
  EXPECT_EQ(frame->GetMode(), FRAME_MODE_ADVANCED);
}

TEST_F(MainFrameTest, ViewsAreAddedHiddenWithTheDashboardActive) {
  // These views come first, in this order; a view a later catalogue row adds comes after them,
  // hidden as they are.
  const auto& views = frame->GetViews();
  ASSERT_GE(views.size(), std::size(kViewOrder));
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i < std::size(kViewOrder)) {
      EXPECT_EQ(views[i]->GetViewId(), kViewOrder[i]);
    }
    const bool dashboard = i == 0;
    EXPECT_EQ(views[i]->IsActive(), dashboard) << i;
    EXPECT_EQ(views[i]->IsWindowVisible() != FALSE, dashboard) << i;
  }
  EXPECT_EQ(Tab().GetItemCount(), 1);
  EXPECT_EQ(Tab().GetItemText(0), "Dashboard");
  EXPECT_FALSE(Tab().HasCloseButton(0));
  EXPECT_EQ(Tab().GetSelectedView(), View(IDS_VIEW_DASHBOARD));

  // Every view but the dashboard has a record for the navigator; titles come from the strings.
  const auto& items = frame->GetViewItems();
  ASSERT_EQ(items.size(), views.size() - 1);
  EXPECT_EQ(items[0].title, "PVT");
  EXPECT_EQ(items[7].title, "View Raw Data");
  for (const auto& item : items) EXPECT_FALSE(item.shown);

  const auto& tools = frame->GetToolItems();
  ASSERT_EQ(tools.size(), std::size(kToolOrder));
  for (std::size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i].id, kToolOrder[i]);
    EXPECT_FALSE(tools[i].window->IsWindowVisible()) << i;
    EXPECT_EQ(frame->FindToolDialog(kToolOrder[i])->GetToolId(), kToolOrder[i]);
  }
  EXPECT_EQ(tools[2].title, "RINEX File Processing");
  EXPECT_EQ(tools[2].image, 207);
  EXPECT_EQ(frame->FindView(190), nullptr);
  EXPECT_EQ(frame->FindToolDialog(4), nullptr);
}

TEST_F(MainFrameTest, ShowViewAndCloseAllViews) {
  frame->ShowView(IDS_VIEW_PVT);
  CMessageViewBase* pvt = View(IDS_VIEW_PVT);
  EXPECT_TRUE(pvt->IsActive());
  ASSERT_EQ(Tab().GetItemCount(), 2);
  EXPECT_EQ(Tab().GetCurSel(), 1);
  EXPECT_EQ(Tab().GetItemText(1), "PVT");
  EXPECT_TRUE(Tab().HasCloseButton(1));
  EXPECT_EQ(Tab().GetSelectedView(), pvt);
  EXPECT_TRUE(frame->GetViewItems()[0].shown);

  // Showing it again selects the existing tab; an unknown id does nothing.
  frame->ShowView(IDS_VIEW_NMEA);
  frame->ShowView(IDS_VIEW_PVT);
  frame->ShowView(190);
  EXPECT_EQ(Tab().GetItemCount(), 3);
  EXPECT_EQ(Tab().GetCurSel(), 1);

  frame->ShowToolDialog(IDS_TOOL_RINEX);
  frame->SendCommand(ID_TOOLBAR_CONNECTIONS);
  EXPECT_TRUE(frame->FindToolDialog(IDS_TOOL_RINEX)->IsWindowVisible());
  EXPECT_TRUE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());

  frame->SendCommand(ID_WINDOWS_CLOSE_ALL);
  EXPECT_EQ(Tab().GetItemCount(), 1);
  EXPECT_EQ(Tab().GetItemText(0), "Dashboard");
  EXPECT_FALSE(pvt->IsActive());
  EXPECT_TRUE(View(IDS_VIEW_DASHBOARD)->IsActive());
  for (const auto& item : frame->GetViewItems()) EXPECT_FALSE(item.shown);
  EXPECT_FALSE(frame->FindToolDialog(IDS_TOOL_RINEX)->IsWindowVisible());
  EXPECT_FALSE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());

  // The menu command brings the PVT view back, its tab at the end.
  frame->SendCommand(ID_VIEW_PVT);
  EXPECT_TRUE(pvt->IsActive());
  EXPECT_EQ(Tab().GetItemCount(), 2);
  EXPECT_EQ(Tab().GetItemText(1), "PVT");
}

TEST_F(MainFrameTest, TabCloseButtonRemovesTheTabButKeepsTheViewActive) {
  frame->ShowView(IDS_VIEW_SKYPLOT);
  ASSERT_EQ(Tab().GetItemCount(), 2);
  Tab().PressCloseButton(1);
  EXPECT_EQ(Tab().GetItemCount(), 1);
  EXPECT_TRUE(View(IDS_VIEW_SKYPLOT)->IsActive());
  EXPECT_EQ(Tab().GetSelectedView(), View(IDS_VIEW_DASHBOARD));
  // Shown again, it gets a new tab at the end.
  frame->ShowView(IDS_VIEW_SKYPLOT);
  EXPECT_EQ(Tab().GetItemCount(), 2);
}

// The satellite the Corvanta view decides is in use reaches the dashboard's coverage map, and so
// does the Corvanta view's "none" (0).
TEST_F(MainFrameTest, CorvantaSatelliteInUseReachesTheDashboardMap) {
  auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(View(IDS_VIEW_DASHBOARD));
  ASSERT_NE(dashboard, nullptr);
  const auto feed = [this](const std::string& bytes) {
    CTVXVeviROPacket packet(bytes.data(), bytes.size(), PACKET_KIND_KIVO, 0);
    View(IDS_VIEW_CORVANTA)->ProcRxMessage(&packet);
  };
  feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {609, 143.5, 5, 0x10}}));
  EXPECT_EQ(dashboard->GetPaneCorvanta().GetChannel(), 609);
  feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}}));
  EXPECT_EQ(dashboard->GetPaneCorvanta().GetChannel(), 0);
}

TEST_F(MainFrameTest, NavigatorItemsShowViewsAndTools) {
  EXPECT_EQ(frame->OnTaskPanelNotify(1, ID_TASKGROUP_POST_PROCESSING), 0);
  EXPECT_EQ(Tab().GetItemCount(), 1);
  EXPECT_EQ(frame->OnTaskPanelNotify(1, ID_TASKITEM_RINEX), 0);
  EXPECT_TRUE(frame->FindToolDialog(IDS_TOOL_RINEX)->IsWindowVisible());
  EXPECT_EQ(frame->OnTaskPanelNotify(1, ID_TASKITEM_CHANNEL_STATUS), 0);
  EXPECT_TRUE(View(IDS_VIEW_CHANNEL_STATUS)->IsActive());
  EXPECT_EQ(frame->OnTaskPanelNotify(2, ID_TASKITEM_NMEA), 1);
  EXPECT_FALSE(View(IDS_VIEW_NMEA)->IsActive());
  EXPECT_EQ(frame->OnTaskPanelNotify(3, ID_TASKITEM_NMEA), 0);
}

TEST_F(MainFrameTest, StatusPanesAndTitle) {
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_CONTROL_PORT), "Control port: not connected");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE), "");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY1), "");
  EXPECT_TRUE(frame->GetStatusPaneText(ID_INDICATOR_LOCAL_TIME).contains(QString::number(QDate::currentDate().year())));

  frame->SetBattery1Status(-1);
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY1), "Battery 1 : Time To Replace");
  frame->SetBattery2Status(2);
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY2), "Battery 2: Starting to Run Down");

  frame->SetLogFile("/data/run 1.DAT");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE), "Logging to File /data/run 1.DAT");
  EXPECT_TRUE(frame->IsLogging());
  // A note on the file stays with it: the next file has none.
  frame->SetLogFileNote("the day folder /data/260302 could not be made: Permission denied");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE),
            "Logging to File /data/run 1.DAT (the day folder /data/260302 could not be made: Permission denied)");
  frame->SetLogFile("/data/run 2.DAT");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE), "Logging to File /data/run 2.DAT");
  frame->SetLogFile("");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE), "Log File: None");
  EXPECT_FALSE(frame->IsLogging());

  frame->SetConnectedPort("COM4 115200");
  EXPECT_EQ(frame->GetWindowText(), "Zelvior: COM4 115200");
  EXPECT_TRUE(frame->IsPortActive());
  frame->SetConnectedPort("");
  EXPECT_EQ(frame->GetWindowText(), "Zelvior");
  EXPECT_FALSE(frame->IsPortActive());

  EXPECT_EQ(frame->GetEthernetConnection(), "");
  frame->SetConnectionBaudRate(9600);
  EXPECT_EQ(frame->GetConnectionBaudRate(), 9600);
  frame->SetConnectionBaudRate(9601);
  EXPECT_EQ(frame->GetConnectionBaudRate(), 9600);
}

// The panes go with the frame's window: a service called afterwards (a dialog's late timer) does
// nothing, and the logging flag stays as it was.
TEST_F(MainFrameTest, StatusPaneServicesDoNothingOnceTheWindowIsGone) {
  frame->SetLogFile("/data/run 1.DAT");
  ASSERT_TRUE(frame->IsLogging());
  frame->DestroyWindow();
  frame->SetLogFile("");
  frame->SetBattery1Status(-1);
  frame->SetBattery2Status(2);
  frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, "Control port: COM4");
  frame->UpdateLocalTimePane();
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE), "");
  EXPECT_TRUE(frame->IsLogging());
}

// The skin is loaded by name and the tool tips get their margins and width, as the frame builds.
TEST_F(MainFrameTest, SkinAndToolTipLook) {
  const QString sheet = qApp->styleSheet();
  EXPECT_TRUE(sheet.contains("QToolTip {")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("background-color: #FFFFE1")) << sheet.toStdString();
  EXPECT_EQ(sheet.count("QToolTip { padding: 2px; }"), 1) << sheet.toStdString();
  // A tip wraps at 180 pixels: between words, after a path's separator, and inside a word longer
  // than that; nothing of it is cut.
  const QString text = "The log file /home/operator/" + QString(60, 'd') + "/SBTIP.DAT is written";
  QWidget owner(frame->GetWidget());
  owner.setToolTip(text);
  owner.show();
  QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), owner.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&owner, &event);
  QLabel* tip = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->inherits("QTipLabel") && window->isVisible()) tip = static_cast<QLabel*>(window);
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(QString(tip->text()).remove('\n'), text);
  const QStringList lines = tip->text().split('\n');
  EXPECT_GE(lines.size(), 3);
  for (const QString& line : lines) {
    EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(line.trimmed()), 180) << line.toStdString();
    EXPECT_LE(tip->fontMetrics().horizontalAdvance(line.trimmed()), tip->contentsRect().width()) << line.toStdString();
  }
  QToolTip::hideText();
}

TEST_F(MainFrameTest, InformationPanelReceivesTheTexts) {
  const QString rover = "RTK";
  frame->SetInfoRoverCorrections(rover);
  EXPECT_EQ(frame->GetDockBarTools().GetInfoPanel().GetRoverCorrections(), "RTK");
  SInfoNavSummary summary;
  summary.strGpsWeek = "2345";
  frame->SetInfoNavSummary(summary);
  EXPECT_EQ(frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strGpsWeek, "2345");
}

TEST_F(MainFrameTest, SplashClosesOnTheThirdClockTick) {
  EXPECT_TRUE(frame->GetSplash().IsWindowVisible());
  EXPECT_EQ(frame->GetSplashTicks(), 3);
  EXPECT_TRUE(RunEventsUntil([&] { return frame->GetSplashTicks() == 0; })) << frame->GetSplashTicks() << " ticks left";
  EXPECT_FALSE(frame->GetSplash().IsWindowVisible());
  EXPECT_TRUE(frame->GetSplash().IsWindow());
}

// The splash and the About box stand over the frame, wherever on the screen the frame was placed.
TEST_F(MainFrameTest, SplashAndAboutBoxStandOverTheFrame) {
  CMainFrame* moved = new CMainFrame;
  ASSERT_TRUE(moved->LoadFrame(IDR_MAINFRAME_ADVANCED));
  moved->GetWidget()->resize(FRAME_MIN_WIDTH, FRAME_MIN_HEIGHT);
  moved->GetWidget()->move(160, 140);
  moved->ShowWindow(SW_SHOW);
  const auto splashOffset = [&] {
    return (moved->GetSplash().GetWidget()->geometry().center() - moved->GetWidget()->geometry().center()).manhattanLength();
  };
  EXPECT_TRUE(RunEventsUntil([&] { return splashOffset() <= 40; })) << splashOffset() << " pixels off the frame's centre";
  const QPoint frameCentre = moved->GetWidget()->geometry().center();

  theApp.m_pMainWnd = moved;
  ModalDialogAnswerer answerer(IDOK);
  theApp.OnAppAbout();
  theApp.m_pMainWnd = frame;
  EXPECT_EQ(answerer.TemplateId(), static_cast<unsigned>(IDD_ABOUTBOX));
  EXPECT_LE((answerer.Geometry().center() - frameCentre).manhattanLength(), 40)
      << answerer.Geometry().center().x() << "," << answerer.Geometry().center().y();
  delete moved;
}

// The close policy for each combination of firmware load, logging and a connected port.
struct CloseCase {
  const char* name;
  bool firmware;
  bool logging;
  bool port;
  std::vector<int> answers;
  std::vector<std::string> questions;
  bool closes;
  friend void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }
};

class MainFrameCloseTest : public MainFrameTest, public ::testing::WithParamInterface<CloseCase> {};

const char* const kFirmwareBox = "A Firmware Downline Load is in progress.\nPlease Stop It Before Exiting";
const char* const kLoggingQuestion = "Logging is in progress.\nAre you sure you want to exit?";
const char* const kPortQuestion = "The data communications port is active.\nAre you sure you want to exit?";

TEST_P(MainFrameCloseTest, ClosePolicy) {
  const CloseCase& c = GetParam();
  CMainFrame::SetFirmwareLoadActive(c.firmware);
  if (c.logging) frame->SetLogFile("/data/run.DAT");
  if (c.port) frame->SetConnectedPort("COM4");
  for (int answer : c.answers) boxes.Answer(answer);
  CConfigureLoggingDlg* logging = frame->GetDockBarTools().GetLoggingDialog();

  frame->SendMessage(WM_CLOSE);

  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), c.questions.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].text, c.questions[i]) << i;
  EXPECT_EQ(!frame->IsWindow(), c.closes);
  if (c.closes) {
    // The logging dialog's own timer ran while the frame waited, so logging ended cleanly (the
    // frame ending it itself would have said so in a box of its own).
    EXPECT_FALSE(frame->IsLogging());
    EXPECT_FALSE(frame->IsPortActive());
    EXPECT_FALSE(logging->IsShuttingDown());
  } else {
    EXPECT_EQ(logging->IsShuttingDown(), false);
    EXPECT_EQ(frame->IsLogging(), c.logging);
    EXPECT_EQ(frame->IsPortActive(), c.port);
    EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_CONTROL_PORT), "Control port: not connected");
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllCombinations, MainFrameCloseTest,
    ::testing::Values(
        CloseCase{"Idle", false, false, false, {}, {}, true},
        CloseCase{"LoggingYes", false, true, false, {IDYES}, {kLoggingQuestion}, true},
        CloseCase{"LoggingNo", false, true, false, {IDNO}, {kLoggingQuestion}, false},
        CloseCase{"PortYes", false, false, true, {IDYES}, {kPortQuestion}, true},
        CloseCase{"PortNo", false, false, true, {IDNO}, {kPortQuestion}, false},
        CloseCase{"BothYesYes", false, true, true, {IDYES, IDYES}, {kLoggingQuestion, kPortQuestion}, true},
        CloseCase{"BothYesNo", false, true, true, {IDYES, IDNO}, {kLoggingQuestion, kPortQuestion}, false},
        CloseCase{"BothNo", false, true, true, {IDNO}, {kLoggingQuestion}, false},
        CloseCase{"Firmware", true, false, false, {}, {kFirmwareBox}, false},
        CloseCase{"FirmwareLogging", true, true, false, {}, {kFirmwareBox}, false},
        CloseCase{"FirmwarePort", true, false, true, {}, {kFirmwareBox}, false},
        CloseCase{"FirmwareBoth", true, true, true, {}, {kFirmwareBox}, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A real receiver port, opened through the connection manager: closing the frame and answering
// Yes disconnects it before the window goes.
TEST_F(MainFrameTest, ClosingDisconnectsTheOpenReceiverPort) {
  auto receiver = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_TRUE(receiver);
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  ASSERT_TRUE(manager->OpenPort(receiver->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  frame->SetConnectedPort(receiver->DevicePath());
  boxes.Answer(IDYES);
  frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(frame->IsWindow());
  EXPECT_FALSE(manager->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(boxes.Count(), 1u);
}

// Closing while a real log is written: the frame waits for the logging dialog's own end, however
// late its ticks come, so the stream is closed and the file holds everything the receiver sent
// before the window goes. Only a dialog that never ends is ended by the frame itself, which says
// the log may be incomplete.
TEST_F(MainFrameTest, ClosingWhileLoggingEndsTheLogFirst) {
  for (const bool lastResort : {false, true}) {
    SCOPED_TRACE(lastResort ? "the frame ends logging itself" : "the dialog ends logging");
    if (!frame) {
      frame = new CMainFrame;
      theApp.m_pMainWnd = frame;
      ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
      frame->ShowWindow(SW_SHOW);
    }
    boxes.Clear();
    TempDir folder;
    auto receiver = CSimReceiver::Create(CSimReceiver::Link::Pty);
    CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    ASSERT_TRUE(manager->OpenPort(receiver->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    CConfigureLoggingDlg* logging = frame->GetDockBarTools().GetLoggingDialog();
    logging->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY, QString::fromStdString(folder.Path().string()));
    logging->SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME, "close.DAT");
    logging->CheckDlgButton(CConfigureLoggingDlg::IDC_ROLLOVER, BST_UNCHECKED);
    logging->CheckDlgButton(CConfigureLoggingDlg::IDC_INCLUDE_PROFILE, BST_UNCHECKED);
    logging->SendMessage(WM_COMMAND, CConfigureLoggingDlg::IDC_BTN_START, 0);
    ASSERT_TRUE(frame->IsLogging());
    const std::string path = logging->GetLogFilePath();
    receiver->Stream({"PVT1B"}, 20, 10);
    ASSERT_TRUE(RunEventsUntil([&] { return receiver->StreamedEpochs() >= 10; }));
    const std::string sent = receiver->Sent();
    ASSERT_TRUE(RunEventsUntil([&] { return TempDir::ReadFile(path).size() == sent.size(); }))
        << "the log holds " << TempDir::ReadFile(path).size() << " of " << sent.size() << " bytes";

    if (lastResort) frame->SetCloseWaitLimit(0);
    boxes.Answer(IDYES);
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(frame->IsWindow());
    EXPECT_FALSE(manager->IsStreamOpen(RECEIVER_PORT_INDEX));
    EXPECT_FALSE(logging->IsLoggingActive());
    EXPECT_EQ(TempDir::ReadFile(path), sent);
    ASSERT_EQ(boxes.Count(), lastResort ? 2u : 1u);
    if (lastResort) {
      EXPECT_EQ(boxes.Last().text,
                "Logging did not finish in time while the program closed.\nThe log file " + path + " may be incomplete.");
    }
    delete frame;
    frame = nullptr;
    theApp.m_pMainWnd = nullptr;
    CTVXVeviROConfigurator::DestroyInstance();
  }
}

// The battery panes show the receiver's batteries: they empty when the receiver port closes.
TEST_F(MainFrameTest, TheBatteryPanesEmptyWhenThePortCloses) {
  auto receiver = CSimReceiver::Create(CSimReceiver::Link::Pty);
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  ASSERT_TRUE(manager->OpenPort(receiver->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  frame->SetConnectedPort(receiver->DevicePath());
  CConfigureBaseDlg* batteries = frame->FindToolDialog(IDS_TOOL_BATTERIES);
  ASSERT_NE(batteries, nullptr);
  frame->ShowToolDialog(IDS_TOOL_BATTERIES);
  batteries->SendMessage(WM_COMMAND, CConfigurePentrelBattery::IDC_BTN_REQUEST_STATUS, 0);
  ASSERT_TRUE(RunEventsUntil([&] { return !frame->GetStatusPaneText(ID_INDICATOR_BATTERY2).isEmpty(); }))
      << "the battery report never reached the status bar";
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY1), "Battery 1 : Good");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY2), "Battery 2: Starting to Run Down");

  frame->GetDockBarTools().GetPortDialog()->Disconnect();
  EXPECT_FALSE(manager->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY1), "");
  EXPECT_EQ(frame->GetStatusPaneText(ID_INDICATOR_BATTERY2), "");
  CTVXVeviROConfigurator::DestroyInstance();
}

// A loader whose receiver came back at another rate asks the frame for Auto Baud: the port dialog
// shows and its search starts on the receiver's port, at its first rate.
TEST_F(MainFrameTest, StartAutoBaudShowsThePortDialogSearching) {
  auto receiver = CSimReceiver::Create(CSimReceiver::Link::Pty, {9600, ""});
  CConfigureCOMPortDlg* port = frame->GetDockBarTools().GetPortDialog();
  auto* box = port->GetDlgItemAs<CComboBox>(CConfigureCOMPortDlg::IDC_COMBO_PORT);
  ASSERT_NE(box, nullptr);
  box->Combo()->lineEdit()->setText(QString::fromStdString(receiver->DevicePath()));
  frame->StartAutoBaud();
  EXPECT_TRUE(port->IsWindowVisible());
  EXPECT_EQ(port->GetPortKind(), PORT_KIND_AUTO_BAUD);
  ASSERT_TRUE(receiver->WaitReceived("\r\n", kEventWaitMs)) << "the search sent the receiver nothing";
  EXPECT_EQ(receiver->LineBauds().front(), 57600);
  port->Disconnect();
  CTVXVeviROConfigurator::DestroyInstance();
}

TEST_F(MainFrameTest, ConnectionsRefusedDuringPlayback) {
  EXPECT_EQ(CTVXVeviROConfigurator::GetInstance()->GetPlaybackState(), PLAYBACK_STOPPED);
  frame->OnConnections();
  EXPECT_TRUE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());
  EXPECT_EQ(boxes.Count(), 0u);
}

// The frame keeps its own size on a screen that has room for it, and opens maximised inside the
// room the screen leaves to windows on one that has not: the test screen (800x800), and a
// 1920x1080 one in a child process.
TEST_F(MainFrameTest, OpensNoLargerThanTheScreen) {
  QWidget* window = frame->GetWidget();
  ASSERT_TRUE(RunEventsUntil([&] { return window->isVisible(); }));
  const QRect room = window->screen()->availableGeometry();
  const bool fits = room.width() >= FRAME_WIDTH && room.height() >= FRAME_HEIGHT;
  EXPECT_LE(window->width(), room.width());
  EXPECT_LE(window->height(), room.height());
  EXPECT_EQ(window->isMaximized(), !fits);
  if (fits) {
    EXPECT_EQ(window->size(), QSize(FRAME_WIDTH, FRAME_HEIGHT));
  }
  if (std::getenv("ZELVIOR_BIG_SCREEN_CHILD")) {
    EXPECT_TRUE(fits) << "the child's screen";
    return;
  }
  ASSERT_FALSE(fits) << "the test screen";
  EXPECT_EQ(RunThisTestOnScreen(1920, 1080, "1", "ZELVIOR_BIG_SCREEN_CHILD"), 0);
}

TEST_F(MainFrameTest, ScreenshotOfTheMainWindow) {
  QWidget* widget = frame->GetWidget();
  ASSERT_NE(widget, nullptr);
  // The frame's own docking panes with a caption ("Communication" and "Input Terminal"; the
  // navigator has none), once laid out: each title shown at its full text height.
  const auto captionedDocks = [&] {
    std::vector<std::pair<QDockWidget*, QLabel*>> docks;
    for (QDockWidget* dock : widget->findChildren<QDockWidget*>()) {
      auto* title = dock->findChild<QLabel*>("paneTitle");
      if (!title || !title->isVisible() || title->text().isEmpty()) continue;
      if (dock->parentWidget() != widget) continue;  // a view's own panes
      docks.emplace_back(dock, title);
    }
    return docks;
  };
  const auto laidOut = [&] {
    const auto docks = captionedDocks();
    return docks.size() == 2 && std::all_of(docks.begin(), docks.end(), [](const auto& d) {
             return d.second->height() >= d.second->fontMetrics().height() && d.first->widget() != nullptr;
           });
  };
  ASSERT_TRUE(RunEventsUntil(laidOut)) << captionedDocks().size() << " captioned panes, not both laid out";
  const QImage shot = widget->grab().toImage();
  EXPECT_EQ(shot.size(), widget->size());
  EXPECT_GE(shot.width(), FRAME_MIN_WIDTH);
  EXPECT_GE(shot.height(), FRAME_MIN_HEIGHT);
  const QImage saved = WriteScreenshot(shot, "main_frame.png");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), shot.size());

  // The client area below the tool strip holds the tabs, panes and navigator: many colours.
  QSet<QRgb> colours;
  for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 3) {
    for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20);

  // Each docking pane's caption is whole: its title is visible at its full text height and the
  // pane's content starts below it.
  for (const auto& [dock, title] : captionedDocks()) {
    EXPECT_GE(title->height(), title->fontMetrics().height()) << title->text().toStdString();
    const int captionBottom = title->mapTo(dock, QPoint(0, title->height())).y();
    EXPECT_GE(dock->widget()->geometry().top(), captionBottom) << title->text().toStdString();
  }

  // The information panel's cards are whole: each card's grey frame shows its bottom edge too,
  // so long grey rows come in pairs (top and bottom) inside the panel.
  QWidget* panel = frame->GetDockBarTools().GetInfoPanel().GetWidget();
  const QImage cards = panel->grab().toImage();
  const QRgb frameGrey = qRgb(0xCC, 0xCC, 0xCC);
  std::vector<int> frameRows;
  for (int y = 0; y < cards.height(); ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < cards.width(); ++x) {
      run = cards.pixel(x, y) == frameGrey ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= 40) frameRows.push_back(y);
  }
  ASSERT_GE(frameRows.size(), 2u) << "panel " << cards.width() << "x" << cards.height();
  EXPECT_GT(frameRows.back() - frameRows.front(), 40);
  EXPECT_LT(frameRows.back(), cards.height() - 1);
}

}  // namespace

// The navigator and the tool strip are drawn by the program's themes, not by plain widgets.
TEST_F(MainFrameTest, ThemesDrawTheNavigatorAndToolStrip) {
  CTaskPanelWnd& panel = frame->GetTaskPanel();
  const auto* theme = dynamic_cast<const CTaskPanelWndTheme*>(panel.GetTheme());
  ASSERT_NE(theme, nullptr);
  ASSERT_NE(dynamic_cast<const CShortcutBarWndTheme*>(frame->GetShortcutBar().GetTheme()), nullptr);
  QToolButton* caption = panel.FindItem(ID_TASKGROUP_DETAILED_VIEWS)->Button();
  const auto themeHeight = [&] {
    return std::max(theme->GetCaptionHeight(), theme->MeasureGroupCaption(caption->text(), caption->width()));
  };
  EXPECT_TRUE(RunEventsUntil([&] { return caption->height() == themeHeight(); }))
      << "the group caption is " << caption->height() << " pixels high, the theme asks for " << themeHeight();

  // Around (12, centre): a collapsed group's triangle points right, an expanded one's down.
  const QColor triangle(169, 190, 207);
  panel.SetGroupExpanded(ID_TASKGROUP_DETAILED_VIEWS, false);
  const int y = caption->height() / 2;
  QImage collapsed = caption->grab().toImage();
  EXPECT_EQ(QColor(collapsed.pixel(18, y)), triangle);
  EXPECT_NE(QColor(collapsed.pixel(12, y - 2)), triangle);
  panel.SetGroupExpanded(ID_TASKGROUP_DETAILED_VIEWS, true);
  QImage expanded = caption->grab().toImage();
  EXPECT_EQ(QColor(expanded.pixel(12, y - 2)), triangle);
  EXPECT_NE(QColor(expanded.pixel(15, y + 4)), triangle);

  // A pressed tool-strip button shows black text, whatever the bar's own text colour.
  QToolBar* bar = frame->GetDockBarTools().GetToolBar()->Bar();
  QPalette red = bar->palette();
  red.setColor(QPalette::ButtonText, Qt::red);
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().front()));
  ASSERT_NE(button, nullptr);
  button->setPalette(red);
  auto textColours = [&] {
    const QImage image = button->grab().toImage();
    std::pair<int, int> counts;  // red-ish, black-ish pixels
    for (int yy = image.height() / 2; yy < image.height(); ++yy) {
      for (int xx = 0; xx < image.width(); ++xx) {
        const QColor c(image.pixel(xx, yy));
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++counts.first;
        if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++counts.second;
      }
    }
    return counts;
  };
  EXPECT_GT(textColours().first, 0);
  button->setDown(true);
  const auto pressed = textColours();
  EXPECT_EQ(pressed.first, 0);
  EXPECT_GT(pressed.second, 0);
  button->setDown(false);
}

// A box, a popup menu or a file dialog waits for the user in an event loop of its own, in which
// the frame may close (its own posted close, the end of the program). The window goes with the
// frame's and the call that opened it returns, whoever owned the window: nothing is freed that was
// not allocated.
class FrameClosingUnderALoopTest : public MainFrameTest {};

TEST_F(FrameClosingUnderALoopTest, TheWindowGoesWithTheFrameAndItsCallReturns) {
  TempDir folder;
  struct Case {
    const char* name;
    std::function<void(CMainFrame&)> open;
  };
  const Case cases[] = {
      {"a tool dialog's box",
       [](CMainFrame& f) { MessageBox(f.FindToolDialog(IDS_TOOL_SIMULATION)->GetSafeHwnd(), "A box", "Zelvior", MB_YESNO); }},
      {"the frame's box", [](CMainFrame& f) { MessageBox(f.GetSafeHwnd(), "A box", "Zelvior", MB_OK); }},
      {"a view's popup menu",
       [](CMainFrame& f) { EXPECT_EQ(TrackPopupMenu(IDR_MAINFRAME_ADVANCED, 0, QPoint(20, 20), f.FindView(IDS_VIEW_PVT)), 0u); }},
      {"a tool dialog's file dialog",
       [&folder](CMainFrame& f) {
         PickerRequest request;
         request.kind = PickerRequest::Kind::SaveFile;
         request.initialPath = QString::fromStdString(folder.Path().string());
         request.parent = f.FindToolDialog(IDS_TOOL_RINEX)->GetWidget();
         EXPECT_FALSE(PickPath(request).has_value());
       }},
  };
  // The program's own boxes, not the test's script.
  toolkit::InstallMessageBoxHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!frame) SetUp();
    bool closed = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* open = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
      if (closed || !open || !open->isVisible()) return;
      closed = true;
      frame->SendMessage(WM_CLOSE);
    });
    watch.start();
    c.open(*frame);
    EXPECT_TRUE(closed) << "the window never came up";
    EXPECT_FALSE(frame->IsWindow());
    TearDown();
    frame = nullptr;
    // Closing the main frame ended the application, as closing the program does.
    CFreshApplication().OnTestStart(*testing::UnitTest::GetInstance()->current_test_info());
  }
}
