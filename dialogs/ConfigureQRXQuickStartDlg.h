#pragma once
// The quick-start dialog: starts the receiver from a known position.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureQRXQuickStartDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 156;
  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureQRXQuickStartDlg(CWnd* parent);
};
