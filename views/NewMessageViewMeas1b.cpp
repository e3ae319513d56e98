#include "views/NewMessageViewMeas1b.h"

CNewMessageViewMeas1b::CNewMessageViewMeas1b(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
