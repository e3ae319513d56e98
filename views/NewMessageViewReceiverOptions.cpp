#include "views/NewMessageViewReceiverOptions.h"

CNewMessageViewReceiverOptions::CNewMessageViewReceiverOptions(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
