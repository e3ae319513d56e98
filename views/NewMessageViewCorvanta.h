#pragma once
// The Corvanta view: the correction service's status and satellites.

#include "views/MessageViewBase.h"

class CNewMessageViewCorvanta : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewCorvanta(CWnd* parent);
};
