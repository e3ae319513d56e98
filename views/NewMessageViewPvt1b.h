#pragma once
// The position, velocity and time view.

#include <array>

#include "views/MessageViewBase.h"

class CNewMessageViewPvt1b : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  explicit CNewMessageViewPvt1b(CWnd* parent);

  // Stores status text number index (0 to 3); 3 also repaints. Other indexes change nothing.
  void SetStatusText(int index, const QString& text);
  QString GetStatusText(int index) const;

 private:
  std::array<QString, 4> m_strStatus;
};
