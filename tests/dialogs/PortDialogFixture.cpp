/*
 * Builds a small tree of serial ports in a temporary directory, points the port dialog at it and
 * works the dialog through its own controls. SetUp installs the port sources and the clock for the
 * whole process, and TearDown takes them back along with the connection manager, so nothing
 * carries over to the next test. The connecting helpers hold the simulated receiver's input while
 * a command goes out, then let it answer and wait until the answer is queued. Only then does the
 * Qt loop run, so the outcome does not hang on how fast the receiver's thread is.
 */
#include "tests/dialogs/PortDialogFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <fstream>

#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PumpUntil.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

namespace fs = std::filesystem;

namespace {

// How the port dialog's status line begins once the receiver's Ethernet parameters came.
constexpr const char* kEthernetParameters = "Remote Ethernet Connection Parameters: ";

}  // namespace

void PortDialogTest::SetUp() {
  RegisterVeviROPortDevices();
  m_sources.sysClassTty = m_temp.Path() / "sys/class/tty";
  m_sources.serialById = m_temp.Path() / "dev/serial/by-id";
  m_sources.devDir = m_temp.Path() / "dev";
  // The by-id directory is not made here: a tree without by-id links has none until AddByIdLink
  // creates it.
  fs::create_directories(m_sources.sysClassTty);
  fs::create_directories(m_sources.devDir);
  CConfigureCOMPortDlg::SetSerialPortSources(m_sources);
  // m_nNow counts seconds and the clock answers a thousand times that, so adding 6 to it moves the
  // clock by 6000. The lambda holds this fixture, which is why TearDown must remove it.
  SetStateClock([this] { return m_nNow * 1000; });
}

void PortDialogTest::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->CloseEthernet();
  manager->SetBluetoothLink(false);
  // Whatever is still posted gets delivered here, while the manager exists, and not in the middle
  // of the next test.
  RunQtPosted();
  // A link the dialog found lost stays so in the manager's watch: the next test's program starts
  // with a new manager, as a program does.
  CTVXVeviROConfigurator::DestroyInstance();
  CConfigureCOMPortDlg::SetSerialPortSources({});
  SetStateClock(nullptr);
}

std::string PortDialogTest::AddPort(const std::string& name, const std::string& target) {
  const fs::path entry = m_sources.sysClassTty / name;
  fs::create_directories(entry);
  // rfind with position 0 tests the start of the name. Every port but an rfcomm one gets a
  // "device" link to a directory of its own.
  if (name.rfind("rfcomm", 0) != 0) {
    const fs::path device = SysRoot() / "devices" / name;
    fs::create_directories(device);
    fs::create_directory_symlink(device, entry / "device");
  }
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the dialog can read it.
  if (name.rfind("ttyS", 0) == 0) std::ofstream(entry / "type") << "4\n";
  const fs::path node = m_sources.devDir / name;
  // The target need not exist for the link to be made, but a name can be added only once:
  // create_symlink throws when the node is already there.
  fs::create_symlink(target, node);
  return node.string();
}

std::string PortDialogTest::AddByIdLink(const std::string& name, const std::string& node) {
  fs::create_directories(m_sources.serialById);
  const fs::path link = m_sources.serialById / name;
  fs::create_symlink(node, link);
  return link.string();
}

void PortDialogTest::TypePort(CConfigureCOMPortDlg& dialog, const QString& text) {
  CComboBox* box = dialog.GetDlgItemAs<CComboBox>(CConfigureCOMPortDlg::IDC_COMBO_PORT);
  ASSERT_NE(box, nullptr);
  // A box that is not editable has no line edit, and the next line would go through a null
  // pointer. ASSERT leaves this function only; the calling test runs on.
  ASSERT_TRUE(box->Combo()->isEditable()) << "the port box takes no typing";
  box->Combo()->lineEdit()->setText(text);
}

QString PortDialogTest::PortText(CConfigureCOMPortDlg& dialog) {
  CComboBox* box = dialog.GetDlgItemAs<CComboBox>(CConfigureCOMPortDlg::IDC_COMBO_PORT);
  return box ? box->GetWindowText() : QString();
}

bool PortDialogTest::Pick(CConfigureCOMPortDlg& dialog, UINT listId, const QString& text) {
  CComboBox* list = dialog.GetDlgItemAs<CComboBox>(listId);
  if (!list) return false;
  // Starting at -1 searches the list from its first item.
  const int index = list->FindStringExact(-1, text);
  if (index < 0) return false;
  list->SetCurSel(index);
  return true;
}

void PortDialogTest::Click(CConfigureCOMPortDlg& dialog, UINT id) {
  CButton* button = dialog.GetDlgItemAs<CButton>(id);
  ASSERT_NE(button, nullptr) << id;
  // A disabled button fails the test instead of being clicked, since a user could not click it
  // either.
  ASSERT_TRUE(button->IsWindowEnabled()) << id;
  button->Click();
}

void PortDialogTest::SetCheck(CConfigureCOMPortDlg& dialog, UINT id, bool checked) {
  // Clicks only when the state differs, so the dialog's own handler runs as for a user and a box
  // already right is left alone.
  if ((dialog.IsDlgButtonChecked(id) != 0) != checked) Click(dialog, id);
}

bool PortDialogTest::IsEnabled(CConfigureCOMPortDlg& dialog, UINT id) {
  CWnd* control = dialog.GetDlgItem(id);
  // A control that does not exist counts as disabled.
  return control && control->IsWindowEnabled();
}

bool PortDialogTest::TickUntil(CConfigureCOMPortDlg& dialog, const std::function<bool()>& condition, int timeoutMs) {
  return RunQtUntil(
      [&] {
        // Tested before the tick, so a condition that already holds costs none, and again after
        // it, because SendMessage has handled the tick by the time it returns.
        if (condition()) return true;
        dialog.SendMessage(WM_TIMER, CConfigureCOMPortDlg::IDD, 0);
        return condition();
      },
      timeoutMs);
}

bool PortDialogTest::AnsweredFirst(CConfigureCOMPortDlg& dialog, CSimReceiver& sim, const std::function<void()>& act) {
  sim.HoldInput(true);
  act();
  // Counted after the command but before the input is released, so the answer cannot be among
  // these messages: with 2 queued, the wait is for a third.
  const std::size_t queued = GetQueuedMessageCount(dialog.GetSafeHwnd());
  sim.HoldInput(false);
  return WaitQueued(dialog.GetSafeHwnd(), queued + 1);
}

bool PortDialogTest::ConnectSerial(CConfigureCOMPortDlg& dialog, CSimReceiver& sim) {
  bool clicked = false;
  const bool answered = AnsweredFirst(dialog, sim, [&] {
    CButton* connect = dialog.GetDlgItemAs<CButton>(CConfigureCOMPortDlg::IDC_BTN_CONNECT);
    // Noted in a variable because the action returns nothing; without a click no ping goes out,
    // and the wait for its answer ends in false.
    clicked = connect && connect->IsWindowEnabled();
    if (clicked) connect->Click();
  });
  EXPECT_TRUE(clicked) << "Connect is not there to click";
  EXPECT_TRUE(answered) << "the receiver never answered the ping";
  // The loop runs only once the answer is queued; running it earlier could let a time-out tick in
  // first.
  if (!clicked || !answered || !RunQtUntil([&] { return dialog.IsConnected(); })) return false;
  // On a network link the answered ping makes the dialog ask for the receiver's parameters; their
  // reply, the last of what connecting brings, has been handled once the dialog shows them.
  if (dialog.GetPortKind() != PORT_KIND_ETHERNET) return true;
  const bool parameters =
      RunQtUntil([&] { return dialog.GetDlgItemText(CConfigureCOMPortDlg::IDC_STATIC_REMOTE).startsWith(kEthernetParameters); });
  EXPECT_TRUE(parameters) << "the receiver's \"[ETHVCOM]\" parameters never came; the dialog shows \""
                          << dialog.GetDlgItemText(CConfigureCOMPortDlg::IDC_STATIC_REMOTE).toStdString() << '"';
  return parameters;
}

bool PortDialogTest::SearchToConnection(CConfigureCOMPortDlg& dialog, CSimReceiver& sim) {
  static const std::string kProbe = "[VERSION]\r\n";
  const HWND window = dialog.GetSafeHwnd();
  // Grows by one probe a turn, as WaitReceived is given all that was sent so far. With the search
  // at 57600 and the receiver at 115200 the loop turns three times, two more probes at the old
  // rate and one at the new, and four are sent in all.
  std::string probes = kProbe;  // the search sent its first at once
  std::size_t queued = 0;
  while (dialog.GetBaudRate() != sim.GetBaud()) {
    if (!sim.WaitReceived(probes, kEventWaitMs)) {
      ADD_FAILURE() << "the probe at " << dialog.GetBaudRate() << " baud never reached the receiver";
      return false;
    }
    sim.HoldInput(true);
    dialog.SendMessage(WM_TIMER, dialog.GetTemplateId(), 0);
    probes += kProbe;
    // Taken with the input still held, so the answer to a probe at the right rate comes on top of
    // this count.
    queued = GetQueuedMessageCount(window);
    sim.HoldInput(false);
    // A search that has ended changes its rate no more, and the loop would wait for a match that
    // cannot come.
    if (dialog.GetPortKind() != PORT_KIND_AUTO_BAUD) {
      ADD_FAILURE() << "the search ended without an answer";
      return false;
    }
  }
  // Unchanged text means that the loop never turned, so the input was never held and no count was
  // taken.
  if (probes == kProbe) {
    ADD_FAILURE() << "the search started at the receiver's rate; its answer may race the tick";
    return false;
  }
  if (!WaitQueued(window, queued + 1)) {
    ADD_FAILURE() << "the receiver never answered the probe at its rate";
    return false;
  }
  // The answer starts the "[PING]" probing at that rate, with its ticks started afresh; its first
  // ping is answered as any ping is.
  EXPECT_TRUE(RunQtUntil([&] { return dialog.GetPortKind() != PORT_KIND_AUTO_BAUD; })) << "the answer was never handled";
  return RunQtUntil([&] { return dialog.IsConnected(); });
}
