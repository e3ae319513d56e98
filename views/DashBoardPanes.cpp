/*
 * Shows speed and heading as dials with value texts, and the position data as filled-in markup.
 * The velocity pane owns two gauge child windows that paint themselves, while the pane paints only
 * the background, the texts above the gauges and the divider. A gauge's text and its value are set
 * separately: SetValue repaints the gauge alone, so after SetText the pane itself must be
 * repainted.
 */
#include "views/DashBoardPanes.h"

#include <QPainter>

#include "toolkit/Draw.h"
#include "views/base/ViewGuard.h"
#include "views/base/ViewText.h"

CPaneVelocity::CPaneVelocity()
    : m_pSpeedGauge(std::make_unique<CDashBoardGaugeWnd>("IDR_GAUGE_1_FACE", "IDR_GAUGE_1_ARM", 180.0)),
      m_pHeadingGauge(std::make_unique<CDashBoardGaugeWnd>("IDR_GAUGE_2_FACE", "IDR_GAUGE_2_ARM", 135.0)) {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    PlaceGauges();
    return 0;
  });
}

// The gauges go before the pane's window, whose children they are.
CPaneVelocity::~CPaneVelocity() {
  m_pSpeedGauge.reset();
  m_pHeadingGauge.reset();
  DestroyWindow();
}

BOOL CPaneVelocity::CreatePane(CWnd* parent) {
  if (!Create(parent, 0, QRect(), true)) return FALSE;
  GetWidget()->setMinimumSize(280, 174);
  m_pSpeedGauge->SetText(QString::asprintf("%.2f", 0.0));
  m_pHeadingGauge->SetText(QString::asprintf("%0.2f", 0.0));
  m_pSpeedGauge->Create(this, 0, QRect(), true);
  m_pHeadingGauge->Create(this, 0, QRect(), true);
  // The gauges were created with empty rectangles, so they need placing here even if no further
  // WM_SIZE arrives.
  PlaceGauges();
  return TRUE;
}

void CPaneVelocity::PlaceGauges() {
  for (auto [gauge, rect] : {std::pair{m_pSpeedGauge.get(), SPEED_GAUGE_RECT}, std::pair{m_pHeadingGauge.get(), HEADING_GAUGE_RECT}}) {
    // WM_SIZE can reach the pane before CreatePane has made the gauges.
    if (!gauge->IsWindow()) continue;
    gauge->MoveWindow(rect);
    gauge->Invalidate(FALSE);
  }
  Invalidate(FALSE);
}

QString CPaneVelocity::SpeedMarkup() const {
  return markup::Format(
      "<TextBlock HorizontalAlignment='Center' VerticalAlignment='Center' FontSize='12' Foreground='Black'>%s "
      "<Run Foreground='#515151'>m/sec</Run></TextBlock>",
      m_pSpeedGauge->GetText().toUtf8().constData());
}

QString CPaneVelocity::HeadingMarkup() const {
  return markup::Format(
      "<TextBlock HorizontalAlignment='Center' VerticalAlignment='Center' FontSize='12' Foreground='Black'>%s"
      "<Run FontSize='9' BaselineAlignment='Top'> o</Run></TextBlock>",
      m_pHeadingGauge->GetText().toUtf8().constData());
}

void CPaneVelocity::OnPaint(QPainter& painter) {
  RunGuarded(this, "CPaneVelocity::OnPaint()", [&] {
    const QRect client = GetClientRect();
    painter.fillRect(client, ColorFromRef(GetSysColor(COLOR_BTNFACE)));
    // QRect's corner points are inclusive, so each text gets 140 by 30 pixels. Markup that fails
    // to parse drops only its own text.
    if (auto speed = Parse(SpeedMarkup())) Render(painter, *speed, QRect(QPoint(0, 20), QPoint(139, 49)));
    if (auto heading = Parse(HeadingMarkup())) Render(painter, *heading, QRect(QPoint(140, 20), QPoint(279, 49)));
    const int length = client.height() - 20;
    // A pane 20 pixels high or less gets no divider.
    if (length > 0) {
      painter.fillRect(QRect(140, 30, 1, length), QColor(0x97, 0x97, 0x97));
      painter.fillRect(QRect(141, 30, 1, length), Qt::white);
    }
  });
}

CPanePVT1B::CPanePVT1B() : CMarkupPane("DASHBOARD_PANE_PVT", QSize(280, 180)) {}

void CPanePVT1B::SetValues(const QString& latitude, const QString& longitude, const QString& altitude, const QString& height,
                           const QString& datum, const QString& geoid) {
  m_strLatitude = latitude;
  m_strLongitude = longitude;
  m_strAltitude = altitude;
  m_strHeight = height;
  m_strDatum = datum;
  m_strGeoid = geoid;
}

QString CPanePVT1B::FormatMarkup() {
  // Height goes in before altitude here, the reverse of SetValues' parameters. All are plain
  // strings, so the compiler would not notice a swap.
  return FillTemplate({m_strLatitude, m_strLongitude, WithUnit(m_strHeight, " m"), WithUnit(m_strAltitude, " m"), m_strDatum, m_strGeoid});
}

std::string CPanePVT1B::PaintCaption() const { return "CPanePVT1B::OnPaint()"; }
