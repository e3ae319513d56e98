#pragma once
// The navigation-mode dialog: switches the receiver's positioning modes.

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureNavModeDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 167;
  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureNavModeDlg(CWnd* parent);
};
