// The port dialog end to end: driven by its controls, through the real connection manager, to
// simulated receivers on pseudo-terminals, UDP and TCP; the frame is a fake that records what the
// dialog told it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/ShellIds.h"
#include "dialogs/DeviceChangeMonitor.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/common/Pty.h"
#include "tests/dialogs/PortDialogFixture.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using PortDlg = CConfigureCOMPortDlg;

namespace {

// Takes the override of file permissions from the calling thread while it lives, so that a test
// running as root is refused a file it may not open, as any user would be. Nothing changes for a
// user who never had the override.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_bReduced = syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~WithoutPermissionOverride() {
    if (m_bReduced) syscall(SYS_capset, &m_header, m_saved);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_bReduced = false;
};

// Runs a look at the screen each time a message box comes up, before the box is answered as
// scripted.
class BoxWatch {
 public:
  explicit BoxWatch(std::function<void()> look) : m_look(std::move(look)) {
    m_answer = SetMessageBoxHandler([this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
      m_look();
      return m_answer(owner, text, caption, type);
    });
  }
  ~BoxWatch() { SetMessageBoxHandler(m_answer); }
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

 private:
  std::function<void()> m_look;
  MessageBoxHandler m_answer;
};

constexpr const char* kNotConnected = "Connected Port: Not Connected";

CTVXVeviROConfigurator* Manager() { return CTVXVeviROConfigurator::GetInstance(); }

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

QStringList Items(PortDlg& dialog, UINT listId) {
  QStringList items;
  CComboBox* list = dialog.GetDlgItemAs<CComboBox>(listId);
  for (int i = 0; list && i < list->GetCount(); ++i) items << list->GetLBText(i);
  return items;
}

QString Selected(PortDlg& dialog, UINT listId) {
  CComboBox* list = dialog.GetDlgItemAs<CComboBox>(listId);
  return list && list->GetCurSel() >= 0 ? list->GetLBText(list->GetCurSel()) : QString();
}

std::string PortPane(CFakeShell& shell) { return shell.GetStatusPaneText(ID_INDICATOR_CONTROL_PORT).toStdString(); }

}  // namespace

TEST_F(PortDialogTest, ConnectsOnASerialPortOnceTheReceiverAnswersPing) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  const std::string port = AddPort("ttyS4", sim->DevicePath());
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "115200"));
  SetCheck(dialog, PortDlg::IDC_CHECK_CLOSE_ON_CONNECT, true);
  dialog.ShowWindow(SW_SHOW);
  m_shell.ClearCalls();

  ASSERT_TRUE(AnsweredFirst(dialog, *sim, [&] { Click(dialog, PortDlg::IDC_BTN_CONNECT); }));
  // The port is open and probed; it counts as connected only on the answer.
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_PROBING);
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_RADIO_ETHERNET));
  ASSERT_TRUE(RunQtUntil([&] { return dialog.IsConnected(); }));
  EXPECT_EQ(sim->Commands().front(), "[PING]");
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " at 115200 baud");
  EXPECT_TRUE(m_shell.IsPortActive());
  EXPECT_THAT(m_shell.Calls(), Contains("SetConnectedPort(" + port + ")"));
  EXPECT_EQ(g_strComPort.toStdString(), port);
  EXPECT_EQ(g_nComBaud, 115200);
  EXPECT_EQ(g_strComParity, "N");
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_DISCONNECT));
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_COMBO_PORT));
  // Close-on-connect stored the settings and hid the dialog.
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_THAT(m_shell.Calls(), Contains("SaveConnectionSettings()"));

  // The link carries the receiver's traffic both ways.
  EXPECT_TRUE(dialog.SendCommand("[OUTPUT]PVT1B,ONCE\r\n"));
  EXPECT_TRUE(sim->WaitReceived("[OUTPUT]PVT1B,ONCE\r\n", kEventWaitMs));

  Click(dialog, PortDlg::IDC_BTN_DISCONNECT);
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(PortPane(m_shell), kNotConnected);
  EXPECT_FALSE(m_shell.IsPortActive());
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_RADIO_ETHERNET));
}

TEST_F(PortDialogTest, ASilentPortAsksAndYesKeepsItWhileNoClosesIt) {
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    Pty silent;
    const std::string port = AddPort(answer == IDYES ? "ttyS1" : "ttyS2", silent.SlavePath());
    PortDlg dialog(nullptr);
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
    m_boxes.Clear();
    m_boxes.Answer(answer);
    Click(dialog, PortDlg::IDC_BTN_CONNECT);
    ASSERT_TRUE(RunQtUntil([&] { return m_boxes.Count() == 1; })) << "the question never came";
    const ScriptedMessageBoxes::Box box = m_boxes.Last();
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(box.text,
              "This Port is correctly connected, but did not respond with a PING.\r\n"
              "\r\nIf it is a baud rate mis-match, answer NO, change the baud rate, and try again...\r\n"
              "\r\nIf your task is to load firmware into a non-responseive unit, \r\n"
              "answer YES, then bring up the 'receiver firmware' loader to accomplish that.\r\n"
              "\r\nIf you are not loading a non-responsive unit, answer NO and bring ths receiver online.\r\n");
    // Three probes went out before the question.
    const std::string pings = "[PING]\r\n[PING]\r\n[PING]\r\n";
    EXPECT_EQ(silent.ReadMaster(pings.size()), pings);
    EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
    if (answer == IDYES) {
      EXPECT_TRUE(dialog.IsConnected());
      EXPECT_TRUE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
      EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " at 57600 baud");
      dialog.Disconnect();
    } else {
      EXPECT_FALSE(dialog.IsConnected());
      EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
      EXPECT_EQ(PortPane(m_shell), kNotConnected);
      EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
      EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_BTN_DISCONNECT));
    }
    // No further probes once the question was answered: the probe's tick is gone.
    ASSERT_TRUE(RunQtPosted());
    EXPECT_FALSE(dialog.KillTimer(PortDlg::IDD)) << "the probe still ticks";
    EXPECT_EQ(silent.DrainMaster(), "");
    EXPECT_EQ(m_boxes.Count(), 1u);
  }
}

// The receiver answers only at its own rate; the search tries 57600, 115200, 1200, 2400, ...
// and the connected port names the rate it found.
TEST_F(PortDialogTest, TheBaudSearchFindsTheReceiversRateInItsOrder) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {.nBaud = 9600, .strPortName = ""});
  const std::string port = AddPort("ttyS3", sim->DevicePath());
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "2400"));

  Click(dialog, PortDlg::IDC_BTN_AUTO_BAUD);
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_AUTO_BAUD);
  EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_BAUD), "57600");
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD));
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  ASSERT_TRUE(SearchToConnection(dialog, *sim));

  EXPECT_THAT(sim->LineBauds(), ElementsAre(57600, 115200, 1200, 2400, 4800, 9600));
  EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_BAUD), "9600");
  EXPECT_EQ(g_nComBaud, 9600);
  EXPECT_EQ(dialog.GetBaudRate(), 9600);
  // Found by "[VERSION]", then connected by the "[PING]" probing at that rate.
  const std::vector<std::string> commands = sim->Commands();
  EXPECT_EQ(commands.front(), "[VERSION]");
  EXPECT_EQ(commands.back(), "[PING]");
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " at 9600 baud");
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A line kept connected at a rate the receiver does not speak (Yes to the question, as for a
// firmware load): Auto Baud stays at hand, lets the line go, says each rate it tries and connects
// at the receiver's.
TEST_F(PortDialogTest, AutoBaudLetsGoOfALineConnectedAtTheWrongRateAndFindsTheReceiver) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {.nBaud = 9600, .strPortName = ""});
  const std::string port = AddPort("ttyS7", sim->DevicePath());
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "115200"));
  m_boxes.Answer(IDYES);
  Click(dialog, PortDlg::IDC_BTN_CONNECT);
  for (int tick = 0; tick < 3; ++tick) dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  ASSERT_EQ(m_boxes.Count(), 1u) << "no question after three unanswered pings";
  ASSERT_TRUE(dialog.IsConnected());
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " at 115200 baud");
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD));

  Click(dialog, PortDlg::IDC_BTN_AUTO_BAUD);
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_AUTO_BAUD);
  EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE).toStdString(), "Auto Baud: trying 57600 baud (1 of 8)...");
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD));
  ASSERT_TRUE(SearchToConnection(dialog, *sim));
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " at 9600 baud");
  EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE), QString()) << "the search's note outlives it";
  EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(PortDialogTest, ABaudSearchWithoutAnswerEndsClosedAndSaysSo) {
  Pty silent;
  const std::string port = AddPort("ttyS5", silent.SlavePath());
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
  Click(dialog, PortDlg::IDC_BTN_AUTO_BAUD);
  // Three probes at each of the eight rates, then the tick that ends the search. Each tick is sent
  // by hand once the probe before it is on the line (closing the port drops what it has not
  // written yet), and the loop does not run, so the dialog's own tick never comes between.
  const std::string probe = "[VERSION]\r\n";
  for (int sent = 1; sent <= 24; ++sent) {
    ASSERT_EQ(silent.ReadMaster(probe.size()), probe) << "probe " << sent;
    ASSERT_EQ(m_boxes.Count(), 0u) << "the search ended after " << sent << " probes";
    dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  }
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_THAT(m_boxes.Last().text, HasSubstr("No receiver answered at any baud rate"));
  EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
  EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_BAUD), "57600");
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD));
  EXPECT_EQ(silent.DrainMaster(), "") << "a probe after the last";
}

TEST_F(PortDialogTest, ABaudSearchStopsWhenThePortCannotTakeTheNextRate) {
  Pty silent;
  const std::string port = AddPort("ttyS6", silent.SlavePath());
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
  Click(dialog, PortDlg::IDC_BTN_AUTO_BAUD);
  dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  // The manager lost the port before the next rate: nothing is left to probe.
  Manager()->ClosePort(RECEIVER_PORT_INDEX);
  dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_THAT(m_boxes.Last().text, HasSubstr("could not be set to 115200 baud"));
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
  EXPECT_FALSE(dialog.IsConnected());
  dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  ASSERT_TRUE(RunQtPosted());
  EXPECT_EQ(m_boxes.Count(), 1u) << "the search does not go on";
  EXPECT_FALSE(dialog.KillTimer(PortDlg::IDD)) << "the search still ticks";
}

TEST_F(PortDialogTest, EthernetConnectsOverUdpAndTcpAndReleasesBeforeClosing) {
  for (const CSimReceiver::Link link : {CSimReceiver::Link::Udp, CSimReceiver::Link::Tcp}) {
    const bool tcp = link == CSimReceiver::Link::Tcp;
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    auto sim = CSimReceiver::Create(link);
    PortDlg dialog(nullptr);
    Click(dialog, PortDlg::IDC_RADIO_ETHERNET);
    EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_ETHERNET);
    EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_COMBO_PORT));
    EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_IPADDRESS));
    // A blank address connects nothing.
    dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->ClearAddress();
    Click(dialog, PortDlg::IDC_BTN_CONNECT);
    EXPECT_FALSE(Manager()->IsEthernetOpen());

    dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(127, 0, 0, 1);
    dialog.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, QString::number(sim->Port()));
    Click(dialog, tcp ? PortDlg::IDC_RADIO_TCP1 : PortDlg::IDC_RADIO_UDP1);
    m_shell.ClearCalls();
    Click(dialog, PortDlg::IDC_BTN_CONNECT);
    EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_PINGING);
    const std::string settings = "127.0.0.1," + std::to_string(sim->Port()) + (tcp ? ",1" : ",2");
    EXPECT_THAT(m_shell.Calls(), Contains("SetEthernetConnection(" + settings + ")"));
    EXPECT_THAT(m_shell.Calls(), Contains(std::string("SetEthernetTcp(") + (tcp ? "true" : "false") + ")"));

    ASSERT_TRUE(RunQtUntil([&] { return dialog.IsConnected(); }));
    EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_CONNECTED);
    EXPECT_EQ(PortPane(m_shell), "Connected Port: ETH 127.0.0.1 ");
    // The receiver's parameters for the port the ping reached ("ETH1").
    ASSERT_TRUE(RunQtUntil(
        [&] { return dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE) == "Remote Ethernet Connection Parameters: ON, 0.0.0.0"; }));

    Click(dialog, PortDlg::IDC_BTN_DISCONNECT);
    EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_RELEASING);
    ASSERT_TRUE(RunQtUntil([&] { return !Manager()->IsEthernetOpen(); }));
    EXPECT_THAT(sim->Commands(), ElementsAre("[PING]", "[ETHVCOM]", "[ETHVCOM]ON,0.0.0.0,0"));
    EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_IDLE);
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_EQ(PortPane(m_shell), kNotConnected);
    EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE), "");
  }
}

// A receiver that never answers: four pings, four release commands, then the link closes.
TEST_F(PortDialogTest, ASilentEthernetReceiverIsReleasedAndClosedWithoutAWord) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp);
  sim->SetCommandHandler([](const std::string&) { return std::optional<std::string>(""); });
  PortDlg dialog(nullptr);
  Click(dialog, PortDlg::IDC_RADIO_ETHERNET);
  dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(127, 0, 0, 1);
  dialog.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, QString::number(sim->Port()));
  Click(dialog, PortDlg::IDC_BTN_CONNECT);
  ASSERT_TRUE(TickUntil(dialog, [&] { return !Manager()->IsEthernetOpen(); }));
  ASSERT_TRUE(RunQtUntil([&] { return sim->Commands().size() == 8; }));
  const std::vector<std::string> commands = sim->Commands();
  EXPECT_EQ(Count(commands, "[PING]"), 4);
  EXPECT_EQ(Count(commands, "[ETHVCOM]ON,0.0.0.0,0"), 4);
  EXPECT_EQ(commands[4], "[ETHVCOM]ON,0.0.0.0,0");
  EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_IDLE);
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Bluetooth: the polled device, the keep-alive, a silent receiver's close and reopen (shown as
// lost while closed), and a reopen that fails once the receiver is gone.
TEST_F(PortDialogTest, ABluetoothLinkKeepsAliveClosesReopensAndReportsAFailedReopen) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {.nBaud = 57600, .strPortName = ""});
  bool silent = false;
  sim->SetCommandHandler([&silent](const std::string&) -> std::optional<std::string> {
    if (silent) return std::string();
    return std::nullopt;
  });
  AddPort("ttyS0", "/dev/null");
  const std::string port = AddPort("rfcomm0", sim->DevicePath());
  PortDlg dialog(nullptr);
  Click(dialog, PortDlg::IDC_RADIO_BLUETOOTH);
  EXPECT_TRUE(Manager()->IsBluetoothLink());
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT), QStringList{QString::fromStdString(port)});
  EXPECT_FALSE(IsEnabled(dialog, PortDlg::IDC_COMBO_BAUD));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "57600"));
  Click(dialog, PortDlg::IDC_BTN_CONNECT);
  ASSERT_TRUE(Manager()->IsBluetoothPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(dialog.GetBluetoothState(), BLUETOOTH_STATE_OPENED);
  EXPECT_FALSE(dialog.IsConnected());

  // Nothing before five seconds; then a "[PIOPING]" whose answer connects.
  for (int tick = 0; tick < 3; ++tick) dialog.SendMessage(WM_TIMER, PortDlg::IDD, 0);
  EXPECT_EQ(dialog.GetBluetoothState(), BLUETOOTH_STATE_OPENED) << "probed before five seconds";
  EXPECT_TRUE(sim->Commands().empty());
  m_nNow += 6;
  ASSERT_TRUE(TickUntil(dialog, [&] { return dialog.IsConnected(); }));
  EXPECT_THAT(sim->Commands(), ElementsAre("[PIOPING]"));
  EXPECT_EQ(dialog.GetBluetoothState(), BLUETOOTH_STATE_OPENED);
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " ");

  // The receiver falls silent: probed, closed six seconds later and shown as lost.
  silent = true;
  m_nNow += 6;
  ASSERT_TRUE(TickUntil(dialog, [&] { return dialog.GetBluetoothState() == BLUETOOTH_STATE_PROBED; }));
  m_nNow += 6;
  ASSERT_TRUE(TickUntil(dialog, [&] { return dialog.GetBluetoothState() == BLUETOOTH_STATE_CLOSED; }));
  EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(PortPane(m_shell), kNotConnected);
  EXPECT_FALSE(m_shell.IsPortActive());
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_DISCONNECT)) << "the user can still stop the cycle";
  EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE), "The receiver stopped answering. Reopening...");

  // Eleven seconds later the port reopens at 57600; the receiver is back and the link with it.
  silent = false;
  m_nNow += 11;
  ASSERT_TRUE(TickUntil(dialog, [&] { return dialog.GetBluetoothState() == BLUETOOTH_STATE_OPENED; }));
  EXPECT_TRUE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  m_nNow += 6;
  ASSERT_TRUE(TickUntil(dialog, [&] { return dialog.IsConnected(); }));
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + port + " ");
  EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE), "");

  // Unplugged: the hang-up closes the port at once; the reopen fails and says so.
  sim->Unplug();
  ASSERT_TRUE(RunQtUntil([&] { return dialog.GetBluetoothState() == BLUETOOTH_STATE_CLOSED; }));
  EXPECT_EQ(PortPane(m_shell), kNotConnected);
  // The adapter's node goes with it. Left in place, the link would point at a freed terminal
  // number that another program (a test running beside this one) may have been given since.
  sim.reset();
  std::filesystem::remove(port);
  m_nNow += 11;
  ASSERT_TRUE(TickUntil(dialog, [&] { return m_boxes.Count() == 1; }));
  EXPECT_THAT(m_boxes.Last().text, HasSubstr("could not be reopened"));
  EXPECT_EQ(dialog.GetBluetoothState(), BLUETOOTH_STATE_IDLE);
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_BLUETOOTH);
}

// A USB adapter is a serial line: listed by its node and its by-id name, opened at the rate the
// user sees and chose, and probed; its removal disconnects and brings the dialog up.
TEST_F(PortDialogTest, AUsbAdapterIsProbedAtItsRateAndItsRemovalDisconnectsAndShowsTheDialog) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {.nBaud = 38400, .strPortName = ""});
  const std::string port = AddPort("ttyUSB0", sim->DevicePath());
  const std::string byId = AddByIdLink("usb-FTDI_FT232R_USB_UART_A1-if00-port0", port);
  PortDlg dialog(nullptr);
  Click(dialog, PortDlg::IDC_RADIO_USB);
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT), (QStringList{QString::fromStdString(port), QString::fromStdString(byId)}));
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_COMBO_BAUD));
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(byId)));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "38400"));
  ASSERT_TRUE(AnsweredFirst(dialog, *sim, [&] { Click(dialog, PortDlg::IDC_BTN_CONNECT); }));
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_PROBING);
  EXPECT_FALSE(dialog.IsConnected()) << "connected only on the answer";
  ASSERT_TRUE(RunQtUntil([&] { return dialog.IsConnected(); }));
  EXPECT_THAT(sim->Commands(), ElementsAre("[PING]"));
  EXPECT_EQ(sim->LineBaud(), 38400);
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_USB);
  EXPECT_EQ(dialog.GetCheckedRadioButton(PortDlg::IDC_RADIO_COM, PortDlg::IDC_RADIO_USB), PortDlg::IDC_RADIO_USB);
  EXPECT_EQ(PortPane(m_shell), "Connected Port: " + byId + " at 38400 baud");
  EXPECT_FALSE(dialog.IsWindowVisible());

  // Another device goes: only the list changes.
  DEV_BROADCAST_PORT other{DBT_DEVTYP_PORT, "/dev/ttyUSB7"};
  dialog.SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&other));
  EXPECT_TRUE(dialog.IsConnected());
  EXPECT_FALSE(dialog.IsWindowVisible());

  // A new adapter is offered as soon as it arrives.
  const std::string second = AddPort("ttyACM0", "/dev/null");
  DEV_BROADCAST_PORT arrived{DBT_DEVTYP_PORT, second};
  dialog.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&arrived));
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT),
            (QStringList{QString::fromStdString(port), QString::fromStdString(byId), QString::fromStdString(second)}));
  EXPECT_EQ(PortText(dialog).toStdString(), byId);

  // The connected adapter goes (the kernel names its node, not the by-id name it was opened by):
  // disconnected, and the dialog comes up.
  DEV_BROADCAST_PORT removed{DBT_DEVTYP_PORT, port};
  dialog.SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&removed));
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_EQ(PortPane(m_shell), kNotConnected);
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
}

TEST(DeviceChangeMonitor, KernelEventsBecomePortNotices) {
  struct Case {
    const char* action;
    const char* node;
    WPARAM event;
  };
  for (const Case& c : {Case{"add", "/dev/ttyUSB0", DBT_DEVICEARRIVAL}, Case{"remove", "/dev/ttyACM1", DBT_DEVICEREMOVECOMPLETE},
                        Case{"change", "/dev/ttyS0", DBT_DEVICETYPESPECIFIC}, Case{"bind", "/dev/ttyS0", 0},
                        Case{"remove", "", 0}}) {
    const SDeviceChange change = TranslateDeviceEvent(c.action, c.node);
    EXPECT_EQ(change.nEvent, c.event) << c.action << " " << c.node;
    if (c.event) {
      EXPECT_EQ(change.port.dbcp_devicetype, DBT_DEVTYP_PORT);
      EXPECT_EQ(change.port.dbcp_name, c.node);
    }
  }
}

// A receiver that vanishes (the far end of the line closed) shows as lost at once, and so does a
// port that the connection manager closed under the dialog; a close and reopen elsewhere (a
// loader changing the rate) leaves the link as it is.
TEST_F(PortDialogTest, ALinkThatVanishesOrIsClosedElsewhereShowsAsLost) {
  for (const bool hangUp : {true, false}) {
    SCOPED_TRACE(hangUp ? "hang-up" : "closed elsewhere");
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    const std::string port = AddPort(hangUp ? "ttyS7" : "ttyS8", sim->DevicePath());
    PortDlg dialog(nullptr);
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(port)));
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "115200"));
    ASSERT_TRUE(ConnectSerial(dialog, *sim));
    ASSERT_TRUE(m_shell.IsPortActive());
    if (hangUp) {
      sim->Unplug();
    } else {
      ASSERT_TRUE(Manager()->OpenPort(port + ",57600,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
      // The notices of the close and the open, and the link watch's look at the port.
      ASSERT_TRUE(RunQtPosted());
      dialog.SendMessage(WM_TIMER, PortDlg::LINK_WATCH_TIMER, 0);
      EXPECT_TRUE(dialog.IsConnected()) << "reopened elsewhere";
      Manager()->ClosePort(RECEIVER_PORT_INDEX);
    }
    ASSERT_TRUE(RunQtUntil([&] { return !dialog.IsConnected(); }));
    EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
    EXPECT_EQ(PortPane(m_shell), kNotConnected);
    EXPECT_FALSE(m_shell.IsPortActive());
    EXPECT_TRUE(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE).startsWith("Connection lost: " + QString::fromStdString(port)));
    EXPECT_TRUE(dialog.IsWindowVisible()) << "brought up to connect again";
    EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
    EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
  }
}

// A port that will not open says why; one the user may not open says what to do instead of
// suggesting another port. Behind each box the dialog already shows that attempt's outcome, never
// the note of an earlier one (here a lost link, then the failure before).
TEST_F(PortDialogTest, AFailedOpenSaysWhyAndReturnsToTheComKind) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  const std::string lost = AddPort("ttyS2", sim->DevicePath());
  const std::string usb = AddPort("ttyUSB3", "/dev/null");
  const std::string plain = AddPort("ttyS9", "/dev/null");
  const std::string missing = m_temp.File("no-such-port").string();
  const std::string forbidden = m_temp.WriteFile("forbidden", "").string();
  std::filesystem::permissions(forbidden, std::filesystem::perms::none);
  PortDlg dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(lost)));
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "115200"));
  ASSERT_TRUE(ConnectSerial(dialog, *sim));
  sim->Unplug();
  ASSERT_TRUE(RunQtUntil([&] { return !dialog.IsConnected(); }));
  ASSERT_TRUE(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE).startsWith("Connection lost"));

  // What the status line says while each box is up.
  QStringList notesAtBox;
  BoxWatch watch([&] { notesAtBox << dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE); });
  const std::string advice = "Unable to Connect to port, please consider trying another port.";
  struct Case {
    UINT kind;
    std::string port;  // picked when listed, else typed
    std::string note;
    std::string box;
  };
  const std::vector<Case> cases = {
      {PortDlg::IDC_RADIO_USB, usb, usb + " would not open: it is not a serial port (not a terminal device).",
       advice + "\r\n\r\n" + usb + " would not open: it is not a serial port (not a terminal device)."},
      {PortDlg::IDC_RADIO_COM, missing, missing + " would not open: there is no such device.",
       advice + "\r\n\r\n" + missing + " would not open: there is no such device."},
      {PortDlg::IDC_RADIO_COM, forbidden, forbidden + " would not open: permission denied.",
       "Unable to Connect to port " + forbidden + ": you do not have permission to use it.\r\n\r\n"
       "On Debian, serial ports belong to the group \"dialout\". Add yourself to it (sudo adduser $USER dialout), "
       "log out and in again, then connect."},
      {PortDlg::IDC_RADIO_COM, "", "No port was chosen.",
       advice + "\r\n\r\nNo port was chosen: pick one from the list, or type its device path (such as /dev/ttyUSB0)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Click(dialog, c.kind);
    if (!Pick(dialog, PortDlg::IDC_COMBO_PORT, QString::fromStdString(c.port))) TypePort(dialog, QString::fromStdString(c.port));
    m_boxes.Clear();
    {
      // Root may open anything: without that override it is refused as anyone else would be.
      WithoutPermissionOverride asAnyone;
      Click(dialog, PortDlg::IDC_BTN_CONNECT);
    }
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, c.box);
    EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(notesAtBox.back().toStdString(), c.note);
    EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE).toStdString(), c.note) << "and after it";
    EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
    EXPECT_EQ(dialog.GetCheckedRadioButton(PortDlg::IDC_RADIO_COM, PortDlg::IDC_RADIO_USB), PortDlg::IDC_RADIO_COM);
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_FALSE(Manager()->IsPortOpen(RECEIVER_PORT_INDEX));
  }
  // After a failed USB open the COM kind lists its own ports, the failed one not among them.
  EXPECT_FALSE(Items(dialog, PortDlg::IDC_COMBO_PORT).contains(QString::fromStdString(usb)));
  EXPECT_TRUE(Items(dialog, PortDlg::IDC_COMBO_PORT).contains(QString::fromStdString(plain)));
}

// The port box takes a path the machine does not list (here the simulated receiver's own
// pseudo-terminal), keeps it through a refill and in the settings, probes it as any port, and a
// new dialog brings it back with its line settings; typing adds nothing to the list.
TEST_F(PortDialogTest, ATypedDevicePathConnectsAndIsKeptInTheSettings) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {.nBaud = 19200, .strPortName = ""});
  const QString listed = QString::fromStdString(AddPort("ttyS0", "/dev/null"));
  const QString typed = QString::fromStdString(sim->DevicePath());
  {
    PortDlg dialog(nullptr);
    TypePort(dialog, typed);
    Click(dialog, PortDlg::IDC_RADIO_USB);
    Click(dialog, PortDlg::IDC_RADIO_COM);
    EXPECT_EQ(PortText(dialog), typed);
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "19200"));
    ASSERT_TRUE(ConnectSerial(dialog, *sim));
    EXPECT_THAT(sim->Commands(), ElementsAre("[PING]"));
    EXPECT_EQ(PortPane(m_shell), "Connected Port: " + typed.toStdString() + " at 19200 baud");
    EXPECT_EQ(g_strComPort, typed);
    Click(dialog, PortDlg::IDC_BTN_DISCONNECT);
    m_shell.ClearCalls();
    Click(dialog, IDC_BTN_CLOSE);
    EXPECT_THAT(m_shell.Calls(), Contains("SetConnectionSetting(1, " + typed.toStdString() + ")"));
    EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT), QStringList{listed});
  }
  PortDlg restored(nullptr);
  EXPECT_EQ(PortText(restored), typed);
  EXPECT_EQ(Selected(restored, PortDlg::IDC_COMBO_BAUD), "19200");
  EXPECT_EQ(Items(restored, PortDlg::IDC_COMBO_PORT), QStringList{listed});
}

// A TCP receiver that goes away shows as lost at once, as a serial hang-up does: no typed command
// is needed to find out, the status pane and title no longer name it, and the dialog comes up.
TEST_F(PortDialogTest, ALostTcpReceiverShowsAsLost) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Tcp);
  PortDlg dialog(nullptr);
  Click(dialog, PortDlg::IDC_RADIO_ETHERNET);
  dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(127, 0, 0, 1);
  dialog.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, QString::number(sim->Port()));
  Click(dialog, PortDlg::IDC_RADIO_TCP1);
  ASSERT_TRUE(ConnectSerial(dialog, *sim));
  ASSERT_TRUE(m_shell.IsPortActive());
  m_shell.ClearCalls();

  sim->Unplug();
  ASSERT_TRUE(RunQtUntil([&] { return !dialog.IsConnected(); }));
  EXPECT_FALSE(Manager()->IsEthernetOpen());
  EXPECT_EQ(dialog.GetEthernetState(), ETHERNET_STATE_IDLE);
  EXPECT_EQ(PortPane(m_shell), kNotConnected);
  EXPECT_FALSE(m_shell.IsPortActive());
  EXPECT_THAT(m_shell.Calls(), Contains("SetConnectedPort()"));
  EXPECT_EQ(dialog.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE).toStdString(),
            "Connection lost: 127.0.0.1:" + std::to_string(sim->Port()) + ". The receiver closed the connection.");
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_ETHERNET);
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Each kind lists its own ports, in ascending order; Show All lists every port.
TEST_F(PortDialogTest, EachKindListsItsOwnPorts) {
  // The nodes sit in a folder whose name holds every kind's word: a port's kind is its own, not
  // its folder's.
  m_sources.devDir = m_temp.Path() / "usb-bth-btport-hsf-bluetooth" / "dev";
  std::filesystem::create_directories(m_sources.devDir);
  CConfigureCOMPortDlg::SetSerialPortSources(m_sources);
  const QString plain = QString::fromStdString(AddPort("ttyS0", "/dev/null"));
  const QString usb = QString::fromStdString(AddPort("ttyUSB0", "/dev/null"));
  const QString acm = QString::fromStdString(AddPort("ttyACM0", "/dev/null"));
  const QString bluetooth = QString::fromStdString(AddPort("rfcomm0", "/dev/null"));
  PortDlg dialog(nullptr);
  struct Case {
    UINT radio;
    bool showAll;
    QStringList items;
  };
  const std::vector<Case> cases = {
      {PortDlg::IDC_RADIO_COM, false, {plain}},
      {PortDlg::IDC_RADIO_USB, false, {usb, acm}},
      {PortDlg::IDC_RADIO_BLUETOOTH, false, {bluetooth}},
      {PortDlg::IDC_RADIO_BLUETOOTH, true, {plain, usb, acm, bluetooth}},
      {PortDlg::IDC_RADIO_COM, true, {plain, usb, acm, bluetooth}},
  };
  for (const Case& c : cases) {
    SetCheck(dialog, PortDlg::IDC_CHECK_SHOW_ALL, c.showAll);
    Click(dialog, c.radio);
    EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT), c.items) << c.radio << " " << c.showAll;
  }
  // The selection survives a refill when its port is still listed.
  ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, acm));
  Click(dialog, PortDlg::IDC_RADIO_USB);
  Click(dialog, PortDlg::IDC_CHECK_SHOW_ALL);
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PORT), (QStringList{usb, acm}));
  EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_PORT), acm);
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_BAUD),
            (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  EXPECT_EQ(Items(dialog, PortDlg::IDC_COMBO_PARITY), (QStringList{"None", "Even", "Odd"}));
}

TEST_F(PortDialogTest, TheSettingsAreStoredOnCloseAndRestoredInANewDialog) {
  const QString plain = QString::fromStdString(AddPort("ttyS0", "/dev/null"));
  const QString usb = QString::fromStdString(AddPort("ttyUSB0", "/dev/null"));
  m_shell.SetConnectionSetting(9, "CHECKED");
  {
    PortDlg dialog(nullptr);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(PortDlg::IDC_CHECK_CLOSE_ON_CONNECT));
    // A first start: nothing stored matches, the list keeps its own choice and 57600.
    EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_PORT), plain);
    EXPECT_EQ(Selected(dialog, PortDlg::IDC_COMBO_BAUD), "57600");
    EXPECT_EQ(dialog.GetCheckedRadioButton(PortDlg::IDC_RADIO_UDP1, PortDlg::IDC_RADIO_TCP2), PortDlg::IDC_RADIO_UDP2);

    Click(dialog, PortDlg::IDC_RADIO_USB);
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, usb));
    Click(dialog, PortDlg::IDC_RADIO_COM);
    SetCheck(dialog, PortDlg::IDC_CHECK_SHOW_ALL, true);
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PORT, usb));
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_BAUD, "19200"));
    ASSERT_TRUE(Pick(dialog, PortDlg::IDC_COMBO_PARITY, "Even"));
    SetCheck(dialog, PortDlg::IDC_CHECK_RTS, true);
    dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(10, 1, 2, 3);
    dialog.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, "5017");
    Click(dialog, PortDlg::IDC_RADIO_ETHERNET);
    Click(dialog, PortDlg::IDC_RADIO_TCP2);
    SetCheck(dialog, PortDlg::IDC_CHECK_CLOSE_ON_CONNECT, false);
    dialog.ShowWindow(SW_SHOW);
    m_shell.ClearCalls();
    Click(dialog, IDC_BTN_CLOSE);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_THAT(m_shell.Calls(),
                ElementsAre("SetConnectionSetting(0, ETHERNET)", "SetConnectionSetting(1, " + usb.toStdString() + ")",
                            "SetConnectionSetting(2, 19200)", "SetConnectionSetting(3, Even)",
                            "SetConnectionSetting(4, CHECKED)", "SetConnectionSetting(5, NOTCHECKED)",
                            "SetConnectionSetting(7, 5017)", "SetConnectionSetting(6, 10.1.2.3)",
                            "SetConnectionSetting(8, TCP2)", "SaveConnectionSettings()"));
  }
  PortDlg restored(nullptr);
  EXPECT_EQ(restored.GetPortKind(), PORT_KIND_ETHERNET);
  EXPECT_EQ(restored.GetCheckedRadioButton(PortDlg::IDC_RADIO_COM, PortDlg::IDC_RADIO_USB), PortDlg::IDC_RADIO_ETHERNET);
  std::uint32_t address = 0;
  EXPECT_EQ(restored.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->GetAddress(address), 4);
  EXPECT_EQ(address, 0x0A010203u);
  EXPECT_EQ(restored.GetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT), "5017");
  EXPECT_EQ(restored.GetCheckedRadioButton(PortDlg::IDC_RADIO_UDP1, PortDlg::IDC_RADIO_TCP2), PortDlg::IDC_RADIO_TCP2);
  // Close-on-connect is read, never stored: it keeps its stored value.
  EXPECT_TRUE(restored.IsDlgButtonChecked(PortDlg::IDC_CHECK_CLOSE_ON_CONNECT));
  // The Ethernet kind lists its ports with the COM filter; the stored USB port is not among them,
  // so the serial line's settings stay as they were.
  EXPECT_EQ(Selected(restored, PortDlg::IDC_COMBO_PORT), plain);
  EXPECT_EQ(Selected(restored, PortDlg::IDC_COMBO_BAUD), "57600");

  // With the stored port listed, its line settings come back too.
  m_shell.SetConnectionSetting(0, "COM");
  m_shell.SetConnectionSetting(1, plain.toStdString());
  PortDlg serial(nullptr);
  EXPECT_EQ(serial.GetPortKind(), PORT_KIND_COM);
  EXPECT_EQ(Selected(serial, PortDlg::IDC_COMBO_PORT), plain);
  EXPECT_EQ(Selected(serial, PortDlg::IDC_COMBO_BAUD), "19200");
  EXPECT_EQ(serial.GetBaudRate(), 19200);
  EXPECT_EQ(Selected(serial, PortDlg::IDC_COMBO_PARITY), "Even");
  EXPECT_TRUE(serial.IsDlgButtonChecked(PortDlg::IDC_CHECK_RTS));
  EXPECT_FALSE(serial.IsDlgButtonChecked(PortDlg::IDC_CHECK_DTR));
  // The frame's baud reaches the list when it is one of the eight.
  serial.SetBaudRate(4800);
  EXPECT_EQ(Selected(serial, PortDlg::IDC_COMBO_BAUD), "4800");
  EXPECT_EQ(g_nComBaud, 4800);
  serial.SetBaudRate(250000);
  EXPECT_EQ(serial.GetBaudRate(), 4800);
}
