#pragma once
// The navigation-mode dialog: switches three of the receiver's positioning modes (RTCM1,
// WAASEGNOS, CVQRX) on or off with "[PRDGPSMODE]" and reads their state back.

#include <array>
#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"

// The modes in the order of the dialog's rows: the receiver's keywords.
extern const std::array<std::string, 3> g_astrNavModes;

class CConfigureNavModeDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 167;
  static constexpr UINT IDC_RTCM1_ON = 1267;
  static constexpr UINT IDC_RTCM1_OFF = 1270;
  static constexpr UINT IDC_WAASEGNOS_ON = 1271;
  static constexpr UINT IDC_WAASEGNOS_OFF = 1300;
  static constexpr UINT IDC_CVQRX_ON = 1303;
  static constexpr UINT IDC_CVQRX_OFF = 1304;
  static constexpr UINT IDC_BTN_APPLY = 1265;
  static constexpr UINT IDC_BTN_RETRIEVE = 1030;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureNavModeDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // One command per mode, in table order: ON when the mode's ON button is selected, else OFF.
  void OnBtnApply();
  // Clears every button, then asks the receiver for its modes.
  void OnBtnRetrieve();

  // The index of the mode in g_astrNavModes, -1 when it is not there.
  static int FindNavMode(const std::string& mode);

 protected:
  void OnOK() override;

 private:
  // ON, OFF of mode 0, ON, OFF of mode 1, ON, OFF of mode 2.
  std::array<CButton*, 6> m_apButtons{};
};
