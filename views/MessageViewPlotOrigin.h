#pragma once
// The solution plot's "Set Origin Manually" dialog (modal): latitude, longitude and height in the
// shared entry control. The plot passes its current origin in and reads the result on OK.

#include "controls/TVXLatLonControl.h"
#include "toolkit/Dialog.h"

class CMessageViewPlotOrigin : public CDialog {
 public:
  static constexpr UINT IDD = 162;
  static constexpr UINT IDC_LAT_LON_CONTROL = 1250;

  explicit CMessageViewPlotOrigin(CWnd* parent);

  // The values shown when the dialog runs.
  void SetLatitude(double degrees) { m_dLatitude = degrees; }
  void SetLongitude(double degrees) { m_dLongitude = degrees; }
  void SetHeight(double metres) { m_dHeight = metres; }
  // The values accepted with OK (degrees north and east positive, metres).
  double GetLatitude() const { return m_dLatitude; }
  double GetLongitude() const { return m_dLongitude; }
  double GetHeight() const { return m_dHeight; }

  CTVXLatLonControl& LatLonControl() { return m_ctlLatLon; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void OnShowWindow(bool show);

  CTVXLatLonControl m_ctlLatLon;
  double m_dLatitude = 0;
  double m_dLongitude = 0;
  double m_dHeight = 0;
};
