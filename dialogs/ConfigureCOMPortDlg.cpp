#include "dialogs/ConfigureCOMPortDlg.h"

#include "app/shell/MainFrameServices.h"
#include "app/shell/ShellIds.h"

CConfigureCOMPortDlg::CConfigureCOMPortDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  CreateModeless(IDD, parent);
}

BOOL CConfigureCOMPortDlg::Disconnect() {
  CloseReceiverPort();
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, "Connected Port: Not Connected");
    frame->SetConnectedPort("");
  }
  return TRUE;
}

int CConfigureCOMPortDlg::GetBaudRate() const { return kBaudRates[m_nBaudIndex]; }

void CConfigureCOMPortDlg::SetBaudRate(int baud) {
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    if (kBaudRates[i] == baud) {
      m_nBaudIndex = i;
      s_nCurrentBaudRate = baud;
      return;
    }
  }
}
