#include "views/NewMessageViewPvt1b.h"

CNewMessageViewPvt1b::CNewMessageViewPvt1b(CWnd* parent) : CMessageViewBase(IDD, parent) { CreateView(IDD, parent); }

void CNewMessageViewPvt1b::SetStatusText(int index, const QString& text) {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return;
  m_strStatus[static_cast<std::size_t>(index)] = text;
  if (index == 3) Invalidate();
}

QString CNewMessageViewPvt1b::GetStatusText(int index) const {
  if (index < 0 || index >= static_cast<int>(m_strStatus.size())) return QString();
  return m_strStatus[static_cast<std::size_t>(index)];
}
