#include "dialogs/ConfigureLoggingDlg.h"

#include "app/shell/MainFrameServices.h"
#include "platform/MessageBox.h"

CConfigureLoggingDlg::CConfigureLoggingDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnMessage(WM_TIMER, [this](WPARAM id, LPARAM) {
    OnTimer(id);
    return 0;
  });
  CreateModeless(IDD, parent);
}

void CConfigureLoggingDlg::StopLogging() {
  if (m_bShuttingDown) {
    MessageBox(GetSafeHwnd(), "Logging Is Shutting Down - Please Wait a Few Moments...", "Zelvior", MB_OK);
    return;
  }
  m_bShuttingDown = true;
  m_nShutdownTicks = 0;
  m_nShutdownTickLimit = 2;
  SetTimer(IDD, SHUTDOWN_TICK_MS);
}

void CConfigureLoggingDlg::OnTimer(UINT_PTR id) {
  if (id != IDD || !m_bShuttingDown) return;
  if (m_nShutdownTicks++ < m_nShutdownTickLimit) return;
  m_bShuttingDown = false;
  KillTimer(IDD);
  CloseReceiverLogStream();
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetLogFile("");
}
