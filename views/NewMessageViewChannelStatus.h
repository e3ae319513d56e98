#pragma once
// The channel status view: every tracking channel.

#include "views/MessageViewBase.h"

class CNewMessageViewChannelStatus : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 158;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewChannelStatus(CWnd* parent);
};
