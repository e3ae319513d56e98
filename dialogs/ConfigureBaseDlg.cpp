/*
 * Ties a dialog's registration with the connection manager to the life of its window: OnInitDialog
 * adds the window handle and WM_DESTROY removes it. Closing or cancelling only hides the window,
 * so a hidden dialog stays registered. The manager pointer is tested before each use, as it may be
 * null.
 */
#include "dialogs/ConfigureBaseDlg.h"

#include "io/TVXVeviROConfigurator.h"

CConfigureBaseDlg::CConfigureBaseDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
    if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) manager->RemoveListener(GetSafeHwnd());
    return 0;
  });
}

BOOL CConfigureBaseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The first dialog to register brings the connection manager and its I/O core into being.
  if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) manager->AddListener(GetSafeHwnd());
  return TRUE;
}

CConfigureBaseDlg::~CConfigureBaseDlg() { DestroyWindow(); }

void CConfigureBaseDlg::ProcRxMessage(CTVXVeviROPacket*) {}

void CConfigureBaseDlg::OnBtnClose() { ShowWindow(SW_HIDE); }

void CConfigureBaseDlg::OnCancel() { OnBtnClose(); }

// Call this from the derived class's constructor: during this class's own, virtual calls would not
// reach the derived overrides.
void CConfigureBaseDlg::CreateModeless(UINT templateId, CWnd* parent) { Create(templateId, parent); }

void CConfigureBaseDlg::CloseReceiverPort() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  // The two links are tested separately, so both are closed if both are open.
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsEthernetOpen()) manager->CloseEthernet();
}

void CConfigureBaseDlg::CloseReceiverLogStream() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager && manager->IsStreamOpen(RECEIVER_PORT_INDEX)) manager->CloseStream(RECEIVER_PORT_INDEX);
}
