#include "views/NewMessageViewSkyPlot.h"

CNewMessageViewSkyPlot::CNewMessageViewSkyPlot(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(IDD, parent);
}
