/*
 * Draws a polar plot and turns measured x and y values into pixels on it. The Add methods go
 * through Place, which tests a value against the range and computes its pixel from m_rcPlot; the
 * result joins m_arrTrail and becomes m_current, and OnPaint draws both over the rings, axes and
 * labels. Trail entries hold pixels, not measured values, so a later change of range, margin or
 * size leaves them where they were. SetRange has to come before the first point, because the
 * initial range is empty and places nothing.
 */
#include "controls/RadialPlotWnd.h"

#include <QPainter>

#include "messages/ByteCodec.h"
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

QColor C(COLORREF c) { return ColorFromRef(c); }

}  // namespace

CRadialPlotWnd::CRadialPlotWnd() {
  // Gives Place a rectangle to work with before the first paint; OnPaint refreshes it from then
  // on.
  OnMessage(WM_CREATE, [this](WPARAM, LPARAM) {
    m_rcPlot = PlotRect();
    return 0;
  });
}

// Destroying the window here rather than in the base destructor means a message raised by the
// teardown still finds this object's members alive.
CRadialPlotWnd::~CRadialPlotWnd() { DestroyWindow(); }

// The labels are half the span, not the bounds: SetRange(0, 100, 100, 0) gives "-50.0", "50.0",
// "50.0" and "-50.0" for left, right, top and bottom. They replace whatever SetAxisLabels stored.
void CRadialPlotWnd::SetRange(double left, double top, double right, double bottom) {
  m_dXMin = left;
  m_dYMax = top;
  m_dXMax = right;
  m_dYMin = bottom;
  m_strLabels[0] = QString::fromStdString(FormatString("%0.1f", (left - right) / 2));
  m_strLabels[1] = QString::fromStdString(FormatString("%0.1f", (right - left) / 2));
  m_strLabels[2] = QString::fromStdString(FormatString("%0.1f", (top - bottom) / 2));
  m_strLabels[3] = QString::fromStdString(FormatString("%0.1f", (bottom - top) / 2));
  Redraw();
}

void CRadialPlotWnd::SetAxisLabels(const QString& left, const QString& top, const QString& right, const QString& bottom) {
  // The array order is left, right, top, bottom, which differs from the parameter order; OnPaint
  // picks the labels by these indexes.
  m_strLabels[0] = left;
  m_strLabels[1] = right;
  m_strLabels[2] = top;
  m_strLabels[3] = bottom;
  Redraw();
}

void CRadialPlotWnd::SetUnit(const QString& unit) {
  m_strUnit = unit;
  Redraw();
}

void CRadialPlotWnd::SetTexts(const QString& a, const QString& b, const QString& c) {
  m_strTexts[0] = a;
  m_strTexts[1] = b;
  m_strTexts[2] = c;
  m_bTexts = true;
  Redraw();
}

void CRadialPlotWnd::ClearTexts() {
  for (QString& t : m_strTexts) t.clear();
  m_bTexts = false;
  Redraw();
}

void CRadialPlotWnd::SetRingCount(int count) {
  m_nRings = count;
  Redraw();
}

void CRadialPlotWnd::SetMargin(int pixels) {
  m_nMargin = pixels;
  m_rcPlot = PlotRect();
  Redraw();
}

QRect CRadialPlotWnd::PlotRect() const {
  const QRect client = GetClientRect();
  return client.adjusted(m_nMargin, m_nMargin, -m_nMargin, -m_nMargin);
}

// With recentre the range slides until the value is in its middle, keeping its width and height,
// and stays there for later points. It moves even if the empty-range test below then refuses the
// point.
bool CRadialPlotWnd::Place(double x, double y, bool recentre, TrailPointStruct& point) {
  if (m_dXMin == m_dXMax && m_dYMin == m_dYMax && !recentre) return false;
  if (recentre) {
    const double hx = (m_dXMax - m_dXMin) / 2, hy = (m_dYMax - m_dYMin) / 2;
    m_dXMin = x - hx;
    m_dXMax = x + hx;
    m_dYMax = y + hy;
    m_dYMin = y - hy;
  }
  // A range without width or height cannot place a point (it would divide zero by zero).
  if (!(m_dXMax > m_dXMin) || !(m_dYMax > m_dYMin)) return false;
  // A value exactly on a bound counts as inside; one beyond is refused, not moved to the edge.
  if (x < m_dXMin || x > m_dXMax || y < m_dYMin || y > m_dYMax) return false;
  const double fx = (x - m_dXMin) / (m_dXMax - m_dXMin);
  const double fy = (y - m_dYMin) / (m_dYMax - m_dYMin);
  const QRect plot = m_rcPlot.isValid() ? m_rcPlot : PlotRect();
  // Pixel y grows downward, so fy is taken off the bottom edge. With a range of -50 to 50 both
  // ways and a 200 by 200 plot at (23, 23), the value (25, 25) gives fractions of 0.75 and the
  // pixel (173, 73).
  point.x = plot.left() + static_cast<int>(fx * plot.width());
  point.y = plot.top() + plot.height() - static_cast<int>(fy * plot.height());
  return true;
}

BOOL CRadialPlotWnd::AddPoint(double x, double y, bool recentre) {
  TrailPointStruct point;
  const bool plotted = Place(x, y, recentre, point);
  if (plotted) {
    point.colour = 0x3232C8;
    m_current = point;
    m_arrTrail.push_back(point);
    // One entry goes in per call, so dropping the oldest one is enough to hold the limit for a
    // trail built here.
    if (m_arrTrail.size() > MAX_TRAIL) m_arrTrail.erase(m_arrTrail.begin());
  }
  Redraw();
  return plotted ? TRUE : FALSE;
}

BOOL CRadialPlotWnd::AddPointWithColour(double x, double y, COLORREF colour, bool recentre) {
  // Colours the current dot, not the trail entry, which gets AddPoint's fixed colour. It is stored
  // before the range test, so a refused point still recolours the dot.
  m_clrCurrent = colour;
  return AddPoint(x, y, recentre);
}

BOOL CRadialPlotWnd::AddLabelledPoint(double x, double y, const QString& label, COLORREF colour, COLORREF labelColour,
                                      bool recentre) {
  TrailPointStruct point;
  // Unlike AddPoint, this neither trims the trail nor asks for a repaint, so a batch of labelled
  // points appears with the next paint.
  if (!Place(x, y, recentre, point)) return FALSE;
  point.label = label;
  point.colour = colour;
  point.labelColour = labelColour;
  m_current = point;
  m_arrTrail.push_back(point);
  m_clrCurrent = colour;
  return TRUE;
}

void CRadialPlotWnd::MakeSquare() {
  const QRect client = GetClientRect();
  MoveWindow(0, 0, client.width(), client.width(), FALSE);
  // Place reads the stored rectangle, so it must follow the new size at once.
  m_rcPlot = PlotRect();
}

void CRadialPlotWnd::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  painter.fillRect(client, C(m_clrBack));
  painter.setRenderHint(QPainter::Antialiasing, true);
  const int cx = client.left() + client.width() / 2, cy = client.top() + client.height() / 2;

  painter.setPen(QPen(C(m_clrAxis), 1));
  painter.drawLine(client.left() + m_nMargin, cy, client.right() - m_nMargin - 1, cy);
  painter.drawLine(cx, client.top() + m_nMargin, cx, client.bottom() - m_nMargin - 1);

  m_rcPlot = PlotRect();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(C(m_clrRing), 2));
  painter.drawEllipse(m_rcPlot);

  painter.setPen(QPen(C(m_clrRing), 1));
  const int radius = std::min(client.width(), client.height()) / 2 - m_nMargin;
  // A 246 by 246 client with margin 23 has radius 100, so five rings are inset by 0, 20, 40, 60
  // and 80 pixels. The first coincides with the outline above.
  const int step = m_nRings > 0 ? radius / m_nRings : 0;
  QRect ring = m_rcPlot;
  for (int i = 0; i < m_nRings && ring.width() > 0 && ring.height() > 0; ++i) {
    painter.drawEllipse(ring);
    ring.adjust(step, step, -step, -step);
  }

  if (m_bTexts) {
    const COLORREF colours[] = {0x00A000, 0xFF0000, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
      painter.setPen(C(colours[i]));
      painter.drawText(QRect(40 - 200, 40 + 20 * i, 400, 20), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                       m_strTexts[i]);
    }
  }

  painter.setPen(C(m_clrLabel));
  const int o = m_nLabelOffset;
  const QRect wide(client.left() + o, client.top() + o, client.width() - 2 * o, client.height() - 2 * o);
  painter.drawText(QRect(wide.left(), cy - 10, wide.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, GetAxisLabel(0));
  painter.drawText(QRect(wide.left(), cy - 10, wide.width(), 20), Qt::AlignRight | Qt::AlignVCenter, GetAxisLabel(1));
  painter.drawText(QRect(wide.left(), wide.top(), wide.width(), 20), Qt::AlignHCenter | Qt::AlignTop, GetAxisLabel(2));
  painter.drawText(QRect(wide.left(), wide.bottom() - 20, wide.width(), 20), Qt::AlignHCenter | Qt::AlignBottom,
                   GetAxisLabel(3));

  painter.setPen(Qt::NoPen);
  for (const TrailPointStruct& p : m_arrTrail) {
    painter.setBrush(C(p.colour));
    // Puts a 5-pixel circle around the point on whole pixels: x = 100 gives 97.5, cut to 97.
    painter.drawEllipse(QRectF(std::trunc(p.x - 2.5), std::trunc(p.y - 2.5), 5, 5));
    if (!p.label.isEmpty()) {
      painter.setPen(C(p.labelColour));
      painter.drawText(QRect(p.x + o, p.y - 10, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, p.label);
      // The label needed a pen; without this the next circles would get an outline.
      painter.setPen(Qt::NoPen);
    }
  }
  painter.setBrush(Qt::NoBrush);

  const QPoint centre = m_rcPlot.center();
  painter.setPen(QPen(C(m_clrCross), 1));
  painter.drawLine(centre.x() - 4, centre.y(), centre.x() + 4, centre.y());
  painter.drawLine(centre.x(), centre.y() - 4, centre.x(), centre.y() + 4);

  // m_current outlives ClearTrail, so the trail decides whether the dot is drawn.
  if (!m_arrTrail.empty()) {
    painter.setPen(QPen(C(m_clrCurrent), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoint(m_current.x, m_current.y);
  }
}
