#include "views/NewMessageViewChannelStatus.h"

CNewMessageViewChannelStatus::CNewMessageViewChannelStatus(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
