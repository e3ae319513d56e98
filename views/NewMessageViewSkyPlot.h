#pragma once
// The sky plot view: where the satellites are.

#include "views/MessageViewBase.h"

class CNewMessageViewSkyPlot : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewSkyPlot(CWnd* parent);
};
