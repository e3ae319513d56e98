#include "tests/dialogs/PortDialogFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <fstream>

#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

namespace fs = std::filesystem;

void PortDialogTest::SetUp() {
  RegisterVeviROPortDevices();
  m_sources.sysClassTty = m_temp.Path() / "sys/class/tty";
  m_sources.serialById = m_temp.Path() / "dev/serial/by-id";
  m_sources.devDir = m_temp.Path() / "dev";
  fs::create_directories(m_sources.sysClassTty);
  fs::create_directories(m_sources.devDir);
  CConfigureCOMPortDlg::SetSerialPortSources(m_sources);
  SetStateClock([this] { return m_nNow * 1000; });
}

void PortDialogTest::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->CloseEthernet();
  manager->SetBluetoothLink(false);
  RunQtUntil([] { return false; }, 20);
  CConfigureCOMPortDlg::SetSerialPortSources({});
  SetStateClock(nullptr);
}

std::string PortDialogTest::AddPort(const std::string& name, const std::string& target) {
  const fs::path entry = m_sources.sysClassTty / name;
  fs::create_directories(entry);
  if (name.rfind("rfcomm", 0) != 0) {
    const fs::path device = SysRoot() / "devices" / name;
    fs::create_directories(device);
    fs::create_directory_symlink(device, entry / "device");
  }
  if (name.rfind("ttyS", 0) == 0) std::ofstream(entry / "type") << "4\n";
  const fs::path node = m_sources.devDir / name;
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
  const int index = list->FindStringExact(-1, text);
  if (index < 0) return false;
  list->SetCurSel(index);
  return true;
}

void PortDialogTest::Click(CConfigureCOMPortDlg& dialog, UINT id) {
  CButton* button = dialog.GetDlgItemAs<CButton>(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->IsWindowEnabled()) << id;
  button->Click();
}

void PortDialogTest::SetCheck(CConfigureCOMPortDlg& dialog, UINT id, bool checked) {
  if ((dialog.IsDlgButtonChecked(id) != 0) != checked) Click(dialog, id);
}

bool PortDialogTest::IsEnabled(CConfigureCOMPortDlg& dialog, UINT id) {
  CWnd* control = dialog.GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

bool PortDialogTest::TickUntil(CConfigureCOMPortDlg& dialog, const std::function<bool()>& condition, int timeoutMs) {
  return RunQtUntil(
      [&] {
        if (condition()) return true;
        dialog.SendMessage(WM_TIMER, CConfigureCOMPortDlg::IDD, 0);
        return condition();
      },
      timeoutMs);
}
