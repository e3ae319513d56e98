#pragma once
// The accessory battery dialog: shows the CV-7140's power supply and batteries.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigurePentrelBattery : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 236;
  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigurePentrelBattery(CWnd* parent);
};
