/*
 * Carries an origin through a modal dialog: the members fill the entry control each time it is
 * shown and are read back on OK alone, so Cancel leaves the getters with the values passed in.
 */
#include "views/MessageViewPlotOrigin.h"

CMessageViewPlotOrigin::CMessageViewPlotOrigin(CWnd* parent) : CDialog(IDD, parent) {
  OnMessage(WM_SHOWWINDOW, [this](WPARAM w, LPARAM) {
    OnShowWindow(w != 0);
    return 0;
  });
}

BOOL CMessageViewPlotOrigin::OnInitDialog() {
  CDialog::OnInitDialog();
  m_ctlLatLon.SubclassDlgItem(IDC_LAT_LON_CONTROL, this);
  m_ctlLatLon.Invalidate();
  return TRUE;
}

void CMessageViewPlotOrigin::OnShowWindow(bool show) {
  // The message also comes on hiding, when there is nothing to fill.
  if (!show) return;
  m_ctlLatLon.SetLatitude(m_dLatitude);
  m_ctlLatLon.SetLongitude(m_dLongitude);
  m_ctlLatLon.SetHeight(m_dHeight);
}

void CMessageViewPlotOrigin::OnOK() {
  m_dLatitude = m_ctlLatLon.GetLatitude();
  m_dLongitude = m_ctlLatLon.GetLongitude();
  m_dHeight = m_ctlLatLon.GetHeight();
  CDialog::OnOK();
}
