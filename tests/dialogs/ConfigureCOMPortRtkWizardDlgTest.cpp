// The wizard mode's port dialog: the port dialog's engine on its serial-only template, against
// simulated receivers on pseudo-terminals and the fake frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/ShellIds.h"
#include "dialogs/ConfigureCOMPortRtkWizardDlg.h"
#include "tests/dialogs/PortDialogFixture.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

using testing::Contains;
using testing::ElementsAre;
using Wizard = CConfigureCOMPortRtkWizardDlg;

namespace {

// Gives an empty string both when the template lacks the list and when nothing is selected (a
// negative index), so a comparison with an expected entry fails instead of dereferencing null.
QString SelectedEntry(CConfigureCOMPortDlg& dialog, UINT listId) {
  CComboBox* list = dialog.GetDlgItemAs<CComboBox>(listId);
  return list && list->GetCurSel() >= 0 ? list->GetLBText(list->GetCurSel()) : QString();
}

}  // namespace

TEST_F(PortDialogTest, TheWizardPortDialogConnectsProbesAndDisconnectsASerialPort) {
  // Created before the dialog because AddPort needs its device path; as locals go in reverse
  // order, the receiver also outlives the dialog.
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  const std::string port = AddPort("ttyS3", sim->DevicePath());
  Wizard dialog(nullptr);
  EXPECT_EQ(dialog.GetTemplateId(), 244u);
  // Serial only: no kind buttons, no Ethernet controls, no "show all".
  for (UINT id : {Wizard::IDC_RADIO_COM, Wizard::IDC_RADIO_ETHERNET, Wizard::IDC_CHECK_SHOW_ALL, Wizard::IDC_IPADDRESS}) {
    // Null means the control is absent from the template, not just hidden as the parity list below
    // is.
    EXPECT_EQ(dialog.GetDlgItem(id), nullptr) << id;
  }
  // The parity list must exist, since the pointer is used unchecked: it is hidden, yet still
  // supplies the parity checked further down.
  EXPECT_FALSE(dialog.GetDlgItem(Wizard::IDC_COMBO_PARITY)->IsWindowVisible());
  ASSERT_TRUE(Pick(dialog, Wizard::IDC_COMBO_PORT, QString::fromStdString(port)));
  ASSERT_TRUE(Pick(dialog, Wizard::IDC_COMBO_BAUD, "115200"));
  dialog.ShowWindow(SW_SHOW);

  ASSERT_TRUE(AnsweredFirst(dialog, *sim, [&] { Click(dialog, Wizard::IDC_BTN_CONNECT); }));
  // Checked before the event loop is pumped for the connection: the port is still being probed
  // here, and IsConnected() turns true only later.
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_PROBING);
  ASSERT_TRUE(RunQtUntil([&] { return dialog.IsConnected(); }));
  // The first command received must be the ping, so nothing else may go out to the receiver ahead
  // of it.
  EXPECT_EQ(sim->Commands().front(), "[PING]");
  EXPECT_EQ(m_shell.GetStatusPaneText(ID_INDICATOR_CONTROL_PORT).toStdString(), "Connected Port: " + port + " at 115200 baud");
  EXPECT_THAT(m_shell.Calls(), Contains("SetConnectedPort(" + port + ")"));
  // The hidden parity list gave the settings its first item.
  EXPECT_EQ(g_strComParity, "N");
  // Auto Baud stays at hand on a connected line, to let it go and find the receiver's rate.
  EXPECT_TRUE(IsEnabled(dialog, Wizard::IDC_BTN_AUTO_BAUD));
  EXPECT_FALSE(IsEnabled(dialog, Wizard::IDC_BTN_CONNECT));

  // No events are pumped after this click, so the disconnect, the pane text and the buttons must
  // all change within it.
  Click(dialog, Wizard::IDC_BTN_DISCONNECT);
  EXPECT_FALSE(dialog.IsConnected());
  EXPECT_EQ(m_shell.GetStatusPaneText(ID_INDICATOR_CONTROL_PORT), "Connected Port: Not Connected");
  EXPECT_TRUE(IsEnabled(dialog, Wizard::IDC_BTN_CONNECT));
  EXPECT_TRUE(IsEnabled(dialog, Wizard::IDC_BTN_AUTO_BAUD));
}

TEST_F(PortDialogTest, TheWizardPortDialogsBaudSearchFindsTheReceiver) {
  SSimReceiverOptions options;
  // The test picks no rate in the dialog; the 9600 expected at the end is the simulated receiver's
  // own.
  options.nBaud = 9600;
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, options);
  const std::string port = AddPort("ttyS3", sim->DevicePath());
  Wizard dialog(nullptr);
  ASSERT_TRUE(Pick(dialog, Wizard::IDC_COMBO_PORT, QString::fromStdString(port)));
  dialog.ShowWindow(SW_SHOW);
  Click(dialog, Wizard::IDC_BTN_AUTO_BAUD);
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_AUTO_BAUD);
  ASSERT_TRUE(SearchToConnection(dialog, *sim));
  EXPECT_EQ(dialog.GetBaudRate(), 9600);
  // The found rate must reach the shared setting as well as the dialog's own answer.
  EXPECT_EQ(g_nComBaud, 9600);
  dialog.Disconnect();
}

// Closing after the advanced dialog stored Ethernet settings: the kind becomes "COM", the serial
// settings are stored, the Ethernet ones and close-on-connect keep their stored values; the
// hidden RTS and DTR boxes keep what was restored.
TEST_F(PortDialogTest, TheWizardPortDialogStoresTheSerialSettingsOnly) {
  // This test never connects, so the port needs no receiver behind it.
  const QString plain = QString::fromStdString(AddPort("ttyS0", "/dev/null"));
  // Indexes 0 to 5 are kind, port, baud, parity, RTS and DTR, 6 to 8 the Ethernet values, and 9 is
  // close-on-connect. RTS and DTR get opposite values, so swapping them would show.
  for (const auto& [index, value] : std::vector<std::pair<int, std::string>>{{0, "ETHERNET"},
                                                                            {1, plain.toStdString()},
                                                                            {2, "19200"},
                                                                            {3, "Odd"},
                                                                            {4, "CHECKED"},
                                                                            {5, "NOTCHECKED"},
                                                                            {6, "10.1.2.3"},
                                                                            {7, "5017"},
                                                                            {8, "TCP2"},
                                                                            {9, "CHECKED"}}) {
    m_shell.SetConnectionSetting(index, value);
  }
  // Built only after the settings are stored, because the checks below expect them restored by
  // construction alone, before the window is shown.
  Wizard dialog(nullptr);
  EXPECT_EQ(dialog.GetPortKind(), PORT_KIND_COM);
  EXPECT_EQ(SelectedEntry(dialog, Wizard::IDC_COMBO_BAUD), "19200");
  EXPECT_EQ(SelectedEntry(dialog, Wizard::IDC_COMBO_PARITY), "Odd");
  EXPECT_TRUE(dialog.IsDlgButtonChecked(Wizard::IDC_CHECK_RTS));
  EXPECT_FALSE(dialog.IsDlgButtonChecked(Wizard::IDC_CHECK_DTR));
  EXPECT_TRUE(dialog.IsDlgButtonChecked(Wizard::IDC_CHECK_CLOSE_ON_CONNECT));
  // Only the baud rate is changed, so the close must store 38400 in place of 19200 and give the
  // other serial values back as restored.
  ASSERT_TRUE(Pick(dialog, Wizard::IDC_COMBO_BAUD, "38400"));
  dialog.ShowWindow(SW_SHOW);
  // Drops the calls recorded so far, leaving only those made by the close for the exact list
  // below.
  m_shell.ClearCalls();
  Click(dialog, IDC_BTN_CLOSE);
  EXPECT_FALSE(dialog.IsWindowVisible());
  // ElementsAre fixes both order and count: six serial settings, then a single save. A write to
  // any of indexes 6 to 9 would fail here.
  EXPECT_THAT(m_shell.Calls(),
              ElementsAre("SetConnectionSetting(0, COM)", "SetConnectionSetting(1, " + plain.toStdString() + ")",
                          "SetConnectionSetting(2, 38400)", "SetConnectionSetting(3, Odd)",
                          "SetConnectionSetting(4, CHECKED)", "SetConnectionSetting(5, NOTCHECKED)",
                          "SaveConnectionSettings()"));
  EXPECT_EQ(m_shell.GetConnectionSetting(6), "10.1.2.3");
  EXPECT_EQ(m_shell.GetConnectionSetting(8), "TCP2");
}
