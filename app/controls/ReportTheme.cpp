#include "app/controls/ReportTheme.h"

#include <QApplication>
#include <QPalette>

ReportTheme CReportTheme::RefreshMetrics() const {
  ReportTheme theme;
  const QPalette palette = QApplication::palette();
  theme.background = RefFromColor(m_bLight ? palette.color(QPalette::Base) : palette.color(QPalette::Button));
  theme.selectedBack = RGB(255, 255, 203);
  theme.selectedText = RGB(0, 0, 0);
  theme.oddRowBack = m_bLight ? RGB(237, 237, 237) : RGB(223, 223, 223);
  return theme;
}

COLORREF CReportTheme::RowBackground(int row) const {
  return row % 2 == 1 ? *RefreshMetrics().oddRowBack : RefreshMetrics().background;
}
