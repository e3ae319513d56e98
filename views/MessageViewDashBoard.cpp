#include "views/MessageViewDashBoard.h"

CMessageViewDashBoard::CMessageViewDashBoard(CWnd* parent) : CMessageViewBase(IDD, parent) {
  m_dwFlags = 5;  // kept subscribed; no toolbar entry
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
}

void CMessageViewDashBoard::LayoutView() {
  if (CWnd* alerts = GetDlgItem(IDC_ALERT_LIST)) alerts->MoveWindow(GetClientRect());
}
