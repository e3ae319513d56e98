#include "views/MessageViewDashBoard.h"

CMessageViewDashBoard::CMessageViewDashBoard(CWnd* parent) : CMessageViewBase(IDD, parent) {
  m_nFlags = 5;
  CreateView(IDD, parent);
}

void CMessageViewDashBoard::LayoutView() {
  if (CWnd* alerts = GetDlgItem(IDC_ALERT_LIST)) alerts->MoveWindow(GetClientRect());
}
