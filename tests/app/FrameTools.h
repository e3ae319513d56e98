#pragma once
// The program's tools driven in its main frame: the receiver connected through the port dialog as
// the user connects it, and a tool dialog of the frame by its id.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <memory>

#include "app/DockBarTools.h"
#include "app/MainFrame.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/simreceiver/SimReceiver.h"
#include "toolkit/Controls.h"

// Connects the frame's port dialog to the receiver on its pseudo-terminal at 115200 baud; fails
// the test when the receiver never answers.
inline void ConnectThroughPortDialog(CMainFrame& frame, CSimReceiver& receiver) {
  using PortDlg = CConfigureCOMPortDlg;
  PortDlg& port = *frame.GetDockBarTools().GetPortDialog();
  port.GetDlgItemAs<CButton>(PortDlg::IDC_RADIO_COM)->Click();
  port.GetDlgItemAs<CComboBox>(PortDlg::IDC_COMBO_PORT)->Combo()->lineEdit()->setText(QString::fromStdString(receiver.DevicePath()));
  port.SetBaudRate(115200);
  port.GetDlgItemAs<CButton>(PortDlg::IDC_BTN_CONNECT)->Click();
  ASSERT_TRUE(RunEventsUntil([&] { return port.IsConnected(); })) << "the receiver never answered the port dialog";
}

// The frame's tool dialog of that id, of its class.
template <typename Dialog>
Dialog& FrameTool(CMainFrame& frame, int id) {
  auto* dialog = dynamic_cast<Dialog*>(frame.FindToolDialog(id));
  EXPECT_NE(dialog, nullptr);
  return *dialog;
}
