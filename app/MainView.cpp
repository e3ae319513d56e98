/*
 * Keeps the message tab filling the window inside its border: creation and each WM_SIZE run the
 * same layout step, which does nothing until the tab exists.
 */
#include "app/MainView.h"

#include "app/Resource.h"

CMainView::CMainView() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    LayoutTab();
    return 0;
  });
}

CMainView::~CMainView() { DestroyWindow(); }

BOOL CMainView::Create(CWnd* parent, UINT id) {
  if (!COfficeBorder::Create(parent, id)) return FALSE;
  if (!m_wndTab.Create(this, IDC_MESSAGE_TAB, GetClientRect())) return FALSE;
  SetWindowText("CMessageFrame");
  LayoutTab();
  return TRUE;
}

void CMainView::LayoutTab() {
  if (!m_wndTab.IsWindow()) return;
  m_wndTab.MoveWindow(GetInnerRect());
}
