#include "views/MessageViewRawData.h"

MessageViewRawData::MessageViewRawData(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
}
