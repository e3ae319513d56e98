#include "views/NewMessageViewCorvanta.h"

CNewMessageViewCorvanta::CNewMessageViewCorvanta(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
