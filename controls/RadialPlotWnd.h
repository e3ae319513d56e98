#pragma once
// A self-drawn polar plot: concentric rings around a centre cross, a range symmetric about the
// centre in a unit (metres by default), a current point drawn as a thick dot and a trail of earlier
// points as small filled circles with optional labels. The axis labels show the half ranges.

#include <QRect>
#include <QString>

#include <vector>

#include "toolkit/Controls.h"

class CRadialPlotWnd : public CWnd {
 public:
  struct TrailPointStruct {
    int x = 0;
    int y = 0;
    QString label;
    COLORREF colour = 0x3232C8;
    COLORREF labelColour = 0;
  };

  // The trail AddPoint keeps.
  static constexpr std::size_t MAX_TRAIL = 200;

  CRadialPlotWnd();
  ~CRadialPlotWnd() override;

  void SetRange(double left, double top, double right, double bottom);
  void SetAxisLabels(const QString& left, const QString& top, const QString& right, const QString& bottom);
  void SetUnit(const QString& unit);
  void SetTexts(const QString& a, const QString& b, const QString& c);
  void ClearTexts();
  void SetRingCount(int count);
  void SetMargin(int pixels);
  // TRUE when the point fell inside the range (a range of no width or height plots nothing).
  BOOL AddPoint(double x, double y, bool recentre);
  BOOL AddPointWithColour(double x, double y, COLORREF colour, bool recentre);
  BOOL AddLabelledPoint(double x, double y, const QString& label, COLORREF colour, COLORREF labelColour, bool recentre);
  void ClearTrail() { m_arrTrail.clear(); }

  // Makes the window a square of its client width at (0, 0) of its parent.
  void MakeSquare();

  const std::vector<TrailPointStruct>& GetTrail() const { return m_arrTrail; }
  const TrailPointStruct& GetCurrentPoint() const { return m_current; }
  QString GetAxisLabel(int index) const { return m_strLabels[index] + m_strUnit; }
  const QRect& GetPlotRect() const { return m_rcPlot; }

  void OnPaint(QPainter& painter) override;

 private:
  bool Place(double x, double y, bool recentre, TrailPointStruct& point);
  void Redraw() { Invalidate(TRUE); }
  // The plot rectangle for the present client size.
  QRect PlotRect() const;

  QRect m_rcPlot;
  COLORREF m_clrBack = 0xFFFFFF;
  COLORREF m_clrAxis = 0x46A6A6;
  COLORREF m_clrLabel = 0x46A6A6;
  COLORREF m_clrRing = 0x197D19;
  COLORREF m_clrCross = 0x46A6A6;
  COLORREF m_clrCurrent = 0x3232C8;
  int m_nMargin = 23;
  int m_nRings = 5;
  int m_nLabelOffset = 3;
  double m_dXMin = 0, m_dXMax = 0, m_dYMax = 0, m_dYMin = 0;
  QString m_strLabels[4] = {"Left", "Right", "Top", "Bottom"};
  QString m_strUnit = " m";
  QString m_strTexts[3];
  bool m_bTexts = false;
  TrailPointStruct m_current;
  std::vector<TrailPointStruct> m_arrTrail;
};
