#include "views/NewMessageViewPvt1b.h"

CNewMessageViewPvt1b::CNewMessageViewPvt1b(CWnd* parent) : CMessageViewBase(IDD, parent) {
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
}

void CNewMessageViewPvt1b::SetStatusText(int index, const QString& text) {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return;
  m_strStatus[static_cast<std::size_t>(index)] = text;
  if (index == 3) Invalidate();
}

QString CNewMessageViewPvt1b::GetStatusText(int index) const {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return QString();
  return m_strStatus[static_cast<std::size_t>(index)];
}
