// A played-back log and a live receiver are never shown together: the frame refuses its port
// dialog while the playback dialog plays or pauses a log file, a port dialog left open refuses to
// connect then, and no order of Connect, Disconnect, Play, Pause and Stop leaves the status bar,
// the title or the playback dialog telling something else than what is shown, or corrupts memory
// when the frame closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/FreshApplication.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimReceiver.h"
#include "toolkit/Controls.h"
#include "toolkit/Toolkit.h"
#include "views/NewMessageViewReceiverOptions.h"

namespace {

// The program's frame as it starts, with settings of the case's own, scripted boxes and a log of
// fifty solutions to play.
class PlaybackConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp.SetRegistryKey(SETTINGS_APP_KEY);
    frame = new CMainFrame;
    theApp.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
    std::string log;
    for (std::uint32_t i = 0; i < 50; ++i) log += CSimReceiver::BuildMessage("PVT1B", i);
    m_strLog = m_folder.WriteFile("a.DAT", log).string();
  }
  void TearDown() override {
    delete frame;
    theApp.m_pMainWnd = nullptr;
    EndAsTheProgramEnds();
  }

  ScopedConfigHome m_home;
  ScriptedMessageBoxes boxes;
  TempDir m_folder;
  CMainFrame* frame = nullptr;
  std::string m_strLog;
};

TEST_F(PlaybackConnections, PortDialogRefusedWhileAFilePlaysOrPauses) {
  auto* playback = dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION));
  ASSERT_NE(playback, nullptr);
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(m_strLog));
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "100");
  playback->OnBtnPlay();
  ASSERT_EQ(CTVXVeviROConfigurator::GetInstance()->GetPlaybackState(), PLAYBACK_PLAYING);
  for (int state : {PLAYBACK_PLAYING, PLAYBACK_PAUSED}) {
    ASSERT_EQ(CTVXVeviROConfigurator::GetInstance()->GetPlaybackState(), state);
    frame->OnConnections();
    EXPECT_EQ(boxes.Last().text, "Please close the simulation to run port configuration!");
    EXPECT_FALSE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());
    playback->OnBtnPlay();  // pause, then play again
  }
  playback->OnBtnStop();
  boxes.Clear();
  frame->OnConnections();
  EXPECT_TRUE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());
  EXPECT_EQ(boxes.Count(), 0u);
}

// Whether a log plays back is one answer, the connection manager's, whoever opened the playback:
// the frame's Connections command, the port dialog's Connect and a loader refuse alike while its
// playback slot holds a file, playing or paused, and all let the user on once it closed.
TEST_F(PlaybackConnections, APlaybackIsOneAnswerToEveryoneWhoAsks) {
  CConfigureCOMPortDlg* port = frame->GetDockBarTools().GetPortDialog();
  auto* options = dynamic_cast<CNewMessageViewReceiverOptions*>(frame->FindView(IDS_VIEW_RECEIVER_OPTIONS));
  ASSERT_NE(options, nullptr);
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(m_strLog, 100, settings), VEVIRO_OK);
  CTVXVeviROConfigurator& manager = *CTVXVeviROConfigurator::GetInstance();
  ASSERT_TRUE(manager.OpenFileDevice(settings));
  const std::vector<std::pair<const char*, std::function<void()>>> askers = {
      {"the frame's Connections command", [&] { frame->OnConnections(); }},
      {"the port dialog's Connect", [&] { port->SendCommand(CConfigureCOMPortDlg::IDC_BTN_CONNECT); }},
      {"the geoid loader's Start", [&] { options->m_dlgLoadGGM02.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING); }},
  };
  for (const bool paused : {false, true}) {
    if (paused) {
      ASSERT_TRUE(manager.ControlFileDevice("PAUSE", nullptr, 0));
    }
    for (const auto& [name, ask] : askers) {
      SCOPED_TRACE(std::string(name) + (paused ? ", paused" : ", playing"));
      boxes.Clear();
      ask();
      EXPECT_EQ(boxes.Count(), 1u) << "not refused";
      EXPECT_FALSE(port->IsWindowVisible());
      EXPECT_FALSE(manager.IsPortOpen(RECEIVER_PORT_INDEX));
    }
  }
  manager.CloseFileDevice();
  boxes.Clear();
  EXPECT_TRUE(frame->OnConnections());
  EXPECT_TRUE(port->IsWindowVisible());
  EXPECT_EQ(boxes.Count(), 0u);
}

// The log's solutions are of another week than the live receiver's, so what the information
// panel shows says whose it is.
constexpr std::uint16_t kLogWeek = 1111;
constexpr std::uint16_t kLiveWeek = 2222;
constexpr const char* kRefusal = "Please close the simulation to run port configuration!";

// The whole frame, the simulated receiver on a pseudo-terminal and a log of other solutions that
// the playback dialog repeats, with the port dialog shown as the user left it open.
class PlaybackConnectionsTest : public ReceiverLinkFixture {
 protected:
  void Build(int mode = FRAME_MODE_ADVANCED) {
    BuildShownFrame(mode);
    m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    m_sim->SetGpsTime(kLiveWeek, 0);
    m_sim->Stream({"PVT1B"}, 100);
    std::string log;
    for (std::uint32_t i = 0; i < 25; ++i) log += CSimReceiver::BuildMessageAt("PVT1B", i, kLogWeek, 0);
    m_strLog = m_folder.WriteFile("PLAYED.DAT", log).string();
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(m_strLog));
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "20");
    Playback().CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_CHECKED);
    ASSERT_TRUE(frame->OnConnections());
  }

  // The frame goes, as at the end of a test; the next case starts with the application running
  // again (the frame's going ended it, as closing the program does).
  void EndCase() {
    TearDown();
    m_sim.reset();
    CFreshApplication().OnTestStart(*testing::UnitTest::GetInstance()->current_test_info());
  }

  CConfigureSimulationDlg& Playback() { return *dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION)); }
  static CTVXVeviROConfigurator& Manager() { return *CTVXVeviROConfigurator::GetInstance(); }
  static bool LinkOpen() { return Manager().IsPortOpen(RECEIVER_PORT_INDEX) || Manager().IsEthernetOpen(); }
  QString PanelWeek() { return frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strGpsWeek; }

  // Plays the log, or pauses or resumes it, with the playback dialog's button.
  void PressPlay() { Click(Playback(), CConfigureSimulationDlg::IDC_BTN_PLAY); }

  // The panel showed a solution of the log since the call.
  bool AwaitLogSolution() {
    frame->GetDockBarTools().GetInfoPanel().SendMessage(WM_TVX_INFO_NAV_SUMMARY, 0, reinterpret_cast<LPARAM>(&m_blank));
    return RunEventsUntil([&] { return PanelWeek() == QString::number(kLogWeek); });
  }

  // What the frame shows agrees with what is open: a playing or paused log and a receiver link
  // never at once; the status bar's control pane, the title and the playback dialog say which.
  void ExpectTruthful(const std::string& when) {
    SCOPED_TRACE(when);
    const bool playing = Manager().IsFileDeviceOpen();
    EXPECT_FALSE(playing && LinkOpen()) << "a log plays while a receiver link is open";
    const QString bare = frame->GetTitle();
    const QString device = QString::fromStdString(m_sim->DevicePath());
    if (playing) {
      const bool paused = Manager().GetPlaybackState() == PLAYBACK_PAUSED;
      EXPECT_TRUE(paused || Manager().GetPlaybackState() == PLAYBACK_PLAYING) << Manager().GetPlaybackState();
      EXPECT_EQ(ControlPane(), QString::fromStdString("Playback of " + m_strLog) + (paused ? ": paused" : ""));
      EXPECT_EQ(frame->GetWidget()->windowTitle(), bare);
    } else {
      EXPECT_EQ(Manager().GetPlaybackState(), PLAYBACK_STOPPED);
    }
    if (Port().IsConnected()) {
      EXPECT_EQ(ControlPane(), "Connected Port: " + device + " at 115200 baud");
      EXPECT_EQ(frame->GetWidget()->windowTitle(), bare + ": " + device);
    } else if (!playing) {
      EXPECT_TRUE(ControlPane().contains("not connected", Qt::CaseInsensitive)) << ControlPane().toStdString();
      EXPECT_EQ(frame->GetWidget()->windowTitle(), bare);
    }
  }

  CNewMessageViewReceiverOptions& Options() {
    return *dynamic_cast<CNewMessageViewReceiverOptions*>(frame->FindView(IDS_VIEW_RECEIVER_OPTIONS));
  }

  // Opens the receiver's port as a Bluetooth link whose receiver does not answer its keep-alive:
  // probed, then closed to be reopened ten seconds later, and shown as not connected meanwhile.
  void OpenBluetoothAndLoseIt() {
    using PortDlg = CConfigureCOMPortDlg;
    m_sim->SetCommandHandler([](const std::string& line) -> std::optional<std::string> {
      if (line == "[PIOPING]") return std::string();
      return std::nullopt;
    });
    Click(Port(), PortDlg::IDC_RADIO_BLUETOOTH);
    Port().GetDlgItemAs<CComboBox>(PortDlg::IDC_COMBO_PORT)->Combo()->lineEdit()->setText(QString::fromStdString(m_sim->DevicePath()));
    Click(Port(), PortDlg::IDC_BTN_CONNECT);
    ASSERT_EQ(Port().GetBluetoothState(), BLUETOOTH_STATE_OPENED);
    for (const int state : {BLUETOOTH_STATE_PROBED, BLUETOOTH_STATE_CLOSED}) {
      m_nNowMs += (CPortProbe::kBluetoothProbeSeconds + 1) * 1000;
      Port().SendMessage(WM_TIMER, PortDlg::IDD, 0);
      ASSERT_EQ(Port().GetBluetoothState(), state);
    }
    ASSERT_FALSE(LinkOpen());
    ASSERT_TRUE(ControlPane().contains("not connected", Qt::CaseInsensitive)) << ControlPane().toStdString();
  }

  std::unique_ptr<CSimReceiver> m_sim;
  TempDir m_folder;
  std::string m_strLog;
  SInfoNavSummary m_blank;
};

// Wherever a connection or a load can be begun while a log plays or is paused, it is refused with
// its box: the receiver hears nothing, the log plays on in the panel as it did (or stays shown while
// paused), and the status bar, the title and the playback dialog still say a log plays. A
// Bluetooth link that went quiet before the log began, and whose reopen comes due meanwhile, is
// refused the same way. Once the log stopped, the port dialog connects. Each road is a case of its
// own: each builds the whole frame twice, minutes on a crowded machine in a sanitizer's build.
enum class Road { PortConnect, PortConnectOverTcp, PortAutoBaud, StatusBarAutoBaud, FrameConnections, RtkWizardPort,
                  BluetoothReopen, GeoidLoaderStart };
constexpr const char* kRoadNames[] = {"PortConnect",      "PortConnectOverTcp", "PortAutoBaud",    "StatusBarAutoBaud",
                                      "FrameConnections", "RtkWizardPort",      "BluetoothReopen", "GeoidLoaderStart"};

void PrintTo(Road road, std::ostream* out) { *out << kRoadNames[static_cast<int>(road)]; }

class PlaybackConnectionsRoadTest : public PlaybackConnectionsTest, public ::testing::WithParamInterface<Road> {};

TEST_P(PlaybackConnectionsRoadTest, ConnectWhileALogPlaysOrPausesIsRefused) {
  using PortDlg = CConfigureCOMPortDlg;
  constexpr const char* kLoadRefusal = "A log file is playing back.\nPlease stop the playback and connect the receiver before loading.";
  struct Way {
    const char* name;
    int mode;
    // What the user did before the log began (nothing for most roads).
    std::function<void()> before;
    std::function<void()> connect;
    const char* refusal;
    // What the user's steps before the log sent that the receiver may read only after it began.
    const char* sentBefore = "";
  };
  const auto none = [] {};
  // In the order of `Road`.
  const Way ways[] = {
      {"the port dialog's Connect", FRAME_MODE_ADVANCED, none, [this] { Click(Port(), PortDlg::IDC_BTN_CONNECT); }, kRefusal},
      {"the port dialog's Connect over TCP", FRAME_MODE_ADVANCED, none,
       [this] {
         Click(Port(), PortDlg::IDC_RADIO_ETHERNET);
         Port().GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(127, 0, 0, 1);
         Port().SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, "40123");
         Click(Port(), PortDlg::IDC_RADIO_TCP1);
         Click(Port(), PortDlg::IDC_BTN_CONNECT);
       },
       kRefusal},
      {"the port dialog's Auto Baud", FRAME_MODE_ADVANCED, none, [this] { Click(Port(), PortDlg::IDC_BTN_AUTO_BAUD); }, kRefusal},
      {"the status bar's road to Auto Baud", FRAME_MODE_ADVANCED, none, [this] { frame->StartAutoBaud(); }, kRefusal},
      {"the frame's Connections command", FRAME_MODE_ADVANCED, none, [this] { EXPECT_FALSE(frame->OnConnections()); }, kRefusal},
      {"the RTK wizard's port dialog", FRAME_MODE_RTK_WIZARD, none, [this] { Click(Port(), PortDlg::IDC_BTN_CONNECT); }, kRefusal},
      {"a Bluetooth reopen", FRAME_MODE_ADVANCED, [this] { OpenBluetoothAndLoseIt(); },
       [this] {
         m_nNowMs += (CPortProbe::kBluetoothReopenSeconds + 1) * 1000;
         Port().SendMessage(WM_TIMER, PortDlg::IDD, 0);
         EXPECT_EQ(Port().GetBluetoothState(), BLUETOOTH_STATE_IDLE);
       },
       kRefusal, "[PIOPING]\r\n"},
      {"the geoid loader's Start", FRAME_MODE_ADVANCED, none,
       [this] { Options().m_dlgLoadGGM02.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING); }, kLoadRefusal},
  };
  const Way& road = ways[static_cast<int>(GetParam())];
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(std::string(road.name) + (paused ? ", paused" : ", playing"));
    Build(road.mode);
    if (HasFatalFailure()) return;
    PortDlg& port = Port();
    Click(port, PortDlg::IDC_RADIO_COM);
    port.GetDlgItemAs<CComboBox>(PortDlg::IDC_COMBO_PORT)->Combo()->lineEdit()->setText(QString::fromStdString(m_sim->DevicePath()));
    port.SetBaudRate(115200);
    road.before();
    if (HasFatalFailure()) return;
    const std::size_t heard = m_sim->Received().size();
    PressPlay();
    ASSERT_TRUE(AwaitLogSolution());
    if (paused) PressPlay();
    boxes.Clear();
    road.connect();
    EXPECT_EQ(boxes.Count(), 1u);
    if (boxes.Count() > 0) {
      EXPECT_EQ(boxes.Last().text, road.refusal);
    }
    EXPECT_FALSE(LinkOpen());
    EXPECT_FALSE(port.IsConnected());
    ExpectTruthful("after the refusal");
    // What the log showed stays shown: no receiver's ending is the log's.
    EXPECT_EQ(PanelWeek(), QString::number(kLogWeek));
    if (!paused) {
      // The log goes on alone: the receiver's solutions never reach the panel.
      ASSERT_TRUE(AwaitLogSolution());
      std::string since = m_sim->Received().substr(heard);
      if (since.starts_with(road.sentBefore)) since.erase(0, std::string_view(road.sentBefore).size());
      EXPECT_EQ(since, "");
    }
    EXPECT_EQ(Manager().GetPlaybackState(), paused ? PLAYBACK_PAUSED : PLAYBACK_PLAYING);
    // Stopped, the port dialog connects, and the receiver's values are shown.
    Click(Playback(), CConfigureSimulationDlg::IDC_BTN_STOP);
    ExpectTruthful("once the log stopped");
    boxes.Clear();
    m_sim->SetCommandHandler(nullptr);
    Connect(*m_sim);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() > 0 ? boxes.Last().text : std::string());
    ASSERT_TRUE(RunEventsUntil([&] { return PanelWeek() == QString::number(kLiveWeek); }));
    ExpectTruthful("connected once the log stopped");
    EndCase();
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, PlaybackConnectionsRoadTest,
                         ::testing::Values(Road::PortConnect, Road::PortConnectOverTcp, Road::PortAutoBaud,
                                           Road::StatusBarAutoBaud, Road::FrameConnections, Road::RtkWizardPort,
                                           Road::BluetoothReopen, Road::GeoidLoaderStart),
                         [](const ::testing::TestParamInfo<Road>& info) { return kRoadNames[static_cast<int>(info.param)]; });

// A step of the user's, and an order of them around a playback that repeats. Each runs through
// the dialogs' buttons in real message boxes, each answered in its own event loop as the user
// answers it; the frame is closed at the end, the last order while the refusal's box is still up.
enum class Step { Connect, Disconnect, Play, Stop, Close, CloseUnderTheRefusal };
struct Order {
  const char* name;
  std::vector<Step> steps;
};
using S = Step;
const Order kOrders[] = {
    // Play, Pause, Play again and Stop, each beside a refused Connect; then a live link and a
    // refused Play; closed with nothing open.
    {"PlayPauseAndStopBesideConnect",
     {S::Play, S::Connect, S::Play, S::Connect, S::Play, S::Stop, S::Connect, S::Play, S::Disconnect, S::Play, S::Stop,
      S::Close}},
    // Connected, a refused Play, a playback between two links; closed while connected.
    {"APlaybackBetweenTwoLinks", {S::Connect, S::Play, S::Disconnect, S::Play, S::Play, S::Connect, S::Stop, S::Connect, S::Close}},
    // Closed while a log plays, and while it is paused.
    {"ClosedWhileALogPlays", {S::Connect, S::Disconnect, S::Play, S::Disconnect, S::Close}},
    {"ClosedWhileALogPauses", {S::Play, S::Play, S::Connect, S::Close}},
    // As a user met it: the dialog left open after a Disconnect, Connect while a log repeats,
    // Disconnect and Stop, and the frame closed while the box of the refusal is still up.
    {"ClosedUnderTheRefusal",
     {S::Connect, S::Disconnect, S::Play, S::Connect, S::Disconnect, S::Stop, S::Play, S::CloseUnderTheRefusal}},
};

void PrintTo(const Order& order, std::ostream* out) { *out << order.name; }

// Each order is a case of its own, as each builds the whole frame.
class PlaybackConnectionsOrderTest : public PlaybackConnectionsTest, public ::testing::WithParamInterface<Order> {};

TEST_P(PlaybackConnectionsOrderTest, NoOrderOfConnectDisconnectPlayPauseAndStopMisleadsOrCorrupts) {
  const std::vector<Step>& order = GetParam().steps;
  // Real boxes, as the program shows them; the frame's questions on closing are answered Yes.
  toolkit::InstallMessageBoxHandler();
  const MessageBoxHandler real = SetMessageBoxHandler(nullptr);
  std::vector<std::string> texts;
  SetMessageBoxHandler([&](HWND owner, const std::string& text, const std::string& caption, UINT type) {
    texts.push_back(text);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : real(owner, text, caption, type);
  });
  Build();
  if (HasFatalFailure()) return;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string when = "step " + std::to_string(i + 1);
    SCOPED_TRACE(when);
    texts.clear();
    const bool playing = Manager().IsFileDeviceOpen();
    const bool connected = Port().IsConnected();
    bool closedUnderTheBox = false;
    const auto step = [&] {
      switch (order[i]) {
        case S::Connect:
          if (playing) Click(Port(), CConfigureCOMPortDlg::IDC_BTN_CONNECT);
          else if (!connected) Connect(*m_sim);
          break;
        case S::Disconnect: Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT); break;
        case S::Play: PressPlay(); break;
        case S::Stop: Click(Playback(), CConfigureSimulationDlg::IDC_BTN_STOP); break;
        case S::Close: frame->SendMessage(WM_CLOSE); break;
        case S::CloseUnderTheRefusal: Click(Port(), CConfigureCOMPortDlg::IDC_BTN_CONNECT); break;
      }
    };
    // Each box is answered in its own loop; the last order closes the frame under it.
    RunAnsweringModals(step, [&](QWidget*) {
      if (order[i] != S::CloseUnderTheRefusal) return;
      closedUnderTheBox = true;
      frame->SendMessage(WM_CLOSE);
    });
    if (order[i] == S::CloseUnderTheRefusal) {
      EXPECT_TRUE(closedUnderTheBox);
    }
    if (order[i] == S::Connect && playing) {
      EXPECT_EQ(texts, std::vector<std::string>{kRefusal});
    }
    if (order[i] == S::Play && connected) {
      EXPECT_EQ(texts, std::vector<std::string>{"Please close the port before running a simulation!"});
    }
    if (!frame->IsWindow()) break;
    ASSERT_TRUE(PumpPosted());
    ExpectTruthful(when);
    if (Manager().IsFileDeviceOpen() && Manager().GetPlaybackState() == PLAYBACK_PLAYING) {
      EXPECT_TRUE(AwaitLogSolution());
    }
    if (Port().IsConnected()) {
      EXPECT_TRUE(RunEventsUntil([&] { return PanelWeek() == QString::number(kLiveWeek); }));
    }
  }
  EXPECT_FALSE(frame->IsWindow()) << "the frame did not close";
  EndCase();
  SetMessageBoxHandler(real);
}

INSTANTIATE_TEST_SUITE_P(Orders, PlaybackConnectionsOrderTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& info) { return info.param.name; });

}  // namespace
