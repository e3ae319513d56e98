#pragma once
// The program's tools driven in its main frame: the receiver connected through the port dialog as
// the user connects it, and a tool dialog of the frame by its id.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <cstddef>
#include <memory>

#include "app/DockBarTools.h"
#include "app/MainFrame.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "platform/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/PumpUntil.h"
#include "tests/simreceiver/SimReceiver.h"
#include "toolkit/Controls.h"

// Connects the frame's port dialog to the receiver as the user does: its pseudo-terminal at 115200
// baud, or 127.0.0.1 and its port over UDP or TCP. It comes back once the link has settled, the
// dialog's whole conversation on connecting answered and handled, so that a case that counts what
// the link brings from then on counts only what its own steps bring:
//   - the ping: the receiver's input is held while Connect goes out, so that its answer is queued
//     before any probing tick can come (a tick would ping again, and that answer come later);
//   - on a network link, the question for the receiver's Ethernet parameters ("[ETHVCOM]") that
//     follows the ping's answer: the dialog's note shows its answer.
// Fails the test when the receiver never answers.
inline void ConnectThroughPortDialog(CMainFrame& frame, CSimReceiver& receiver) {
  using PortDlg = CConfigureCOMPortDlg;
  PortDlg& port = *frame.GetDockBarTools().GetPortDialog();
  // A button the dialog's template lacks (wizard mode) is no click.
  const auto click = [&](UINT id) {
    if (CButton* button = port.GetDlgItemAs<CButton>(id)) button->Click();
  };
  if (receiver.GetLink() == CSimReceiver::Link::Pty) {
    click(PortDlg::IDC_RADIO_COM);
    port.GetDlgItemAs<CComboBox>(PortDlg::IDC_COMBO_PORT)->Combo()->lineEdit()->setText(QString::fromStdString(receiver.DevicePath()));
    port.SetBaudRate(115200);
  } else {
    click(PortDlg::IDC_RADIO_ETHERNET);
    port.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(127, 0, 0, 1);
    port.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, QString::number(receiver.Port()));
    click(receiver.GetLink() == CSimReceiver::Link::Udp ? PortDlg::IDC_RADIO_UDP1 : PortDlg::IDC_RADIO_TCP1);
  }
  receiver.HoldInput(true);
  click(PortDlg::IDC_BTN_CONNECT);
  const std::size_t queued = GetQueuedMessageCount(port.GetSafeHwnd());
  receiver.HoldInput(false);
  ASSERT_TRUE(WaitQueued(port.GetSafeHwnd(), queued + 1)) << "the receiver never answered the port dialog's ping";
  ASSERT_TRUE(RunEventsUntil([&] { return port.IsConnected(); })) << "the port dialog never connected";
  if (port.GetPortKind() != PORT_KIND_ETHERNET) return;
  const auto note = [&] { return port.GetDlgItemText(PortDlg::IDC_STATIC_REMOTE); };
  ASSERT_TRUE(RunEventsUntil([&] { return note().startsWith("Remote Ethernet Connection Parameters"); }))
      << "the receiver never answered the port dialog's [ETHVCOM]; its note: " << note().toStdString();
}

// The frame's tool dialog of that id, of its class.
template <typename Dialog>
Dialog& FrameTool(CMainFrame& frame, int id) {
  auto* dialog = dynamic_cast<Dialog*>(frame.FindToolDialog(id));
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}
