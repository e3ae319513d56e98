#pragma once
// The receiver options view: options, firmware versions and uploads.

#include "views/MessageViewBase.h"

class CNewMessageViewReceiverOptions : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewReceiverOptions(CWnd* parent);
};
