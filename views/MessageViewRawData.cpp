#include "views/MessageViewRawData.h"

MessageViewRawData::MessageViewRawData(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
