#pragma once
// The measurements view: raw measurements per signal.

#include "views/MessageViewBase.h"

class CNewMessageViewMeas1b : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 157;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewMeas1b(CWnd* parent);
};
