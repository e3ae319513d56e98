#pragma once
// The dashboard: the receiver's summary at a glance; it stays open and subscribed.

#include "views/MessageViewBase.h"

class CMessageViewDashBoard : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 190;
  static constexpr UINT IDC_ALERT_LIST = 1015;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CMessageViewDashBoard(CWnd* parent);

  // The alert list fills the page.
  void LayoutView() override;
};
