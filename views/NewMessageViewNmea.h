#pragma once
// The NMEA view: sentences and their output rates.

#include "views/MessageViewBase.h"

class CNewMessageViewNmea : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewNmea(CWnd* parent);
};
