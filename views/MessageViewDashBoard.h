#pragma once
// The dashboard: the receiver's summary at a glance; it stays open and subscribed.

#include "views/MessageViewBase.h"

class CMessageViewDashBoard : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 190;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CMessageViewDashBoard(CWnd* parent);
};
