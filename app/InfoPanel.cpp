#include "app/InfoPanel.h"

#include <QPainter>

#include "app/Resource.h"

const QString& CInfoPanel::Text(LPARAM lParam) {
  static const QString empty;
  const auto* text = reinterpret_cast<const QString*>(lParam);
  return text ? *text : empty;
}

CInfoPanel::CInfoPanel() {
  OnMessage(WM_TVX_INFO_CORRECTION_TIMEOUT, [this](WPARAM, LPARAM l) {
    bool ok = false;
    const int seconds = Text(l).trimmed().toInt(&ok);
    if (ok && seconds > 0) m_nCorrectionTimeout = seconds;
    Invalidate();
    return 0;
  });
  OnMessage(WM_TVX_INFO_ROVER_CORRECTIONS, [this](WPARAM, LPARAM l) {
    m_strRoverCorrections = Text(l);
    Invalidate();
    return 0;
  });
  OnMessage(WM_TVX_INFO_RTK_ROLE, [this](WPARAM w, LPARAM l) {
    m_bRover = w == 0;
    if (!m_bRover) m_strBaseCorrections = Text(l);
    Invalidate();
    return 0;
  });
  OnMessage(WM_TVX_INFO_NAV_SUMMARY, [this](WPARAM, LPARAM l) {
    if (const auto* texts = reinterpret_cast<const QString*>(l)) {
      for (int i = 0; i < NAV_SUMMARY_FIELDS; ++i) m_arrNavSummary[static_cast<std::size_t>(i)] = texts[i];
    }
    Invalidate();
    return 0;
  });
  OnMessage(WM_TVX_INFO_RADIO_MODE, [this](WPARAM, LPARAM l) {
    m_strRadioMode = Text(l);
    return 0;
  });
  OnMessage(WM_TVX_INFO_RADIO_CHANNEL, [this](WPARAM, LPARAM l) {
    m_strRadioChannel = Text(l);
    return 0;
  });
  OnMessage(WM_TVX_INFO_RADIO_NETID, [this](WPARAM, LPARAM l) {
    m_strRadioNetId = Text(l);
    return 0;
  });
}

CInfoPanel::~CInfoPanel() { DestroyWindow(); }

void CInfoPanel::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  QLinearGradient background(client.topLeft(), client.bottomLeft());
  background.setColorAt(0, QColor(145, 184, 213));
  background.setColorAt(1, QColor(56, 106, 141));
  painter.fillRect(client, background);
  painter.setPen(Qt::white);
  const auto& s = m_arrNavSummary;
  const QString cards[] = {
      QString("%1 Info\nCorrections: %2\nLat %3\nLon %4\nHeight %5 m")
          .arg(m_bRover ? "Rover" : "Base", m_bRover ? m_strRoverCorrections : m_strBaseCorrections, s[1], s[2], s[0]),
      QString("Navigation\n%1\n%2\nCorrections age %3 s").arg(s[10], s[11], s[12]),
      QString("Satellites\nPosition %1  Velocity %2  Tracked %3\nPDOP %4  HDOP %5  VDOP %6")
          .arg(s[4], s[6], s[5], s[7], s[8], s[9]),
      QString("Time\nGPS time %1 s\nGPS week %2").arg(s[13], s[14]),
  };
  const int width = client.width() / 4;
  for (int i = 0; i < 4; ++i) {
    const QRect card(client.left() + i * width + 8, client.top() + 4, width - 16, client.height() - 8);
    painter.drawText(card, Qt::AlignLeft | Qt::AlignVCenter, cards[i]);
  }
}
