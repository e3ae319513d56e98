#pragma once
// The reference location editor: a modal dialog in which the user enters a storage location
// (1 to 200) and a reference position (latitude and longitude in decimal degrees, altitude in
// metres); OK stores it in the receiver's table of reference locations with one "[BASETABLE]ADD"
// line. The RTK view's base pane opens it, empty or preset with an entry of its list.
//
// OK is enabled once each of the four fields has been edited into a valid value; OK checks them
// all again, and refuses to close while no receiver link is open, so nothing the user typed is
// lost without a word.

#include <array>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigureBasetableDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 4066;

  static constexpr UINT IDC_STATIC_LOCATION = 1569;
  static constexpr UINT IDC_STATIC_LATITUDE = 1570;
  static constexpr UINT IDC_STATIC_LONGITUDE = 1571;
  static constexpr UINT IDC_STATIC_ALTITUDE = 1572;
  static constexpr UINT IDC_EDIT_LOCATION = 4067;
  static constexpr UINT IDC_EDIT_LATITUDE = 4035;
  static constexpr UINT IDC_EDIT_LONGITUDE = 4036;
  static constexpr UINT IDC_EDIT_ALTITUDE = 4037;

  // The four texts preset the edits; no window is made until DoModal.
  CConfigureBasetableDlg(CWnd* parent, const QString& location, const QString& latitude, const QString& longitude,
                         const QString& altitude);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // OK is OnClickedOk; Cancel ends the modal run.
  void OnOK() override { OnClickedOk(); }
  void OnCancel() override { CDialog::OnCancel(); }

  void OnChangeLocation();
  void OnChangeLatitude();
  void OnChangeLongitude();
  void OnChangeAltitude();
  void OnClickedOk();

  // The line OK sent (empty until one went out).
  const std::string& GetSentCommand() const { return m_strSent; }

 private:
  void UpdateOkButton();
  void Refuse(const QString& text);

  std::array<QString, 4> m_astrRangeLabel;
  QString m_strLocation;
  QString m_strLatitude;
  QString m_strLongitude;
  QString m_strAltitude;
  int m_nMinLocation = 1;
  int m_nMaxLocation = 200;
  int m_nMinLatitude = -90;
  int m_nMaxLatitude = 90;
  int m_nMinLongitude = -180;
  int m_nMaxLongitude = 180;
  int m_nMinAltitudeDigits = 1;
  int m_nMaxAltitudeDigits = 8;
  std::array<bool, 4> m_abValid{};
  // The edits are filled at start-up without counting as the user's changes.
  bool m_bInitialising = false;
  std::string m_strSent;
};
