#pragma once
// The raw data view: the received bytes in hexadecimal or ASCII.

#include "views/MessageViewBase.h"

class MessageViewRawData : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit MessageViewRawData(CWnd* parent);
};
