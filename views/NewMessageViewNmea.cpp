#include "views/NewMessageViewNmea.h"

CNewMessageViewNmea::CNewMessageViewNmea(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
