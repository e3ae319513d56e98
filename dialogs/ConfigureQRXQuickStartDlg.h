#pragma once
// The quick-start dialog: the user enters a known position (or takes the receiver's current
// solution) and starts the receiver's quick start from it. Start runs the status dialog, which
// follows the quick start until the user closes it.

#include "controls/TVXLatLonControl.h"
#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigureQRXQuickStartDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 156;
  static constexpr UINT IDC_LAT_LON_CONTROL = 1250;
  static constexpr UINT IDC_BTN_USE_CURRENT_SOLUTION = 1183;
  static constexpr UINT IDC_BTN_START = 1251;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureQRXQuickStartDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  // "[SETPOSITION]" replies fill the position.
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Asks the receiver for its current position.
  void OnBtnUseCurrentSolution();
  // Runs the status dialog modally with the entered position; refused without a receiver link.
  void OnBtnStart();

  CTVXLatLonControl& LatLonControl() { return m_ctrlLatLon; }

 private:
  CTVXLatLonControl m_ctrlLatLon;
};
