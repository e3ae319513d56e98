/*
 * Derives report colours from the current system palette and a light or dark flag. The const
 * RefreshMetrics computes a fresh set on each call; the overriding one copies three of them into
 * the paint manager's fields, while row painting computes its colour anew.
 */
#include "app/controls/ReportTheme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include "toolkit/Draw.h"

#include <utility>

CReportTheme::CReportTheme(BOOL bLight) : m_bLight(bLight) { CReportTheme::RefreshMetrics(); }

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
  // Rows 1 and 3 get the odd shade, rows 0 and 2 the plain background.
  return row % 2 == 1 ? *RefreshMetrics().oddRowBack : RefreshMetrics().background;
}

void CReportTheme::RefreshMetrics() {
  CXTPReportPaintManager::RefreshMetrics();
  // as_const picks the overload that returns the colours; a plain call would resolve to this void
  // function.
  const ReportTheme theme = std::as_const(*this).RefreshMetrics();
  m_clrControlBack = theme.background;
  m_clrHighlight = theme.selectedBack;
  m_clrHighlightText = theme.selectedText;
}

void CReportTheme::DrawRowBackground(QPainter& painter, const QRect& rect, int row) {
  painter.fillRect(rect, ColorFromRef(RowBackground(row)));
}
