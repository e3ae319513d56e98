#include "dialogs/ConfigureBaseDlg.h"

CConfigureBaseDlg::CConfigureBaseDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
}

CConfigureBaseDlg::~CConfigureBaseDlg() { DestroyWindow(); }

void CConfigureBaseDlg::ProcRxMessage(CTVXVeviROPacket*) {}

void CConfigureBaseDlg::OnBtnClose() { ShowWindow(SW_HIDE); }

void CConfigureBaseDlg::OnCancel() { OnBtnClose(); }

void CConfigureBaseDlg::CreateModeless(UINT templateId, CWnd* parent) { Create(templateId, parent); }

void CConfigureBaseDlg::CloseReceiverPort() {}

void CConfigureBaseDlg::CloseReceiverLogStream() {}
