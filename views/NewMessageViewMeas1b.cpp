#include "views/NewMessageViewMeas1b.h"

CNewMessageViewMeas1b::CNewMessageViewMeas1b(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
}
