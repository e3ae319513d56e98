#pragma once
// The content of the Corvanta view's status pane: a vertical signal-strength bar and the coverage
// map of the correction satellite in use side by side, over a strip that shows that satellite's
// id. Each window draws itself from its markup template (res/text/) and holds only
// the last values the view gave it.

#include <QSize>
#include <QString>

#include <cmath>
#include <limits>
#include <string>

#include "views/MarkupPane.h"
#include "views/PVTPaneCorvantaImage.h"

// The bar: 0 at its bottom, 24 at its top; a marker with the value text sits at the value, its
// box beside the bar, clear of the scale's numbers. Without a value (NO_SIGNAL_VALUE) the bar
// shows no marker.
class CCorvantaPaneCorvantaSignal : public CMarkupPane {
 public:
  static constexpr float NO_SIGNAL_VALUE = std::numeric_limits<float>::quiet_NaN();

  CCorvantaPaneCorvantaSignal();

  BOOL Create(CWnd* parent) { return CreatePaneWindow(parent); }
  // Stores the value; the caller repaints.
  void SetSignalStrength(float value) { m_fSignalStrength = value; }
  float GetSignalStrength() const { return m_fSignalStrength; }
  bool HasSignalValue() const { return !std::isnan(m_fSignalStrength); }
  // A value above 160 or below 0 is taken (and kept) as 0.
  QString FormatMarkup() override;

  // The marker's distance in pixels from the top of the 100-pixel bar: the value on the bar's
  // 0 (bottom) to 24 (top) scale, clamped to the bar.
  static int MarkerPosition(float value);
  // The top of the marker group (its line is at the middle of the group's 20 pixels).
  static int MarkerGroupTop(float value) { return MarkerPosition(value) - 10; }

 private:
  float m_fSignalStrength = 0.0f;
};

// The coverage map of the satellite in use: the dashboard's map pane, reached by the satellite's id.
class CCorvantaPaneCorvantaImage : public CPVTPaneCorvantaImage {
 public:
  BOOL Create(CWnd* parent) { return CreatePane(parent); }
  // Stores the id and repaints.
  void SetSatelliteId(int id) { SetChannel(id); }
  int GetSatelliteId() const { return GetChannel(); }

 protected:
  std::string PaintCaption() const override { return "CCorvantaPaneCorvantaImage::OnPaint"; }
};

// The status pane: the bar in a 70-pixel column 20 pixels from the left, the map to its right,
// and a 25-pixel strip at the bottom with "Sat. ID:" and the id ("n/a" while negative).
class CCorvantaPaneCorvanta : public CMarkupPane {
 public:
  CCorvantaPaneCorvanta();

  // Creates the pane, then the map and the bar inside it; answers whether the bar was made.
  BOOL Create(CWnd* parent);
  // The strip's markup.
  QString FormatMarkup() override;
  void OnPaint(QPainter& painter) override;

  // Written by the view; shown at the next paint.
  short m_sSatelliteId = -99;
  CCorvantaPaneCorvantaImage m_wndImage;
  CCorvantaPaneCorvantaSignal m_wndSignal;

  // Room kept free at the bottom for the strip, and the strip's own height.
  static constexpr int STRIP_ROOM = 30;
  // The signal bar's window: its scale, the bar, and the value's box beside the bar.
  static constexpr int SIGNAL_WIDTH = 120;
  static constexpr int STRIP_HEIGHT = 25;

 private:
  void LayoutChildren();
};
