#pragma once
// The look of the report lists of the NMEA, sky-plot and correction-satellite views: pale-yellow
// selected rows with black text, and shaded odd rows (counting from 0). Light: a window-coloured
// background and light shading; dark: a button-face background and darker shading.
// It paints record-based reports too: a report control takes it as its paint manager.

#include "toolkit/Controls.h"
#include "toolkit/ReportControl.h"

class CReportTheme : public CXTPReportPaintManager {
 public:
  explicit CReportTheme(BOOL bLight);

  // The colours as they stand with the current system palette.
  ReportTheme RefreshMetrics() const;
  // As a report's paint manager: its colours from the theme, and odd rows shaded.
  void RefreshMetrics() override;
  void DrawRowBackground(QPainter& painter, const QRect& rect, int row) override;
  // The colour of a row's background: odd rows shaded.
  COLORREF RowBackground(int row) const;
  void Apply(CListCtrl& list) const { list.SetReportTheme(RefreshMetrics()); }

  BOOL m_bLight;
};
