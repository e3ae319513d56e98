#pragma once
// The look of the report lists of the NMEA, sky-plot and correction-satellite views: pale-yellow
// selected rows with black text, and shaded odd rows (counting from 0). Light: the palette's window
// background and text; dark: its button face and button text. Odd rows are the background shaded
// toward the text.

#include "toolkit/Controls.h"
#include "toolkit/ReportControl.h"

class CReportTheme {
 public:
  explicit CReportTheme(BOOL bLight) : m_bLight(bLight) {}

  // The colours as they stand with the current system palette.
  ReportTheme RefreshMetrics() const;
  // The colour of a row's background: odd rows shaded.
  COLORREF RowBackground(int row) const;
  void Apply(CListCtrl& list) const { list.SetReportTheme(RefreshMetrics()); }

  BOOL m_bLight;
};

// The theme as the paint manager of a record-based report (the report control owns it): its
// colours, and odd rows shaded.
class CReportThemePaintManager : public CXTPReportPaintManager {
 public:
  explicit CReportThemePaintManager(BOOL bLight);

  void RefreshMetrics() override;
  void DrawRowBackground(QPainter& painter, const QRect& rect, int row) override;
  const CReportTheme& GetTheme() const { return m_theme; }

 private:
  CReportTheme m_theme;
};
