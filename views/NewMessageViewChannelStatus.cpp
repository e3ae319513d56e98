#include "views/NewMessageViewChannelStatus.h"

CNewMessageViewChannelStatus::CNewMessageViewChannelStatus(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
}
