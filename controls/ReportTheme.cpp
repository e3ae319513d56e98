#include "controls/ReportTheme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include "toolkit/Draw.h"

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

CReportThemePaintManager::CReportThemePaintManager(BOOL bLight) : m_theme(bLight) {
  CReportThemePaintManager::RefreshMetrics();
}

void CReportThemePaintManager::RefreshMetrics() {
  CXTPReportPaintManager::RefreshMetrics();
  const ReportTheme theme = m_theme.RefreshMetrics();
  m_clrControlBack = theme.background;
  m_clrHighlight = theme.selectedBack;
  m_clrHighlightText = theme.selectedText;
}

void CReportThemePaintManager::DrawRowBackground(QPainter& painter, const QRect& rect, int row) {
  painter.fillRect(rect, ColorFromRef(m_theme.RowBackground(row)));
}
