/*
 * Shows a signal bar and an image side by side above a strip with the satellite id. Create makes
 * the window and both children, then LayoutChildren places them, as it does again on WM_SIZE,
 * leaving room at the bottom where OnPaint draws the strip. Bar and strip each take their content
 * from a FormatMarkup that fills values into a template.
 */
#include "views/CorvantaPanes.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "messages/ByteCodec.h"
#include "toolkit/Draw.h"
#include "views/base/ViewGuard.h"

CCorvantaPaneCorvantaSignal::CCorvantaPaneCorvantaSignal() : CMarkupPane("CORVANTA_PANE_SIGNAL", QSize(0, 0)) {}

int CCorvantaPaneCorvantaSignal::MarkerPosition(float value) {
  constexpr double kBarHeight = 100.0, kScaleTop = 24.0;
  // The scale runs downwards: 24 gives 0, 12 gives 50 and 0 gives 100. A value of 30 works out at
  // -25 and is clamped to 0.
  const long position = std::lround(kBarHeight - static_cast<double>(value) * kBarHeight / kScaleTop);
  return static_cast<int>(std::clamp(position, 0L, static_cast<long>(kBarHeight)));
}

QString CCorvantaPaneCorvantaSignal::FormatMarkup() {
  // No value: a marker of no colour and no text, so nothing on the bar reads as a strength.
  if (!HasSignalValue()) return FillTemplate({QString::number(MarkerGroupTop(0.0f)), "#00000000", "#00000000", "#00000000", QString()});
  // Overwrites the member itself, so the strength stays 0 until it is set again. Between 24 and
  // 160 the text still tells the value while MarkerPosition stays at 0.
  if (m_fSignalStrength > 160.0f || m_fSignalStrength < 0.0f) m_fSignalStrength = 0.0f;
  return FillTemplate({QString::number(MarkerGroupTop(m_fSignalStrength)), "Black", "#999999", "White",
                       QString::fromStdString(FormatString("%2.2f", static_cast<double>(m_fSignalStrength)))});
}

CCorvantaPaneCorvanta::CCorvantaPaneCorvanta() : CMarkupPane("CORVANTA_PANE_STRIP", QSize(300, 160)) {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    Invalidate(FALSE);
    LayoutChildren();
    return 0;
  });
}

BOOL CCorvantaPaneCorvanta::Create(CWnd* parent) {
  if (!CreatePaneWindow(parent)) return FALSE;
  m_wndImage.Create(this);
  const BOOL signal = m_wndSignal.Create(this);
  // The pane keeps the room the bar's whole scale needs above the strip.
  QWidget* pane = GetWidget();
  pane->setMinimumHeight(std::max(pane->minimumHeight(), m_wndSignal.GetWidget()->minimumHeight() + STRIP_ROOM));
  LayoutChildren();
  return signal;
}

void CCorvantaPaneCorvanta::LayoutChildren() {
  QRect client = GetClientRect();
  client.setBottom(client.bottom() - STRIP_ROOM);
  // A pane lower than STRIP_ROOM would otherwise give a negative height.
  const int height = std::max(0, client.height());
  if (m_wndSignal.IsWindow()) m_wndSignal.MoveWindow(client.left() + 20, client.top(), SIGNAL_WIDTH, height);
  const int imageLeft = client.left() + 20 + SIGNAL_WIDTH;
  if (m_wndImage.IsWindow()) m_wndImage.MoveWindow(imageLeft, client.top(), std::max(0, client.right() + 1 - imageLeft), height);
}

QString CCorvantaPaneCorvanta::FormatMarkup() {
  return FillTemplate({m_sSatelliteId < 0 ? QString("n/a") : QString::fromStdString(FormatString("%3d", m_sSatelliteId))});
}

void CCorvantaPaneCorvanta::OnPaint(QPainter& painter) {
  RunGuarded(this, "CCorvantaPaneCorvanta::OnPaint", [&] {
    const QRect client = GetClientRect();
    const QColor face = ColorFromRef(GetSysColor(COLOR_BTNFACE));
    painter.fillRect(client, face);
    // QRect's bottom is the last row inside, hence the + 1: a client 160 high from row 0 has
    // bottom 159, where the strip ends too.
    const QRect strip(client.left(), client.bottom() + 1 - STRIP_HEIGHT, client.width(), STRIP_HEIGHT);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, face);
    painter.fillRect(strip, gradient);
    painter.setPen(QColor(204, 204, 204));
    painter.drawLine(strip.topLeft(), strip.topRight());
    if (std::unique_ptr<markup::Element> root = Parse(FormatMarkup())) Render(painter, *root, strip);
  });
}
