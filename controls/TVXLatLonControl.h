#pragma once
// A composite window for entering or showing a geodetic position: latitude and longitude with
// their hemispheres and a height with its sign, each in an edit, and drop-down lists choosing the
// angle format (Degrees, DM, DMS) and the height unit (Meters, Feet). A dialog places a plain
// placeholder where the control goes and takes it over with SubclassDlgItem; the control then
// builds its children itself. Values are kept as magnitudes plus signs; every rewrite of an edit
// is read back, so a value always equals what the edit shows.

#include <QColor>
#include <QString>

#include "toolkit/Controls.h"

inline constexpr UINT IDC_LATLON_FORMAT = 1550;
inline constexpr UINT IDC_LATLON_UNIT = 1551;
inline constexpr UINT IDC_LATLON_HEIGHT = 1552;
inline constexpr UINT IDC_LATLON_LATITUDE = 1553;
inline constexpr UINT IDC_LATLON_LONGITUDE = 1554;
inline constexpr UINT IDC_LATLON_LATITUDE_LABEL = 1555;
inline constexpr UINT IDC_LATLON_LATITUDE_HEMISPHERE = 1556;
inline constexpr UINT IDC_LATLON_LONGITUDE_HEMISPHERE = 1557;
inline constexpr UINT IDC_LATLON_HEIGHT_SIGN = 1558;

inline constexpr double FEET_PER_METRE = 3.2808399;

enum LatLonFormat { LATLON_DEGREES = 0, LATLON_DM = 1, LATLON_DMS = 2 };

// An angle magnitude as the edit shows it (latitudes with two degree digits, longitudes three).
// DMS seconds that round to 60.0000 at the four decimals shown carry into the minutes, and DM
// minutes that round to 60.000000 at the six shown into the degrees.
QString FormatLatLonAngle(double magnitude, int format, bool longitude);
// The magnitude a typed angle stands for, clamped to limit (90 or 180); text that does not parse
// gives 0 and a minus sign is dropped (the hemisphere list holds the sign). DM minutes and DMS
// seconds are read in single precision.
double ParseLatLonAngle(const QString& text, int format, double limit);

// A label of the control.
class CColorStatic : public CStatic {
 public:
  QColor m_clrBack{255, 255, 200};
};

// A window's client area as a rectangle, taken when constructed.
class CClientRect : public QRect {
 public:
  explicit CClientRect(const CWnd& window) : QRect(window.GetClientRect()) {}
  virtual ~CClientRect() = default;
};

class CTVXLatLonControl : public CWnd {
 public:
  CTVXLatLonControl();
  ~CTVXLatLonControl() override;

  void SetLatitude(double degrees);
  void SetLongitude(double degrees);
  void SetHeight(double metres);
  double GetLatitude();
  double GetLongitude();
  double GetHeight() const { return m_nHeightSign * m_dHeight; }
  QString GetAngleUnitText() const;
  QString GetHeightUnitText() const;
  void LockControls(bool lock);

  // The children, for the owner's layout and for tests.
  CEdit& LatitudeEdit() { return m_editLatitude; }
  CEdit& LongitudeEdit() { return m_editLongitude; }
  CEdit& HeightEdit() { return m_editHeight; }
  CComboBox& FormatList() { return m_listFormat; }
  CComboBox& UnitList() { return m_listUnit; }
  CComboBox& LatitudeHemisphereList() { return m_listLatitudeHemisphere; }
  CComboBox& LongitudeHemisphereList() { return m_listLongitudeHemisphere; }
  CComboBox& HeightSignList() { return m_listHeightSign; }

  void OnFormatChanged();
  void OnUnitChanged();
  void OnLatitudeHemisphereChanged();
  void OnLongitudeHemisphereChanged();
  void OnHeightSignChanged();
  void OnHeightChanged();
  void OnLatitudeChanged();
  void OnLongitudeChanged();

 private:
  LRESULT BuildChildren();
  // Lays the children out in the room their texts need in the control's font, widening the
  // control where the room it was given is less.
  void PlaceChildren();
  void OnPaint(QPainter& painter) override;
  void RewriteAngles();

  CEdit m_editLatitude, m_editLongitude, m_editHeight;
  CComboBox m_listFormat, m_listUnit, m_listLatitudeHemisphere, m_listLongitudeHemisphere, m_listHeightSign;
  CColorStatic m_labelLatitude, m_labelLongitude, m_labelHeight;
  QColor m_clrBackground;
  double m_dLatitude = 0, m_dLongitude = 0, m_dHeight = 0;
  int m_nLatitudeSign = 1, m_nLongitudeSign = 1, m_nHeightSign = 1;
  int m_nFormat = LATLON_DEGREES;
  int m_nUnit = 0;
  bool m_bBuilt = false;
};
