#pragma once
// The accessory radio dialog: configures and shows the CV-7140's data radio.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigurePentrelRadio : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 235;
  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigurePentrelRadio(CWnd* parent);
};
