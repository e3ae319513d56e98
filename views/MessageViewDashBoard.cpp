#include "views/MessageViewDashBoard.h"

CMessageViewDashBoard::CMessageViewDashBoard(CWnd* parent) : CMessageViewBase(IDD, parent) {
  m_nFlags = 5;
  CreateView(IDD, parent);
}
