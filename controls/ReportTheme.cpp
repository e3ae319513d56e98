#include "controls/ReportTheme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

#include "toolkit/Draw.h"

namespace {

// Odd rows: their background moved this share of the way toward the text colour.
constexpr int ODD_ROW_SHADE_PERCENT = 7;

COLORREF ShadeToward(const QColor& back, const QColor& text) {
  const auto channel = [](int b, int t) { return static_cast<int>(std::lround(b + (t - b) * ODD_ROW_SHADE_PERCENT / 100.0)); };
  return RGB(channel(back.red(), text.red()), channel(back.green(), text.green()), channel(back.blue(), text.blue()));
}

}  // namespace

ReportTheme CReportTheme::RefreshMetrics() const {
  ReportTheme theme;
  // The rows' text and backgrounds are the palette's pair (the window's, or the button face's), odd
  // rows shaded a little toward that text, so every row reads whatever the desktop's colours: on
  // the usual light ones the shades are (237, 237, 237) over white and (223, 223, 223) over a
  // (240, 240, 240) face. Selected rows are the program's own pair, black on pale yellow.
  const QPalette palette = QApplication::palette();
  const QColor back = palette.color(m_bLight ? QPalette::Base : QPalette::Button);
  const QColor text = palette.color(m_bLight ? QPalette::Text : QPalette::ButtonText);
  theme.background = RefFromColor(back);
  theme.text = RefFromColor(text);
  theme.selectedBack = RGB(255, 255, 203);
  theme.selectedText = RGB(0, 0, 0);
  theme.oddRowBack = ShadeToward(back, text);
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
  m_clrWindowText = theme.text;
  m_clrHighlight = theme.selectedBack;
  m_clrHighlightText = theme.selectedText;
}

void CReportThemePaintManager::DrawRowBackground(QPainter& painter, const QRect& rect, int row) {
  painter.fillRect(rect, ColorFromRef(m_theme.RowBackground(row)));
}
