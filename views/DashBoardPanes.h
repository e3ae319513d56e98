#pragma once
// The dashboard's own panes: "Velocity & Headings" (the speed and heading gauges side by side with
// their value texts above them) and "PVT" (position, heights, datum and geoid). The dashboard
// writes their texts and values; they decode nothing themselves.

#include <QString>

#include <memory>
#include <string>

#include "toolkit/Markup.h"
#include "toolkit/Wnd.h"
#include "views/DashBoardGaugeWnd.h"
#include "views/MarkupPane.h"

class CPaneVelocity : public CWnd, public markup::Context {
 public:
  // Where the gauges sit in the pane (fixed: resizing neither moves nor scales them).
  static constexpr QRect SPEED_GAUGE_RECT{QPoint(12, 60), QPoint(126, 175)};
  static constexpr QRect HEADING_GAUGE_RECT{QPoint(152, 60), QPoint(306, 175)};

  CPaneVelocity();
  ~CPaneVelocity() override;

  // Creates the pane and its two gauges as visible children; the value texts start at "0.00".
  BOOL CreatePane(CWnd* parent);

  CDashBoardGaugeWnd& GetSpeedGauge() { return *m_pSpeedGauge; }
  CDashBoardGaugeWnd& GetHeadingGauge() { return *m_pHeadingGauge; }

  // The markup of the two value texts (speed in m/sec, heading in degrees).
  QString SpeedMarkup() const;
  QString HeadingMarkup() const;

  void OnPaint(QPainter& painter) override;

 private:
  void PlaceGauges();

  std::unique_ptr<CDashBoardGaugeWnd> m_pSpeedGauge;
  std::unique_ptr<CDashBoardGaugeWnd> m_pHeadingGauge;
};

class CPanePVT1B : public CMarkupPane {
 public:
  CPanePVT1B();

  BOOL CreatePane(CWnd* parent) { return CreatePaneWindow(parent); }
  // Stores the six texts (altitude before height); the caller repaints.
  void SetValues(const QString& latitude, const QString& longitude, const QString& altitude, const QString& height,
                 const QString& datum, const QString& geoid);

  QString FormatMarkup() override;

  QString m_strLatitude = QString::fromUtf8("XX°XX'XX.XXXX\"");
  QString m_strLongitude = QString::fromUtf8("XX°XX'XX.XXXX\"");
  QString m_strHeight = "XX.XX";
  QString m_strAltitude = "XX.XX";
  QString m_strDatum = "n/a";
  QString m_strGeoid = "n/a";

 protected:
  std::string PaintCaption() const override;
};
